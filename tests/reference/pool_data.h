// Published study data for the pooling's tests, and the studies of a list of
// counts as the pooling reads them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kelvara/pool.h"

namespace kelvara::reference {

// Glas et al. 2003: telomerase for bladder cancer, (TP, FP, FN, TN). Its
// bivariate GLMM fit as Stata's metandi publishes it: summary sensitivity
// 0.7672 (0.6982-0.8243), specificity 0.9122 (0.7498-0.9730), the
// correlation of logit Se and logit Sp at -1.
inline const std::vector<StudyCounts> kTelomerase = {
    {25, 1, 8, 25}, {17, 3, 4, 11},  {88, 16, 16, 31}, {16, 3, 10, 80}, {40, 1, 17, 137},
    {38, 6, 9, 24}, {23, 0, 19, 12}, {27, 2, 6, 18},   {14, 3, 3, 29},  {37, 22, 7, 7},
};

// Study i (from 0) on line i + 2, with the id "S<i + 1>".
inline std::vector<PoolStudy> StudiesOf(const std::vector<StudyCounts>& counts) {
    std::vector<PoolStudy> out;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const StudyCounts& c = counts[i];
        std::string id = "S";
        id += std::to_string(i + 1);
        out.push_back({static_cast<int>(i) + 2, std::move(id), c.tp, c.fp, c.fn, c.tn});
    }
    return out;
}

}  // namespace kelvara::reference
