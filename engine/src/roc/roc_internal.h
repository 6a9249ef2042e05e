// The parts of the ROC analysis its files share: the merged walk over a
// test's two sorted groups, and the choice of the best criteria.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kelvara/roc.h"

namespace kelvara {

// The patients at one distinct value, and below it (in the direction's
// order: below means less suggestive of the disorder).
struct RocTies {
    double value = 0;
    std::int64_t below1 = 0;  // diseased below the value
    std::int64_t at1 = 0;     // diseased at it
    std::int64_t below0 = 0;  // non-diseased below it
    std::int64_t at0 = 0;
};

// The walk over a test's distinct values from the least to the most
// suggestive of the disorder: from the most lenient criterion to the
// strictest.
class RocWalk {
public:
    explicit RocWalk(const RocTestResult& test)
        : d_(test.diseasedValues),
          nd_(test.nonDiseasedValues),
          lower_(test.direction == RocDirection::Lower) {}

    std::int64_t N1() const { return static_cast<std::int64_t>(d_.size()); }
    std::int64_t N0() const { return static_cast<std::int64_t>(nd_.size()); }

    template <typename Visitor>
    void Visit(Visitor&& visit) const {
        const std::size_t n1 = d_.size();
        const std::size_t n0 = nd_.size();
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < n1 || j < n0) {
            double v = 0;
            if (i == n1) {
                v = At(nd_, j);
            } else if (j == n0) {
                v = At(d_, i);
            } else {
                const double x = At(d_, i);
                const double y = At(nd_, j);
                v = Before(y, x) ? y : x;
            }
            RocTies t{v, static_cast<std::int64_t>(i), 0, static_cast<std::int64_t>(j), 0};
            while (i < n1 && At(d_, i) == v) {
                ++i;
            }
            while (j < n0 && At(nd_, j) == v) {
                ++j;
            }
            t.at1 = static_cast<std::int64_t>(i) - t.below1;
            t.at0 = static_cast<std::int64_t>(j) - t.below0;
            visit(t);
        }
    }

    // The Mann-Whitney area: the share of (diseased, non-diseased) pairs
    // ordered rightly, ties counting one half; summed exactly in integers.
    double Area() const {
        std::int64_t twice = 0;
        Visit([&](const RocTies& t) { twice += t.at1 * (2 * t.below0 + t.at0); });
        return static_cast<double>(twice) / (2.0 * static_cast<double>(N1()) *
                                             static_cast<double>(N0()));
    }

private:
    double At(std::span<const double> values, std::size_t i) const {
        return lower_ ? values[values.size() - 1 - i] : values[i];
    }
    bool Before(double x, double y) const { return lower_ ? x > y : x < y; }

    std::span<const double> d_;
    std::span<const double> nd_;
    bool lower_;
};

// The distance to (0, 1) scaled by n1 n0, squared: (c n0)^2 + (b n1)^2,
// exactly (the products reach 10^28 for ten million patients).
#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 RocClosenessKey;
inline RocClosenessKey ClosenessKey(std::int64_t x, std::int64_t y) {
    const auto ux = static_cast<RocClosenessKey>(x);
    const auto uy = static_cast<RocClosenessKey>(y);
    return ux * ux + uy * uy;
}
#else
using RocClosenessKey = long double;
inline RocClosenessKey ClosenessKey(std::int64_t x, std::int64_t y) {
    const auto lx = static_cast<long double>(x);
    const auto ly = static_cast<long double>(y);
    return lx * lx + ly * ly;
}
#endif

// The criteria with the best key, in the order offered.
template <typename Key>
struct RocBest {
    bool any = false;
    Key key{};
    std::vector<RocCurvePoint> points;

    void OfferLargest(const RocCurvePoint& point, Key k) { Offer(point, k, any && k < key); }
    void OfferSmallest(const RocCurvePoint& point, Key k) { Offer(point, k, any && key < k); }

private:
    void Offer(const RocCurvePoint& point, Key k, bool worse) {
        if (worse) {
            return;
        }
        if (!any || !(k == key)) {
            points.clear();
        }
        any = true;
        key = k;
        points.push_back(point);
    }
};

// A cut-off from its criterion; a choice from tied criteria, the first
// (the most sensitive) given and the others as ties.
RocCutoff MakeCutoff(const RocCurvePoint& point, std::int64_t n1, std::int64_t n0);
RocCutoffChoice MakeChoice(const std::vector<RocCurvePoint>& points, std::int64_t n1,
                           std::int64_t n0);

// How many of the sorted values are in [from, to).
std::int64_t CountInRange(const std::vector<double>& sorted, double from, double to);

// Fills the test's counts and its groups' sorted values (-0 read as +0).
void SplitGroups(std::span<const double> values, std::span<const std::uint8_t> diseased,
                 RocTestResult& test);

}  // namespace kelvara
