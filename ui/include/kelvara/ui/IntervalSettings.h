// The intervals window's choice of confidence level and proportion method,
// kept in the user's settings between runs.
#pragma once

#include <QSettings>

#include <memory>

#include "kelvara/intervals.h"

namespace kelvara::ui {

// The choice kept in `settings`: the defaults for a part that is missing or
// not valid (a level outside (0, 1), a method name not known).
IntervalOptions LoadIntervalOptions(const QSettings& settings);
// Keeps `options` in `settings`: the level as a number, the method by its
// name ("exact").
void SaveIntervalOptions(QSettings& settings, const IntervalOptions& options);
// The user's settings of the program, under the application's name.
std::unique_ptr<QSettings> UserSettings();

}  // namespace kelvara::ui
