/*
 * Builds the extra --pretest columns of a batch: their names in the header, how many there are,
 * their values from a PostTest, and each row's own pre-test probability.
 */
#include "batch_pretest.h"

#include "kelvara/number_format.h"

namespace kelvara::cli {

std::size_t PostTestColumnCount(bool ci) {
    // With ci: 4 columns plus a lower and an upper limit for each of the first 2, which is 8;
    // without it, 4.
    return std::size(kPostTestColumns) + (ci ? 2 * kPostTestColumnsWithLimits : 0);
}

void AppendPostTestHeader(std::string& header, bool ci) {
    for (const std::string_view name : kPostTestColumns) {
        header += ',';
        header += name;
    }
    if (ci) {
        for (std::size_t k = 0; k < kPostTestColumnsWithLimits; ++k) {
            header += ',';
            header += kPostTestColumns[k];
            header += "_lower,";
            header += kPostTestColumns[k];
            header += "_upper";
        }
    }
}

std::array<double, 8> PostTestColumnValues(const PostTest& post) {
    // Ties the array's size to the widest layout; without ci only the first four values are used.
    static_assert(std::size(kPostTestColumns) + 2 * kPostTestColumnsWithLimits == 8);
    return {post.positive.probability,
            post.negative.probability,
            post.ppv,
            post.npv,
            post.positive.lower,
            post.positive.upper,
            post.negative.lower,
            post.negative.upper};
}

PretestReading RowPretest(std::string_view text, double fallback) {
    // A blank cell yields the --pretest fallback; otherwise the cell's text is read as a
    // probability.
    if (TrimBlanks(text).empty()) {
        return {true, fallback, {}};
    }
    return ReadPretest(text, PretestScale::Probability);
}

}  // namespace kelvara::cli
