/*
 * Turns a battery snapshot into what the home view draws: percent text, fill width and colour,
 * bolt and status line. BatteryModel follows a monitor, set directly or taken from the view
 * model's services, and rebuilds the whole presentation on each snapshot or locale change. The
 * BatteryPresentation functions hold no state, so the same snapshot and locale give the same
 * result.
 */
#include "app/home/battery_view_model.h"

#include "app/shell/notch_look.h"
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"

#include <algorithm>

namespace orbly {

// A full battery is 20 wide, so 50 percent gives 10. The minimum of 1 keeps a sliver visible: 3
// percent would be 0.6 and becomes 1.
double BatteryPresentation::fillWidthFor(std::int64_t percent) {
    const double level = double(std::clamp<std::int64_t>(percent, 0, 100));
    return std::max(1.0, level * 20 / 100);
}

// Charging takes precedence over the level. Otherwise 21 percent is still white and 20 is already
// red.
BatteryPresentation::Fill BatteryPresentation::fillFor(std::int64_t percent, bool charging) {
    if (charging) {
        return Fill::accent;
    }
    return percent > 20 ? Fill::white : Fill::red;
}

QString BatteryPresentation::statusText(const BatterySnapshot& snapshot, const QLocale& locale) {
    if (snapshot.isCharging && snapshot.minutesToFull) {
        return L10n::format(QStringLiteral("%@ until full"),
                            {IcuFormat::formatHoursMinutes(*snapshot.minutesToFull, locale)});
    }
    // Also reached while charging with no estimate yet. A time to empty counts only off the
    // adapter; plugged in, the text names the power source even if an estimate is present.
    if (!snapshot.minutesToEmpty || snapshot.isPluggedIn) {
        return L10n::string(snapshot.isPluggedIn ? QStringLiteral("On power adapter") : QStringLiteral("On battery"));
    }
    return L10n::format(QStringLiteral("%@ remaining"),
                        {IcuFormat::formatHoursMinutes(*snapshot.minutesToEmpty, locale)});
}

BatteryPresentation BatteryPresentation::of(const BatterySnapshot& snapshot, const QLocale& locale) {
    BatteryPresentation result;
    if (snapshot.isCharging) {
        result.bolt = Bolt::accent;
    } else if (snapshot.isPluggedIn) {
        result.bolt = Bolt::dimWhite;
    }
    // Clamped once here so that text and fill agree: a reading of 104 shows as 100 percent with a
    // width of 20.
    const std::int64_t percent = std::clamp<std::int64_t>(snapshot.percent, 0, 100);
    // The formatter takes a fraction, so 75 is passed as 0.75. If it returns nothing, the plain
    // number with a percent sign stands in.
    result.percentText = IcuFormat::formatPercent(double(percent) / 100, locale);
    if (result.percentText.isEmpty()) {
        result.percentText = QString::number(percent) + QLatin1Char('%');
    }
    result.fillWidth = fillWidthFor(percent);
    result.fill = fillFor(percent, snapshot.isCharging);
    result.status = statusText(snapshot, locale);
    return result;
}

QColor BatteryPresentation::color(Fill fill) {
    switch (fill) {
    case Fill::accent:
        return NotchLook::accent();
    case Fill::white:
        return NotchLook::white();
    case Fill::red:
        break;
    }
    return QColor::fromRgbF(1.0f, 0.32f, 0.3f);
}

BatteryModel::BatteryModel(QObject* parent) : QObject(parent) {}

QObject* BatteryModel::monitorObject() const {
    return monitor_.data();
}

void BatteryModel::setMonitorObject(QObject* object) {
    // An object of another type casts to null and is treated like no monitor: the old connection
    // is cut and the presentation becomes empty.
    auto* monitor = qobject_cast<BatteryMonitor*>(object);
    if (monitor == monitor_) {
        return;
    }
    disconnect(connection_);
    monitor_ = monitor;
    if (monitor) {
        connection_ = connect(monitor, &BatteryMonitor::snapshotChanged, this, &BatteryModel::refresh);
    }
    refresh();
}

void BatteryModel::setViewModelObject(QObject* object) {
    viewModel_ = object;
    auto* model = qobject_cast<NotchViewModel*>(object);
    // Without a view model the monitor is cleared, so the battery of a previous one is no longer
    // followed.
    setMonitorObject(model ? model->services().battery : nullptr);
}

void BatteryModel::setLocale(std::optional<QLocale> locale) {
    locale_ = std::move(locale);
    refresh();
}

void BatteryModel::refresh() {
    std::optional<BatterySnapshot> snapshot = monitor_ ? monitor_->snapshot() : std::nullopt;
    // Assigned before the description is built, because fillColor() reads it. Without a set locale
    // the application's default one is used.
    presentation_ = snapshot ? std::optional(BatteryPresentation::of(*snapshot, locale_.value_or(QLocale())))
                             : std::nullopt;
    const QString description =
        presentation_ ? QStringLiteral("\"%1\" fill %2 %3, %4")
                            .arg(presentation_->percentText)
                            .arg(presentation_->fillWidth)
                            .arg(fillColor().name(), presentation_->status)
                      : QStringLiteral("none");
    // Only the log line depends on a difference; changed() is emitted on every refresh.
    if (description != described_) {
        described_ = description;
        qCDebug(lcNotch).noquote() << "home battery:" << description;
    }
    Q_EMIT changed();
}

QColor BatteryModel::boltColor() const {
    if (presentation_ && presentation_->bolt == BatteryPresentation::Bolt::accent) {
        return NotchLook::accent();
    }
    // Used for a plugged-in battery that is not charging, and also when there is no bolt or no
    // presentation.
    return QColor::fromRgbF(1, 1, 1, 0.7f);
}

QColor BatteryModel::fillColor() const {
    return BatteryPresentation::color(presentation_ ? presentation_->fill : BatteryPresentation::Fill::red);
}

QString BatteryModel::accessibleLabel() const {
    return L10n::string(QStringLiteral("Battery"));
}

}  // namespace orbly
