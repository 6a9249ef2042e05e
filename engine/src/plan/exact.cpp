// Enough patients for the lower limit of the exact (Clopper-Pearson)
// interval of a proportion to lie above a minimal acceptable value with a
// chosen power, when the true value is the expected one; the power is taken
// from the binomial distribution itself (after Flahault, Cadilhac & Thomas
// 2005).
//
// With x successes out of n, the lower limit exceeds p0 exactly when
// P(X >= x | n, p0) < alpha / 2, since that tail grows with p and the limit
// is where it equals alpha / 2. So for each n there is a least x that clears
// p0, and the power is P(X >= that x | n, p). As n grows by one that x grows
// by 0 or 1 (a binomial of n + 1 trials lies between one of n trials and one
// more), so the walk over n moves both tails by a step of the binomial
// recurrences per n, never a sum over the whole distribution.

#include <algorithm>
#include <cmath>
#include <string>

#include "../common/distributions.h"
#include "kelvara/intervals.h"
#include "kelvara/plan.h"
#include "kelvara/report_json.h"
#include "plan_common.h"

namespace kelvara {

namespace {

using plan_detail::CountText;
using plan_detail::PercentText;
using plan_detail::PlainNumber;

// P(X >= x) for X binomial(n, p).
double UpperTail(std::int64_t n, std::int64_t x, double p) {
    if (x <= 0) {
        return 1;
    }
    if (x > n) {
        return 0;
    }
    return BetaLowerTail(p, static_cast<double>(x), static_cast<double>(n - x + 1));
}

// P(X = k) for X binomial(n, p), 0 <= k <= n: the beta density of
// (k + 1, n - k + 1) at p is (n + 1) times it.
double Probability(std::int64_t n, std::int64_t k, double p) {
    if (!(p > 0 && p < 1)) {
        return (p <= 0 ? k == 0 : k == n) ? 1.0 : 0.0;
    }
    const double term =
        BetaPowerTerm(p, static_cast<double>(k + 1), static_cast<double>(n - k + 1));
    return term / p / (1 - p) / static_cast<double>(n + 1);
}

// The tail P(X >= x) of a binomial(n, p) with P(X = x - 1) beside it, moved
// one trial or one x at a time by the recurrences of the distribution:
// P(X' >= x) = P(X >= x) + p P(X = x - 1) for X' = X plus one more trial,
// and P(X >= x + 1) = P(X >= x) - P(X = x).
class BinomialCursor {
  public:
    explicit BinomialCursor(double p) : p_(p), odds_(p / (1 - p)) {}

    // Placed at n, x (1 <= x <= n + 1) from the exact functions; the walk
    // returns here now and then so that rounding cannot pile up.
    void Anchor(std::int64_t n, std::int64_t x) {
        n_ = n;
        x_ = x;
        tail_ = UpperTail(n, x, p_);
        below_ = Probability(n, x - 1, p_);
    }

    void AddTrial() {
        ++n_;
        tail_ += p_ * below_;
        below_ *= (1 - p_) * static_cast<double>(n_) / static_cast<double>(n_ - x_ + 1);
    }

    void RaiseX() {
        below_ *= odds_ * static_cast<double>(n_ - x_ + 1) / static_cast<double>(x_);
        tail_ = std::max(0.0, tail_ - below_);
        ++x_;
    }

    double Tail() const { return tail_; }

  private:
    double p_;
    double odds_;
    std::int64_t n_ = 0;
    std::int64_t x_ = 1;
    double tail_ = 0;
    double below_ = 1;
};

// The power at n = 1, 2, 3, ... or from any n on, one n at a time.
class PowerWalk {
  public:
    // Placed so that the first Next() gives the power at `first`.
    PowerWalk(const ExactPlanInput& input, std::int64_t first)
        : minimum_(input.minimum),
          tail_((1 - input.level) / 2),
          null_(input.minimum),
          alternative_(input.expected) {
        const std::int64_t n = first - 1;
        const std::int64_t least = LeastClearing(n);
        null_.Anchor(n, least);
        alternative_.Anchor(n, least);
    }

    // The power at the next n.
    double Next() {
        null_.AddTrial();
        alternative_.AddTrial();
        ++n_;
        if (n_ % kAnchorEvery == 0) {
            null_.Anchor(n_, least_);
            alternative_.Anchor(n_, least_);
        }
        // The least x is at most n + 1, where the tail is 0.
        while (!(null_.Tail() < tail_) && least_ <= n_) {
            null_.RaiseX();
            alternative_.RaiseX();
            ++least_;
        }
        return alternative_.Tail();
    }

  private:
    // How many steps of the recurrences between exact values: each step
    // costs a few ulps, an exact value some 2000 steps.
    static constexpr std::int64_t kAnchorEvery = 512;

    // The least x whose lower limit clears the minimum out of n (n + 1 when
    // none does), by bisection: the tail falls as x grows.
    std::int64_t LeastClearing(std::int64_t n) {
        n_ = n;
        std::int64_t low = 0;       // does not clear: P(X >= 0) = 1
        std::int64_t high = n + 1;  // clears: P(X >= n + 1) = 0
        while (high - low > 1) {
            const std::int64_t mid = low + (high - low) / 2;
            (UpperTail(n, mid, minimum_) < tail_ ? high : low) = mid;
        }
        least_ = high;
        return high;
    }

    double minimum_;
    double tail_;
    BinomialCursor null_;         // under the minimal value
    BinomialCursor alternative_;  // under the expected one
    std::int64_t n_ = 0;
    std::int64_t least_ = 1;
};

std::string ProportionLabel(const ExactPlanInput& input) {
    return std::string(PlanProportionName(input.proportion));
}

}  // namespace

double ExactPlanNormalApproximation(const ExactPlanInput& input) {
    const double zAlpha = NormalPointForLevel(input.level);
    const double zBeta = plan_detail::PowerQuantile(input.power);
    const double p0 = input.minimum;
    const double p = input.expected;
    const double sum =
        std::max(0.0, zAlpha * std::sqrt(p0 * (1 - p0)) + zBeta * std::sqrt(p * (1 - p)));
    return sum * sum / ((p - p0) * (p - p0));
}

std::int64_t ExactPlanSearchBound(const ExactPlanInput& input) {
    // Past the normal approximation's n the saw-tooth's dips shrink and the
    // power climbs towards 1; four times that n (and at least 100) lies well
    // beyond the last dip below the power in every case the tests enumerate
    // (they go on to twice the bound). PlanExact doubles it should a dip come
    // in its second half all the same.
    const double bound = std::ceil(4 * ExactPlanNormalApproximation(input));
    if (!(bound < 1e15)) {  // beyond any search; refused by the check
        return std::int64_t{1'000'000'000'000'000};
    }
    return std::max(std::int64_t{100}, static_cast<std::int64_t>(bound));
}

std::string ValidateExactPlan(const ExactPlanInput& input) {
    const std::string name = ProportionLabel(input);
    std::string error = plan_detail::CheckOpenUnit("expected " + name, input.expected);
    if (error.empty()) {
        error = plan_detail::CheckOpenUnit("minimal " + name, input.minimum);
    }
    if (error.empty() && !(input.minimum < input.expected)) {
        error = "the minimal " + name + " (" + PlainNumber(input.minimum) +
                ") must be below the expected " + name + " (" + PlainNumber(input.expected) + ")";
    }
    if (error.empty()) {
        error = plan_detail::CheckOpenUnit("power", input.power);
    }
    if (error.empty()) {
        error = plan_detail::CheckLevel(input.level);
    }
    if (error.empty() && ExactPlanSearchBound(input) > kExactPlanMaxSearch) {
        error = "the minimal " + name + " is too close to the expected one: the search would " +
                "go beyond " + CountText(kExactPlanMaxSearch) + " patients";
    }
    return error;
}

std::vector<double> ExactPlanPowers(const ExactPlanInput& input, std::int64_t first,
                                    std::int64_t last) {
    std::vector<double> powers;
    if (first < 1 || last < first || !ValidateExactPlan(input).empty()) {
        return powers;
    }
    powers.reserve(static_cast<std::size_t>(last - first + 1));
    PowerWalk walk(input, first);
    for (std::int64_t n = first; n <= last; ++n) {
        powers.push_back(walk.Next());
    }
    return powers;
}

std::optional<ExactPlan> PlanExact(const ExactPlanInput& input, std::string* error) {
    std::string problem = ValidateExactPlan(input);
    if (!problem.empty()) {
        if (error != nullptr) {
            *error = std::move(problem);
        }
        return std::nullopt;
    }
    ExactPlan plan;
    plan.input = input;
    plan.normalUnrounded = ExactPlanNormalApproximation(input);
    std::int64_t bound = ExactPlanSearchBound(input);
    std::int64_t lastBelow = 0;  // the last n without the power (0: none yet)
    PowerWalk walk(input, 1);
    std::int64_t n = 0;
    // Should a dip below the power come late in the range, the range is
    // doubled, so that it always reaches twice as far as the last dip.
    while (n < bound) {
        const double power = walk.Next();
        ++n;
        if (power < input.power) {
            lastBelow = n;
        } else if (plan.smallestWithPower == 0) {
            plan.smallestWithPower = n;
            plan.powerAtSmallest = power;
        }
        if (n == bound && lastBelow > bound / 2 && bound < kExactPlanMaxSearch) {
            bound = std::min(2 * bound, kExactPlanMaxSearch);
        }
    }
    plan.searchedTo = bound;
    plan.stable = lastBelow + 1;
    plan.powerAtStable = ExactPlanPowers(input, plan.stable, plan.stable).front();
    if (plan.smallestWithPower == 0) {  // not even at the bound: the bound's next n
        plan.smallestWithPower = plan.stable;
        plan.powerAtSmallest = plan.powerAtStable;
    }
    return plan;
}

ResultTable ExactPlanTable(const ExactPlan& plan) {
    const ExactPlanInput& in = plan.input;
    ResultTable table;
    table.key = "plan";
    table.heading = "Study Size for an Exact Lower Limit";
    table.conditions = "n patients " + std::string(plan_detail::CountWords(in.proportion)) +
                       "; Clopper-Pearson lower limit (" + LevelPercentText(in.level) +
                       "%) above " + PlainNumber(in.minimum) + " when the " + ProportionLabel(in) +
                       " is " + PlainNumber(in.expected) + ", power " + PlainNumber(in.power) +
                       "; n searched to " + CountText(plan.searchedTo);
    table.methodColumn = false;
    table.limitColumns = false;
    const auto whole = [](std::int64_t n) {
        return ResultCell::Number(static_cast<double>(n), NumberRule::Whole);
    };
    table.rows.push_back(
        {"Smallest n with the power", whole(plan.smallestWithPower), {}, {}, "", ""});
    table.rows.push_back(
        {"Power at that n", ResultCell::Number(plan.powerAtSmallest), {}, {}, "", ""});
    table.rows.push_back({"Smallest n from which every n has it",
                          whole(plan.stable),
                          {},
                          {},
                          "",
                          "the number to plan for"});
    table.rows.push_back(
        {"Power at that n", ResultCell::Number(plan.powerAtStable), {}, {}, "", ""});
    table.rows.push_back({"Normal approximation's n",
                          whole(plan_detail::RoundUp(plan.normalUnrounded)),
                          {},
                          {},
                          "",
                          "unrounded " + FormatResultNumber(plan.normalUnrounded)});
    return table;
}

std::string ExactPlanSentence(const ExactPlan& plan) {
    const ExactPlanInput& in = plan.input;
    std::string sentence = "For the lower limit of the two-sided " + LevelPercentText(in.level) +
                           "% exact (Clopper-Pearson) confidence interval of a " +
                           ProportionLabel(in) + " expected to be " + PercentText(in.expected) +
                           "% to lie above " + PercentText(in.minimum) + "% with a power of " +
                           PercentText(in.power) + "%, " + plan_detail::Patients(plan.stable) +
                           " " + std::string(plan_detail::CountWords(in.proportion)) + " " +
                           std::string(plan_detail::Are(plan.stable)) + " needed";
    if (plan.smallestWithPower != plan.stable) {
        sentence += ": from " + CountText(plan.stable) +
                    " on every number has that power, while the power first reaches it at " +
                    CountText(plan.smallestWithPower) +
                    " and falls below it again at some numbers between";
    }
    return sentence + " (Flahault, Cadilhac & Thomas 2005).";
}

void AppendExactPlanJson(std::string& out, const ExactPlan& plan) {
    const ExactPlanInput& in = plan.input;
    const bool sensitivity = in.proportion == PlanProportion::Sensitivity;
    out += "{\"plan\":\"exact\"";
    plan_detail::AppendTextMember(out, "proportion", PlanProportionName(in.proportion));
    plan_detail::AppendNumberMember(out, PlanProportionName(in.proportion), in.expected);
    plan_detail::AppendNumberMember(out, "minimum", in.minimum);
    plan_detail::AppendNumberMember(out, "power", in.power);
    plan_detail::AppendNumberMember(out, "level", in.level);
    plan_detail::AppendNumberMember(out, plan_detail::CountKey(in.proportion),
                                    static_cast<double>(plan.stable));
    plan_detail::AppendNumberMember(out, sensitivity ? "powerAtDiseased" : "powerAtNonDiseased",
                                    plan.powerAtStable);
    plan_detail::AppendNumberMember(out, "smallestWithPower",
                                    static_cast<double>(plan.smallestWithPower));
    plan_detail::AppendNumberMember(out, "powerAtSmallest", plan.powerAtSmallest);
    plan_detail::AppendNumberMember(out, "normalApproximation", plan.normalUnrounded);
    plan_detail::AppendNumberMember(out, "searchedTo", static_cast<double>(plan.searchedTo));
    plan_detail::CloseWithSentenceAndTable(out, ExactPlanSentence(plan), ExactPlanTable(plan));
}

}  // namespace kelvara
