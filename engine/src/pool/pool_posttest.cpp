/*
 * Works out a post-test probability from a pooling's pooled likelihood ratios, and gives its table
 * and the pooling's JSON with a "posttest" member. Each pooled ratio is dressed as the IntervalRow
 * that ComputePostTest reads, so pooled and single-table post-test figures share one computation
 * at the pooling's level. The table keeps PostTestTable's layout with its own conditions line. The
 * JSON splices the post-test into PoolJson's object.
 */
#include "kelvara/pool_posttest.h"

#include <array>
#include <cmath>

#include "kelvara/entries.h"
#include "kelvara/report_json.h"
#include "kelvara/table_analysis.h"

namespace kelvara {

namespace {

constexpr std::string_view kNoPooledLimits = "the pooled likelihood ratio has no finite limits";

// A linear search over the entry table that returns -1 when no entry has the name.
int EntryNamed(std::string_view name) {
    for (int i = 0; i < kEntryCount; ++i) {
        if (kEntries[i].name == name) {
            return i;
        }
    }
    return -1;
}

// A pooled likelihood ratio as the interval row that ComputePostTest reads.
IntervalRow RatioRow(std::string_view name, const PoolEstimate& ratio) {
    IntervalRow row;
    row.entry = EntryNamed(name);
    row.name = name;
    row.estimate = ratio.estimate;
    row.lower = ratio.lower;
    row.upper = ratio.upper;
    // A row counts as defined only when both limits are finite. Otherwise it carries
    // kNoPooledLimits as its reason.
    row.defined = std::isfinite(ratio.lower) && std::isfinite(ratio.upper);
    row.reason = row.defined ? std::string_view() : kNoPooledLimits;
    row.kind = IntervalKind::LogRatio;
    return row;
}

}  // namespace

PostTest ComputePooledPostTest(const PoolResult& result, double pretest) {
    const std::array<IntervalRow, 2> rows = {RatioRow("LRPos", result.summary.lrPositive),
                                             RatioRow("LRNeg", result.summary.lrNegative)};
    IntervalOptions options;
    options.level = result.level;
    return ComputePostTest(rows, pretest, options);
}

ResultTable PooledPostTestTable(const PostTest& post) {
    ResultTable table = PostTestTable(post);
    table.conditions = LevelPercentText(post.level) +
                       "% limits: pre-test odds x limits of the pooled likelihood ratios";
    return table;
}

std::string PoolJsonWithPostTest(const PoolResult& result, const PostTest& post) {
    std::string out = PoolJson(result);
    // This relies on PoolJson returning an object that ends with '}' and no newline, so "posttest"
    // becomes its last member.
    out.pop_back();  // the object's closing brace, after its last member
    out += ",\"posttest\":";
    AppendPostTestJson(out, post);
    out += '}';
    return out;
}

}  // namespace kelvara
