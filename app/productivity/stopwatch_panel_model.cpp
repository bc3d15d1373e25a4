/*
 * Turns a stopwatch and a time into the texts, colours and button states of a panel. update()
 * builds a Look and signals only if it differs from the last one, and the getters read that stored
 * Look. Button presses go to the timer service and leave the Look alone, so the panel changes with
 * the next update().
 */
#include "app/productivity/stopwatch_panel_model.h"

#include "app/productivity/timer_service.h"
#include "app/productivity/timers_tints.h"
#include "app/shell/notch_look.h"
#include "corvana/ui/corvana_type.h"
#include "kit/foundation/l10n.h"
#include "kit/timers/timer_format.h"

namespace orbly {

namespace {

QColor withOpacity(QColor colour, double opacity) {
    // Scales the alpha the colour already has, so translucent colours stay so: 0.5 at an opacity
    // of 0.85 gives 0.425.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

}  // namespace

StopwatchPanelModel::Look StopwatchPanelModel::look(const Stopwatch& stopwatch, double now) {
    Look look;
    const double elapsed = stopwatch.elapsed(now);
    look.elapsed = TimerFormat::stopwatch(elapsed);
    if (stopwatch.isRunning()) {
        look.primary = QStringLiteral("Pause");
        look.primaryTint = Tint::orange;
        look.secondary = QStringLiteral("Lap");
        look.secondaryEnabled = true;
    } else {
        // Time gathered before a pause tells a paused stopwatch from one that is fresh or reset.
        look.primary = stopwatch.accumulated > 0 ? QStringLiteral("Resume") : QStringLiteral("Start");
        look.primaryTint = Tint::green;
        look.secondary = QStringLiteral("Reset");
        look.secondaryEnabled = elapsed != 0;
    }
    if (!stopwatch.laps.empty()) {
        // The number is the count of laps and the time is the last split, so after three laps it
        // reads "Lap 3" with the third lap's own length.
        look.lapLine = L10n::format(QStringLiteral("Lap %lld  %@"),
                                    {static_cast<long long>(stopwatch.laps.size()),
                                     TimerFormat::stopwatch(stopwatch.lapSplits().back())});
    }
    return look;
}

// Starts from the look of a new stopwatch at time 0, so the getters have values before the first
// update().
StopwatchPanelModel::StopwatchPanelModel(AppTimerService& service, QObject* parent)
    : QObject(parent), service_(service), look_(look(Stopwatch(), 0)) {}

QString StopwatchPanelModel::title() {
    return L10n::string(QStringLiteral("Stopwatch"));
}

QFont StopwatchPanelModel::elapsedFont() {
    QFont font = corvana::CorvanaType::numeral.font(1);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return font;
}

QString StopwatchPanelModel::primaryTitle() const {
    return L10n::string(look_.primary);
}

QColor StopwatchPanelModel::primaryFill() const {
    return withOpacity(look_.primaryTint == Tint::orange ? NotchLook::amber() : NotchLook::green(), fillOpacity);
}

QString StopwatchPanelModel::secondaryTitle() const {
    return L10n::string(look_.secondary);
}

QColor StopwatchPanelModel::secondaryFill() {
    return withOpacity(TimersTints::white(0.25), fillOpacity);
}

void StopwatchPanelModel::update(const Stopwatch& stopwatch, double now) {
    Look next = look(stopwatch, now);
    if (next == look_) {
        return;
    }
    // Stored before the signal, because slots read the new values through the getters.
    look_ = std::move(next);
    Q_EMIT changed();
}

void StopwatchPanelModel::pressPrimary() {
    service_.toggleStopwatch();
}

void StopwatchPanelModel::pressSecondary() {
    // The stopwatch as the service has it, not as last drawn.
    const Stopwatch stopwatch = service_.board().stopwatch();
    // Running records a lap, stopped with time gathered resets, and stopped at zero ignores the
    // press.
    if (stopwatch.isRunning()) {
        service_.lapStopwatch();
    } else if (stopwatch.accumulated != 0) {
        service_.resetStopwatch();
    }
}

}  // namespace orbly
