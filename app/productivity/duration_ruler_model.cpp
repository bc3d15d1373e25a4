/*
 * Turns wheel, drag and step input into whole minutes for a value owned elsewhere, and works out
 * the ticks that draw it. A scroll goes through wheelDelta() to points, then apply() feeds the
 * points to ruler_, which keeps the unfinished fraction, and writes the minutes back through the
 * binding. The bound value stays the authority: whenever it no longer matches ruler_, the ruler is
 * rebuilt from it.
 */
#include "app/productivity/duration_ruler_model.h"

#include "app/shell/notch_look.h"
#include "kit/foundation/l10n.h"

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

constexpr double linePoints = 8;
constexpr double angleUnitsPerLine = 120;

}  // namespace

DurationRulerModel::DurationRulerModel(Binding binding, double spacing, QObject* parent)
    : QObject(parent),
      binding_(std::move(binding)),
      spacing_(spacing),
      haptic_([] { NotchLook::shared().performHaptic(platform::HapticPattern::levelChange); }) {}

std::int64_t DurationRulerModel::clamp(std::int64_t minutes) {
    return std::clamp(minutes, DurationRuler::minMinutes, DurationRuler::maxMinutes);
}

// One wheel notch of (0, 120), not inverted, gives dy = 120 × −1 × 8/120 = −8, and so a result of
// 8 points; inverted it gives −8. Pixel deltas, when there are any, win over the angle and are not
// scaled.
double DurationRulerModel::wheelDelta(QPointF pixelDelta, QPoint angleDelta, bool inverted) {
    const bool precise = !pixelDelta.isNull();
    const double factor = precise ? 1 : linePoints / angleUnitsPerLine;
    const QPointF raw = precise ? pixelDelta : QPointF(angleDelta);
    const double sign = inverted ? 1 : -1;
    const double dx = raw.x() * sign * factor;
    const double dy = raw.y() * sign * factor;
    const double d = std::abs(dy) <= std::abs(dx) ? dx : dy;
    // Zero is returned apart so that negating it cannot give −0.
    return d == 0 ? 0 : -d;
}

std::vector<DurationRulerModel::Tick> DurationRulerModel::ticks(double width, double spacing, std::int64_t minutes) {
    std::vector<Tick> result;
    // Written as !(x > 0) so that NaN is turned away along with zero and negative sizes.
    if (!(width > 0) || !(spacing > 0) || !std::isfinite(width) || !std::isfinite(spacing)) {
        return result;
    }
    const std::int64_t m = clamp(minutes);
    const double centre = width / 2;
    // Never more offsets than the ruler has values: a huge width draws every value once.
    const auto half = static_cast<std::int64_t>(std::min(std::trunc(width / spacing / 2), 200.0));
    // One tick more than fits on each side. Width 80 and spacing 8 give half = 5, so i runs from
    // −6 to 6 and x from −8.5 to 87.5, with the current minute at 39.5.
    for (std::int64_t i = -(half + 1); i <= half + 1; ++i) {
        const std::int64_t v = m + i;
        if (v < DurationRuler::minMinutes || v > DurationRuler::maxMinutes) {
            continue;
        }
        const bool major = DurationRuler::isMajor(v);
        result.push_back({static_cast<double>(i) * spacing + centre - 0.5, major ? 9.0 : 5.0, major ? 0.55 : 0.25});
    }
    return result;
}

std::int64_t DurationRulerModel::minutes() const {
    return binding_.read ? binding_.read() : 25;
}

QString DurationRulerModel::valueText() const {
    const QList<FormatArg> args{FormatArg(static_cast<long long>(shownMinutes()))};
    return L10n::format(QStringLiteral("%lld min"), args);
}

QString DurationRulerModel::help() const {
    return L10n::string(QStringLiteral("Scroll or drag to set the duration"));
}

QString DurationRulerModel::accessibleName() const {
    return L10n::string(QStringLiteral("Duration"));
}

DurationRuler DurationRulerModel::fresh() const {
    // At least one point per minute, whatever spacing was passed in. A fresh ruler carries no
    // fraction over.
    return DurationRuler(shownMinutes(), std::max(spacing_, 1.0));
}

void DurationRulerModel::appear() {
    ruler_ = fresh();
}

void DurationRulerModel::apply(double delta) {
    // A value changed from outside the ruler starts a clean ruler there.
    if (ruler_.minutes != shownMinutes()) {
        ruler_ = fresh();
    }
    const std::int64_t crossed = ruler_.scroll(delta);
    // Compared with the raw bound value, not the clamped one: a stored 500 is drawn as 180, and a
    // scroll that leaves the ruler at 180 still writes 180 back. A delta too small to change an
    // in-range minute writes nothing.
    if (ruler_.minutes != minutes() && binding_.write) {
        binding_.write(ruler_.minutes);
    }
    if (crossed > 0 && haptic_) {
        haptic_();
    }
}

void DurationRulerModel::step(int by) {
    // At the ends this can be 0 or 181, so what gets written below is ruler_.minutes after
    // setMinutes(), not the target itself.
    const std::int64_t target = shownMinutes() + by;
    ruler_ = fresh();
    const std::int64_t crossed = ruler_.setMinutes(target);
    if (crossed > 0 && haptic_) {
        haptic_();
    }
    if (binding_.write) {
        binding_.write(ruler_.minutes);
    }
}

}  // namespace orbly
