#include "app/settings/general_settings_model.h"

#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "kit/notch/swipe_interpreter.h"
#include "platform/login/login_item.h"

#include <QLocale>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

namespace D = OrblyDefaults;

QString key(QLatin1String name) {
    return QString(name);
}

}  // namespace

GeneralSettingsModel::GeneralSettingsModel(SettingsStore& settings, platform::LoginItem& loginItem, QObject* parent)
    : QObject(parent), settings_(settings), loginItem_(loginItem), launchAtLogin_(readLoginStatus()) {
    connect(&settings_, &SettingsStore::changed, this, &GeneralSettingsModel::settingsChanged);
}

double GeneralSettingsModel::hoverDelay() const {
    return settings_.doubleValue(key(D::hoverDelay));
}

void GeneralSettingsModel::setHoverDelay(double seconds) {
    if (!std::isfinite(seconds)) {
        return;
    }
    const double clamped = std::clamp(seconds, 0.0, hoverDelayMaximum);
    // Whole steps counted first, so 0.15 is stored as 0.15 and not 3 × 0.05.
    const double steps = std::round(clamped / hoverDelayStep);
    write(key(D::hoverDelay), steps / std::round(1 / hoverDelayStep));
}

QString GeneralSettingsModel::hoverDelayText() const {
    return hoverDelayText(hoverDelay());
}

QString GeneralSettingsModel::hoverDelayText(double seconds) {
    // std::llround rounds halves away from zero.
    const double milliseconds = std::isfinite(seconds) ? seconds * 1000 : 0;
    const long long whole = std::llround(std::clamp(milliseconds, -1e15, 1e15));
    const QString text = IcuFormat::formatMilliseconds(whole, QLocale());
    return text.isEmpty() ? L10n::format(QStringLiteral("%lld ms"), {static_cast<qint64>(whole)}) : text;
}

bool GeneralSettingsModel::hideInFullScreen() const {
    return settings_.boolValue(key(D::hideInFullScreen));
}

void GeneralSettingsModel::setHideInFullScreen(bool on) {
    write(key(D::hideInFullScreen), on);
}

bool GeneralSettingsModel::minimal() const {
    return settings_.boolValue(key(D::minimalMode));
}

void GeneralSettingsModel::setMinimal(bool on) {
    write(key(D::minimalMode), on);
}

bool GeneralSettingsModel::hoverIntent() const {
    return settings_.boolValue(key(D::hoverIntent));
}

void GeneralSettingsModel::setHoverIntent(bool on) {
    write(key(D::hoverIntent), on);
}

bool GeneralSettingsModel::swipeToOpen() const {
    return settings_.boolValue(key(D::swipeToOpen));
}

void GeneralSettingsModel::setSwipeToOpen(bool on) {
    write(key(D::swipeToOpen), on);
}

bool GeneralSettingsModel::jiggle() const {
    return settings_.boolValue(key(D::jiggleBasket));
}

void GeneralSettingsModel::setJiggle(bool on) {
    write(key(D::jiggleBasket), on);
}

QString GeneralSettingsModel::swipeMode() const {
    return settings_.stringValue(key(D::swipeSeekMode)).value_or(QString());
}

void GeneralSettingsModel::setSwipeMode(const QString& raw) {
    if (swipeSeekModeFromString(raw)) {
        write(key(D::swipeSeekMode), raw);
    }
}

QVariantList GeneralSettingsModel::swipeModes() const {
    QVariantList modes;
    for (const SwipeSeekMode mode : allSwipeSeekModes) {
        const QString title = mode == SwipeSeekMode::tracks ? QStringLiteral("Next / previous track")
                                                            : QStringLiteral("Seek ±10 seconds");
        modes.append(QVariantMap{{QStringLiteral("raw"), toString(mode)}, {QStringLiteral("title"), L10n::string(title)}});
    }
    return modes;
}

void GeneralSettingsModel::setLaunchAtLogin(bool wanted) {
    const bool enabled = readLoginStatus();
    std::expected<void, FileError> result;
    if (wanted && !enabled) {
        result = loginItem_.registerItem();
    } else if (!wanted && enabled) {
        result = loginItem_.unregisterItem();
    }
    loginError_ = result ? QString() : QString::fromStdString(result.error().description());
    launchAtLogin_ = readLoginStatus();
    emit loginChanged();
}

void GeneralSettingsModel::formShown() {
    const bool enabled = readLoginStatus();
    if (enabled != launchAtLogin_) {
        launchAtLogin_ = enabled;
        emit loginChanged();
    }
}

bool GeneralSettingsModel::readLoginStatus() const {
    return loginItem_.status() == platform::LoginItem::Status::enabled;
}

void GeneralSettingsModel::write(const QString& key, const QVariant& value) {
    settings_.setValue(key, value);
}

}  // namespace orbly
