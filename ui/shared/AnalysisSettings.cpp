/*
 * Holds the chosen interval options and pretest probability, and emits changed only when a
 * compared value really differs. Load installs a QSettings store and reads the interval options
 * from it, or uses defaults when there is none. SetIntervals writes every choice through to the
 * store before comparing. SetLevel and SetMethod each copy the current options, change one field
 * and go through SetIntervals.
 */
#include "kelvara/ui/AnalysisSettings.h"

#include <utility>

#include "kelvara/ui/IntervalSettings.h"

namespace kelvara::ui {

namespace {

// Only level and method count, so a difference in any other field of IntervalOptions emits
// nothing.
bool SameChoice(const IntervalOptions& x, const IntervalOptions& y) {
    return x.level == y.level && x.method == y.method;
}

}  // namespace

AnalysisSettings::AnalysisSettings(QObject* parent) : QObject(parent) {}

AnalysisSettings::~AnalysisSettings() = default;

void AnalysisSettings::Load(std::unique_ptr<QSettings> settings) {
    settings_ = std::move(settings);
    // A null store yields default options, which still emit changed if they differ from the
    // current ones.
    const IntervalOptions loaded = settings_ ? LoadIntervalOptions(*settings_) : IntervalOptions{};
    if (!SameChoice(loaded, intervals_)) {
        intervals_ = loaded;
        emit changed();
    }
}

void AnalysisSettings::SetIntervals(const IntervalOptions& intervals) {
    if (settings_) {
        // The store is written even when the choice is unchanged; only the signal depends on the
        // comparison.
        SaveIntervalOptions(*settings_, intervals);
    }
    if (!SameChoice(intervals, intervals_)) {
        intervals_ = intervals;
        emit changed();
    }
}

void AnalysisSettings::SetLevel(double level) {
    IntervalOptions intervals = intervals_;
    intervals.level = level;
    SetIntervals(intervals);
}

void AnalysisSettings::SetMethod(ProportionMethod method) {
    IntervalOptions intervals = intervals_;
    intervals.method = method;
    SetIntervals(intervals);
}

void AnalysisSettings::SetPretest(std::optional<double> pretest) {
    if (pretest != pretest_) {
        pretest_ = pretest;
        emit changed();
    }
}

}  // namespace kelvara::ui
