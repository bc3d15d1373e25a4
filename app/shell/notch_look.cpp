/*
 * Turns choices about motion, contrast, recessed wells, buttons and finish into plain numbers and
 * maps that QML can bind to. A look reads its finish and haptics switch live from the store handed
 * to configure, while the contrast flag and snapshot date sit in one process-wide state.
 * Construction registers a look there and destruction removes it, so a change to that state can
 * signal every registered look. The fill, stagger, tilt and glass functions depend on their
 * arguments alone.
 */
#include "app/shell/notch_look.h"

#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace orbly {

namespace {

constexpr double kQtSpringStep = 0.016;

// What every look shares: the desktop's increased-contrast flag and the moment a
// snapshot draws, and the looks that tell their views of a change.
struct SharedLookState {
    bool increaseContrast = false;
    QDateTime snapshotDate;
    // Not owned: the constructor adds each pointer and the destructor erases it.
    std::vector<NotchLook*> looks;

    static SharedLookState& instance() {
        // Allocated once and not deleted, so a look destroyed during static teardown can still
        // reach the list.
        static auto* state = new SharedLookState;
        return *state;
    }
};

constexpr auto kNotchLookObjectName = "orbly.notchLook";

}  // namespace

// For a unit mass the stiffness is ω² and the damping 2ζω, both per second, so each is scaled by
// the step. Response 0.35 with fraction 0.85 gives ω ≈ 17.95, hence spring ≈ 5.16 and damping ≈
// 0.49. The response must be above zero because it divides.
SpringParameters SpringParameters::fromResponse(double response, double dampingFraction) {
    const double omega = 2 * std::numbers::pi / response;
    return {omega * omega * kQtSpringStep, 2 * dampingFraction * omega * kQtSpringStep, 1};
}

NotchLook::NotchLook(QObject* parent) : QObject(parent) {
    SharedLookState::instance().looks.push_back(this);
}

NotchLook::~NotchLook() {
    std::erase(SharedLookState::instance().looks, this);
}

NotchLook& NotchLook::shared() {
    static NotchLook* look = new NotchLook;
    return *look;
}

NotchLook& NotchLook::of(QQmlEngine& engine) {
    const QString name = QString::fromLatin1(kNotchLookObjectName);
    // The name and the direct-child search make repeated calls return the same object; a look left
    // unnamed would be missed and a second one made.
    if (auto* look = engine.findChild<NotchLook*>(name, Qt::FindDirectChildrenOnly)) {
        return *look;
    }
    auto* look = new NotchLook(&engine);
    look->setObjectName(name);
    return *look;
}

NotchLook& NotchLook::of(const QQmlEngine* engine) {
    // The cast is needed because the first call for an engine adds a child to it.
    return engine ? of(*const_cast<QQmlEngine*>(engine)) : shared();
}

bool NotchLook::increaseContrast() const {
    return SharedLookState::instance().increaseContrast;
}

QDateTime NotchLook::snapshotDate() const {
    return SharedLookState::instance().snapshotDate;
}

void NotchLook::configure(SettingsStore* settings, platform::HapticPerformer* haptics) {
    // Without this, a second call would leave the old store still signalling this look.
    disconnect(settingsConnection_);
    settings_ = settings;
    haptics_ = haptics;
    if (settings_) {
        settingsConnection_ = connect(settings_, &SettingsStore::changed, this, [this](const QStringList& keys) {
            // An empty key list counts as a change of anything, so the finish is announced then
            // too.
            if (keys.isEmpty() || keys.contains(QString(OrblyDefaults::panelFinish))) {
                Q_EMIT panelFinishChanged();
            }
        });
    }
    // Sent even when the store is null, since swapping stores can change what panelFinish returns.
    Q_EMIT panelFinishChanged();
}

void NotchLook::setIncreaseContrast(bool value) {
    auto& state = SharedLookState::instance();
    if (value != state.increaseContrast) {
        state.increaseContrast = value;
        // Walks a copy: a slot that creates a look appends to the list, which would invalidate the
        // iteration.
        for (NotchLook* look : std::vector(state.looks)) {
            Q_EMIT look->increaseContrastChanged();
        }
    }
}

QString NotchLook::panelFinish() const {
    const std::optional<QString> stored =
        settings_ ? settings_->stringValue(QString(OrblyDefaults::panelFinish)) : std::nullopt;
    return stored.value_or(QStringLiteral("black"));
}

QVariantMap NotchLook::morph() const {
    const SpringParameters p = morphSpring();
    return {{QStringLiteral("spring"), p.spring}, {QStringLiteral("damping"), p.damping}, {QStringLiteral("mass"), p.mass}};
}

QVariantMap NotchLook::spring(double response, double dampingFraction) const {
    const SpringParameters p = SpringParameters::fromResponse(response, dampingFraction);
    return {{QStringLiteral("spring"), p.spring}, {QStringLiteral("damping"), p.damping}, {QStringLiteral("mass"), p.mass}};
}

QVariantMap NotchLook::morphReduced() const {
    return {{QStringLiteral("duration"), morphReducedMilliseconds}};
}

QVariantMap NotchLook::snappy() const {
    const SpringParameters p = snappySpring();
    return {{QStringLiteral("spring"), p.spring},
            {QStringLiteral("damping"), p.damping},
            {QStringLiteral("mass"), p.mass},
            {QStringLiteral("reducedDuration"), snappyReducedMilliseconds}};
}

QVariantList NotchLook::easeOut() const {
    return {0.0, 0.0, 0.58, 1.0, 1.0, 1.0};
}

QVariantList NotchLook::easeIn() const {
    return {0.42, 0.0, 1.0, 1.0, 1.0, 1.0};
}

double NotchLook::glassWellFill(bool highlighted, bool highContrast) {
    if (highlighted) {
        return highContrast ? 0.14 : 0.08;
    }
    return highContrast ? 0.10 : 0.05;
}

double NotchLook::glassWellOutline(bool highlighted, bool highContrast) {
    if (highlighted) {
        return highContrast ? 0.50 : 0.16;
    }
    return highContrast ? 0.32 : 0.09;
}

double NotchLook::buttonFill(bool pressed, bool hovering, bool highContrast) {
    if (pressed) {
        return highContrast ? 0.24 : 0.14;
    }
    if (hovering) {
        return highContrast ? 0.16 : 0.08;
    }
    return 0;
}

int NotchLook::staggerDelay(int index, bool reduceMotion) {
    if (reduceMotion) {
        return 0;
    }
    // Index 2 waits 0.07 + 0.17 s, so 240 ms; a negative index counts as 0 and waits 170 ms.
    // Rounding keeps a product just under a whole number from losing a millisecond.
    return int(std::lround((std::max(index, 0) * 0.035 + 0.17) * 1000));
}

QPointF NotchLook::parallaxTilt(QPointF point, QSizeF size) {
    // The negated tests turn away a NaN size along with zero and negative ones.
    if (!(size.width() > 0) || !(size.height() > 0)) {
        return {0, 0};
    }
    // The centre maps to 0 and the edges to ±1, y positive upwards: (150, 25) over 200 × 100 gives
    // (0.5, 0.5). Points outside are held at the edge.
    const double x = std::clamp(2 * (point.x() / size.width() - 0.5), -1.0, 1.0);
    const double y = std::clamp(-2 * (point.y() / size.height() - 0.5), -1.0, 1.0);
    return {x, y};
}

bool NotchLook::usesGlass(bool expanded, bool hasSnapshotDate, const QString& finish, bool reduceTransparency) {
    return expanded && !hasSnapshotDate && finish == QLatin1String("glass") && !reduceTransparency;
}

double NotchLook::glassBandFraction(double notchHeight, double viewHeight) {
    // A floor of 1 keeps the division defined for an empty view; 32 over 200 gives 0.16. NaN is
    // handled apart because clamp would pass it through.
    const double h = std::max(1.0, viewHeight);
    const double f = notchHeight / h;
    return std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
}

void NotchLook::performHaptic(platform::HapticPattern pattern) const {
    if (settings_ && !settings_->boolValue(QString(OrblyDefaults::haptics))) {
        return;
    }
    if (haptics_) {
        haptics_->perform(pattern);
    }
}

void NotchLook::setSnapshotDate(const QDateTime& value) {
    auto& state = SharedLookState::instance();
    // Validity is compared as well because hasSnapshotDate depends on it and shares this signal.
    if (value == state.snapshotDate && value.isValid() == state.snapshotDate.isValid()) {
        return;
    }
    state.snapshotDate = value;
    for (NotchLook* look : std::vector(state.looks)) {
        Q_EMIT look->snapshotDateChanged();
    }
}

}  // namespace orbly
