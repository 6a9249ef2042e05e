// Where things go on a Fagan nomogram: three vertical scales, the pre-test
// probability on the left, the likelihood ratio in the middle and the
// post-test probability on the right, placed so that the straight line from
// a pre-test probability p through a likelihood ratio LR meets the right
// scale at the post-test probability q, logit(q) = logit(p) + ln(LR).
//
// With y growing downwards, centre line yc and s units per logit:
//   left    y = yc + s logit(p)        (0.1% at the top, 99.9% at the bottom)
//   middle  y = yc - (s / 2) ln(LR)    (1000 at the top, 0.001 at the bottom)
//   right   y = yc - s logit(q)        (99.9% at the top, 0.1% at the bottom)
// The middle scale stands halfway between the others, so a straight line
// reaches the right scale at y = 2 y(middle) - y(left)
//   = yc - s (logit(p) + ln(LR)) = y of the right scale at q.
// Plain C++, no Qt, so the placing can be tested on its own.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace kelvara {

// The ends of the scales.
inline constexpr double kNomogramLowestProbability = 0.001;   // 0.1%
inline constexpr double kNomogramHighestProbability = 0.999;  // 99.9%
inline constexpr double kNomogramLowestRatio = 0.001;
inline constexpr double kNomogramHighestRatio = 1000;

struct NomogramPoint {
    double x = 0;
    double y = 0;
};

// A mark on a scale and its text ("0.1", "50", "99.9" in percent; "0.001",
// "1", "1000" for the ratio). A major mark's label comes first where not all
// labels fit: the powers of ten, and 50%, 90%, 99% and 99.9%.
struct NomogramTick {
    double value = 0;
    std::string label;
    bool major = false;
};

class NomogramGeometry {
  public:
    // The scales inside the rectangle from (left, top) to (right, bottom),
    // y growing downwards: the pre-test scale at `left`, the post-test scale
    // at `right`, both from `top` to `bottom`; the ratio scale midway, over
    // the middle part of the height its range takes (ln 1000 against
    // logit 0.999 at half the units: almost exactly half the height).
    NomogramGeometry(double left, double top, double right, double bottom);

    double PreTestX() const { return left_; }
    double RatioX() const { return (left_ + right_) / 2; }
    double PostTestX() const { return right_; }

    double PreTestY(double probability) const;
    double RatioY(double ratio) const;
    double PostTestY(double probability) const;

    // The straight line from p on the pre-test scale through `ratio` on the
    // ratio scale, to where it meets the post-test scale's line. The points
    // may lie beyond the scales' ends when p or the result does.
    NomogramPoint PreTestPoint(double probability) const;
    NomogramPoint PostTestPoint(double probability, double ratio) const;

    // The marks of the two probability scales and of the ratio scale.
    static std::vector<NomogramTick> ProbabilityTicks();
    static std::vector<NomogramTick> RatioTicks();

  private:
    double left_;
    double right_;
    double centre_;
    double unitsPerLogit_;
};

// Which marks of a scale get their label, given where each mark stands
// (`positions`, parallel to `ticks`) and the height of a line of text: the
// major marks first, then every other one that keeps a line's height from
// those already placed. The indexes in the order they were placed.
std::vector<std::size_t> MarksToLabel(std::span<const NomogramTick> ticks,
                                      std::span<const double> positions, double lineHeight);

// ln(p / (1 - p)).
double Logit(double probability);

}  // namespace kelvara
