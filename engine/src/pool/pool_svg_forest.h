// The pieces of the paired forest plot, shared by the plain plot and the
// plot by a covariate's level.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "kelvara/pool.h"

namespace kelvara::pool_svg_detail {

inline constexpr double kForestMargin = 10;
inline constexpr double kForestRow = 18;      // a study's row
inline constexpr double kForestDiamond = 7;   // half the height of a pooled diamond
inline constexpr double kForestBaseline = 4;  // from a row's middle to its text's baseline

// Where everything goes: x of the columns, and of the panels' 0 and 1.
struct ForestLayout {
    double idX = 0;
    double valueRight = 0;               // the covariate's column's right edge; 0 without
    std::array<double, 4> countRight{};  // the counts' right edges
    double seTextX = 0;
    double spTextX = 0;
    double sePanel = 0;  // x of 0 on the sensitivity panel
    double spPanel = 0;
    double width = 0;
    double rowsTop = 0;
    double height = 0;
    double pooledY = 0;
    double axisY = 0;

    double RowY(std::size_t i) const {
        return rowsTop + (static_cast<double>(i) + 0.5) * kForestRow;
    }
};

// The layout of `rowUnits` rows' height for the studies, the first column at
// least `firstCharacters` wide, and a column of `valueCharacters` for the
// covariate when not 0; the pooled row (when `pooledRow`) and the axes
// under the rows.
ForestLayout ForestLayoutOf(std::span<const PoolStudyResult> studies, double rowUnits,
                            std::size_t firstCharacters, std::size_t valueCharacters,
                            bool pooledRow = true);

// The columns' titles and the panels' names; `valueTitle` over the
// covariate's column when it has one.
void AppendForestHeaders(std::string& out, const ForestLayout& g, double level,
                         std::string_view valueTitle = {});

// The rule under the headers, and both panels' axes under the rows.
void AppendForestRule(std::string& out, const ForestLayout& g);
void AppendForestAxes(std::string& out, const ForestLayout& g);

// A study's name in its row: its id, cut to fit, or its line.
std::string ForestRowName(const PoolStudy& study, std::size_t index);

// "0.76 (0.55–0.91)", or the estimate alone when its limits are not defined.
std::string ForestProportionText(const PoolEstimate& e);

// One study's row at y: its name (`value` after it in the covariate's
// column, when there is one), counts, proportions and marks.
struct ForestRowPlace {
    std::size_t index = 0;  // in the pooling, for a study without an id
    double y = 0;
    double largestDiseased = 0;
    double largestHealthy = 0;
    std::string_view value;
};
void AppendForestStudyRow(std::string& out, const ForestLayout& g, const PoolStudyResult& s,
                          double level, const ForestRowPlace& place);

// A pooled estimate's diamond over its limits at y on a panel (a small one
// when they are not defined), of class "pooled <id>".
void AppendForestDiamond(std::string& out, double panel, const PoolEstimate& e, std::string_view id,
                         double y);

// The plain plot's pooled estimate under a panel at g.pooledY, with a
// dashed line at it through the rows.
void AppendForestPooled(std::string& out, const ForestLayout& g, double panel,
                        const PoolEstimate& e, std::string_view id);

// x of a proportion on the panel whose 0 is at `panel`.
double ForestPanelX(double panel, double proportion);

}  // namespace kelvara::pool_svg_detail
