// The choices every analysis of the windows follows: the confidence level and
// the interval of a proportion (chosen in the intervals window and kept in
// the user's settings between runs), and the pre-test probability the user
// typed in the post-test window for this run. Start-up makes one and hands it
// to the windows; a window that shows numbers formed with these choices
// follows `changed`.
#pragma once

#include <QObject>
#include <QSettings>

#include <memory>
#include <optional>

#include "kelvara/intervals.h"

namespace kelvara::ui {

class AnalysisSettings : public QObject {
    Q_OBJECT

  public:
    // The defaults (95%, Wilson, no pre-test probability), kept nowhere
    // until Load gives them a place.
    explicit AnalysisSettings(QObject* parent = nullptr);
    ~AnalysisSettings() override;

    // Reads the level and method from `settings` (a part that is missing or
    // not valid gives the default) and keeps each new choice there from now
    // on; `changed` when they differ from the ones held. Start-up loads the
    // user's settings once the application has its name.
    void Load(std::unique_ptr<QSettings> settings);

    // The confidence level of every interval, in (0, 1): 0.95 unless chosen.
    double Level() const { return intervals_.level; }
    ProportionMethod Method() const { return intervals_.method; }
    const IntervalOptions& Intervals() const { return intervals_; }
    // The pre-test probability the user typed in the post-test window, in
    // (0, 1); none while that window follows the table's prevalence (as a new
    // one does) or holds no valid probability.
    const std::optional<double>& Pretest() const { return pretest_; }

    // A new level and method: kept in the settings; `changed` when different.
    void SetIntervals(const IntervalOptions& intervals);
    void SetLevel(double level);
    void SetMethod(ProportionMethod method);
    // A pre-test probability typed, or none to follow the prevalence again:
    // `changed` when different. Not kept between runs.
    void SetPretest(std::optional<double> pretest);

  signals:
    // The level, the method or the pre-test probability changed.
    void changed();

  private:
    std::unique_ptr<QSettings> settings_;
    IntervalOptions intervals_;
    std::optional<double> pretest_;
};

}  // namespace kelvara::ui
