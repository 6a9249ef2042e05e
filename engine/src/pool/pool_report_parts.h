// The pieces of the pooling's tables and JSON that the covariate's reuse.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "kelvara/pool.h"
#include "kelvara/result_table.h"

namespace kelvara::pool_detail {

// "bivariate binomial GLMM (Chu & Cole 2006), maximum likelihood", ...
std::string PoolModelText(PoolModel model);
// A number, or "-" when it is not defined.
ResultCell PoolNumberCell(double v);
// A row with the estimate and, when defined, its limits.
ResultRow PoolEstimateRow(std::string label, const PoolEstimate& e, std::string method,
                          std::string note = "");
// A row with a number alone.
ResultRow PoolValueRow(std::string label, double v, std::string method, std::string note = "");
// {"estimate","lower","upper"}.
void AppendPoolEstimate(std::string& out, const PoolEstimate& e);
// "pooled":{...} as the pooling's JSON has it.
void AppendPooledMember(std::string& out, const PoolResult& r);

}  // namespace kelvara::pool_detail
