// What a pooled test result means for one patient: the post-test section
// (kelvara/posttest.h) from the pooled likelihood ratios and their limits
// instead of one table's. Plain C++, no Qt.
#pragma once

#include <string>

#include "kelvara/pool.h"
#include "kelvara/posttest.h"
#include "kelvara/result_table.h"

namespace kelvara {

// The post-test numbers for pre-test probability `pretest` (0 < pretest < 1):
// the pre-test odds times the pooled LR(+) and LR(-) and times their limits,
// at the pooling's level. A likelihood ratio without finite limits (every
// study with specificity 1, say) has its probability and no limits.
PostTest ComputePooledPostTest(const PoolResult& result, double pretest);

// The "Post-test Probability" result table (key "posttest") of those
// numbers, laid out as one table's, its conditions naming the pooled limits.
ResultTable PooledPostTestTable(const PostTest& post);

// The pooling's JSON object (PoolJson) with the post-test numbers as its
// last member, "posttest" (AppendPostTestJson), as one table's JSON has them.
std::string PoolJsonWithPostTest(const PoolResult& result, const PostTest& post);

}  // namespace kelvara
