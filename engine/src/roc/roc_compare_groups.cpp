// One test between independent groups of patients: the area in each group
// with DeLong's variance, and each pair of groups' difference with the
// square root of the sum of the two variances as its standard error.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "../common/portable_math.h"
#include "kelvara/interval_methods.h"
#include "kelvara/roc.h"
#include "kelvara/roc_compare.h"

namespace kelvara {

namespace {

// A group's area and DeLong's variance (when defined).
struct GroupArea {
    // The part copied into the comparison's result; the variance stays here because only
    // CompareTwo needs it.
    RocGroupArea shown;
    std::optional<double> variance;
};

// Takes the patients whose group number equals which and whose value is not NaN, and passes them
// as a single test to RocAreasCovariance; with one test, the only covariance entry is the area's
// DeLong variance. The spans diseased and group are indexed with test.values, so all three must
// have the same length. For example, area 0.80, variance 0.0025 and z 1.96 give SE 0.05 and limits
// 0.702 to 0.898.
GroupArea AreaOfGroup(const RocComparedTest& test, std::span<const std::uint8_t> diseased,
                      std::span<const std::uint32_t> group, std::uint32_t which, double z) {
    std::vector<double> values;
    std::vector<std::uint8_t> status;
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (group[i] != which || std::isnan(test.values[i])) continue;
        values.push_back(test.values[i]);
        status.push_back(diseased[i]);
    }
    const RocComparedTest one{test.name, values, test.direction};
    const RocAreaCovariance areas = RocAreasCovariance(std::span(&one, 1), status);
    GroupArea area;
    RocGroupArea& shown = area.shown;
    shown.diseased = areas.diseased;
    shown.nonDiseased = areas.nonDiseased;
    // RocAreasCovariance leaves auc empty when either group has no patients. When both are empty,
    // the note names the patients with the disorder.
    if (areas.auc.empty()) {
        shown.note = areas.diseased == 0 ? "No patients with the disorder: no area."
                                         : "No patients without the disorder: no area.";
        return area;
    }
    shown.auc = areas.auc.front();
    // The covariance is empty when either group has fewer than two patients, because of the n - 1
    // in its scale.
    if (areas.covariance.empty()) {
        shown.note = "Fewer than two patients with or without the disorder: DeLong's standard "
                     "error is not defined.";
        return area;
    }
    // A negative value is clamped to 0 so that the square root below is defined.
    const double variance = std::max(areas.covariance.front(), 0.0);
    area.variance = variance;
    const double se = std::sqrt(variance);
    shown.se = se;
    // The limits are clipped to the range of an area, 0 to 1.
    shown.lower = std::max(*shown.auc - z * se, 0.0);
    shown.upper = std::min(*shown.auc + z * se, 1.0);
    return area;
}

// The estimate is group j's area minus group i's area. The groups are independent, so the standard
// error is the square root of the sum of their variances. For example, areas 0.70 and 0.80 with
// variances 0.0016 and 0.0009 give estimate 0.10, SE 0.05, z 2 and p about 0.046.
RocGroupDifference CompareTwo(const std::vector<GroupArea>& areas, std::size_t i, std::size_t j,
                              double z) {
    RocGroupDifference d;
    d.group1 = i;
    d.group2 = j;
    const GroupArea& a = areas[i];
    const GroupArea& b = areas[j];
    if (!a.shown.auc || !b.shown.auc) {
        d.note = "A group without patients both with and without the disorder has no area: "
                 "no difference.";
        return d;
    }
    d.estimate = *b.shown.auc - *a.shown.auc;
    if (!a.variance || !b.variance) {
        d.note = "A group's area has no standard error: the difference is not tested.";
        return d;
    }
    const double se = std::sqrt(*a.variance + *b.variance);
    d.se = se;
    // The negated test also catches a NaN standard error, not only zero.
    if (!(se > 0)) {
        d.lower = d.estimate;
        d.upper = d.estimate;
        d.note = "Both areas have a variance of 0: the difference cannot be tested.";
        return d;
    }
    // A difference of two areas lies between -1 and 1, so the limits are clipped to that range.
    d.lower = std::max(*d.estimate - z * se, -1.0);
    d.upper = std::min(*d.estimate + z * se, 1.0);
    d.z = *d.estimate / se;
    // This is the two-sided normal p value: erfc(|z|/√2) equals 2(1 − Φ(|z|)).
    d.p = Erfc(std::abs(*d.z) / std::numbers::sqrt2);
    return d;
}

}  // namespace

// Group number g in the group span is the index of the name groups[g]. An area is computed for
// each name in order, then each pair i < j is compared, so k groups give k(k−1)/2 comparisons. The
// name must be set before the copy on the next line, because result.areas keeps that copy.
RocGroupComparison CompareRocGroups(const RocComparedTest& test,
                                    std::span<const std::uint8_t> diseased,
                                    std::span<const std::uint32_t> group,
                                    std::span<const std::string> groups, double level) {
    RocGroupComparison result;
    result.test = test.name;
    const double z = ZForLevel(level);
    std::vector<GroupArea> areas;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        areas.push_back(AreaOfGroup(test, diseased, group, static_cast<std::uint32_t>(g), z));
        areas.back().shown.group = groups[g];
        result.areas.push_back(areas.back().shown);
    }
    for (std::size_t i = 0; i < areas.size(); ++i) {
        for (std::size_t j = i + 1; j < areas.size(); ++j) {
            result.comparisons.push_back(CompareTwo(areas, i, j, z));
        }
    }
    return result;
}

}  // namespace kelvara
