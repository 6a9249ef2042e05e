/*
 * Keeps the chosen confidence level and proportion method in the user's settings under two keys.
 * Loading starts from a default IntervalOptions and takes each stored value only when it is
 * usable: a level that is no number or fails IsValidLevel, or a method name that
 * ParseProportionMethod does not know, leaves that field at its default.
 */
#include "kelvara/ui/IntervalSettings.h"

#include <QCoreApplication>
#include <QString>

namespace kelvara::ui {

namespace {

const QString kLevelKey = QStringLiteral("Intervals/Level");
const QString kMethodKey = QStringLiteral("Intervals/Method");

}  // namespace

IntervalOptions LoadIntervalOptions(const QSettings& settings) {
    IntervalOptions options;
    bool isNumber = false;
    const double level = settings.value(kLevelKey).toDouble(&isNumber);
    if (isNumber && IsValidLevel(level)) {
        options.level = level;
    }
    const QByteArray name = settings.value(kMethodKey).toString().toUtf8();
    if (const auto method = ParseProportionMethod(std::string_view(name.data(), name.size()))) {
        options.method = *method;
    }
    return options;
}

void SaveIntervalOptions(QSettings& settings, const IntervalOptions& options) {
    settings.setValue(kLevelKey, options.level);
    const std::string_view name = ProportionMethodName(options.method);
    settings.setValue(kMethodKey, QString::fromUtf8(name.data(), qsizetype(name.size())));
}

std::unique_ptr<QSettings> UserSettings() {
    const QString name = QCoreApplication::applicationName();
    // The application's name serves as both the organisation name and the application name of the
    // per-user native store.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, name, name);
}

}  // namespace kelvara::ui
