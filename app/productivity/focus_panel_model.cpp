/*
 * Shows a focus cycle as ready-made texts, colours, dots and buttons. facts() computes the whole
 * picture from its arguments; refresh() is the one place that stores it, and runs when the
 * service's focus changes, when any setting changes and when the tab hands in a new time. press()
 * only calls the service and leaves the panel alone, so the new state arrives through
 * focusChanged.
 */
#include "app/productivity/focus_panel_model.h"

#include "app/productivity/timer_service.h"
#include "app/shell/notch_look.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/timers/focus_text.h"
#include "kit/timers/timer_format.h"

#include <algorithm>

namespace orbly {

// While a cycle runs, everything comes from the cycle and its own settings, so editing the stored
// lengths does not change what is shown until it stops.
FocusPanelModel::Facts FocusPanelModel::facts(const PomodoroCycle& cycle, const PomodoroSettings& stored,
                                              const Calendar& calendar, double now) {
    Facts facts;
    facts.running = cycle.isRunning();
    if (facts.running) {
        facts.header = FocusText::phaseLabel(cycle.phase, cycle.session, cycle.settings.sessionsPerCycle);
        // A passed end whose tick has not come yet reads 0:00, never less.
        facts.time = TimerFormat::countdown(cycle.remaining(now));
        // Both kinds of break share the amber; only work has the accent.
        facts.timeColor = cycle.phase == FocusPhase::work ? NotchLook::accent() : NotchLook::lightAmber();
        // Uses facts.time, so it has to come after that is set.
        facts.timeLabel = L10n::format(QStringLiteral("%@ left"),
                                       {title(cycle.phase) + QStringLiteral(", ") + facts.time});
        QColor faint = NotchLook::white();
        faint.setAlphaF(0.18f);
        // The ids here are the ones press() compares with; a button under a new id needs a branch
        // there too.
        facts.buttons = {
            {QStringLiteral("skip"), L10n::string(QStringLiteral("Skip")),
             L10n::string(QStringLiteral("Skip to the next phase")), false, faint, NotchLook::white()},
            {QStringLiteral("stop"), L10n::string(QStringLiteral("Stop")),
             L10n::string(QStringLiteral("Stop the Focus cycle")), false, faint, NotchLook::white()},
        };
    } else {
        // The lengths a start would use, while the time still shows the stored cycle's.
        facts.header = L10n::format(QStringLiteral("%lld min focus \u00b7 %lld min break"),
                                    {static_cast<long long>(stored.workMinutes),
                                     static_cast<long long>(stored.shortBreakMinutes)});
        facts.time = TimerFormat::countdown(cycle.settings.duration(FocusPhase::work));
        facts.timeColor = NotchLook::white();
        facts.timeLabel = L10n::string(QStringLiteral("Ready"));
        QColor accent = NotchLook::accent();
        accent.setAlphaF(0.9f);
        facts.buttons = {{QStringLiteral("start"), L10n::string(QStringLiteral("Start Focus")),
                          L10n::string(QStringLiteral("Start a Focus cycle")), true, accent, NotchLook::black()}};
    }
    // Outside the branches, so the dots stay up between cycles as well.
    facts.marks = cycle.sessionMarks(calendar, now, maximumDots);
    // Counts only the true marks, so two finished of four dots reads as 2. As it counts dots, the
    // label never names more sessions than there are dots.
    const auto marked = std::count(facts.marks.begin(), facts.marks.end(), true);
    facts.marksLabel = L10n::format(QStringLiteral("%lld focus sessions today"), {static_cast<long long>(marked)});
    return facts;
}

FocusPanelModel::FocusPanelModel(AppTimerService& service, SettingsStore& settings,
                                 std::function<Calendar()> calendar, QObject* parent)
    : QObject(parent), service_(&service), settings_(&settings), calendar_(std::move(calendar)) {
    if (!calendar_) {
        // Asked again at each refresh instead of being stored once, so the days counted follow
        // what Calendar::current() says at that time.
        calendar_ = [] { return Calendar::current(); };
    }
    connect(&service, &TimerService::focusChanged, this, &FocusPanelModel::refresh);
    connect(&settings, &SettingsStore::changed, this, &FocusPanelModel::refresh);
    // Fills the panel at once, but with now_ still 0; the time left in a running cycle is right
    // only after the first setNow().
    refresh();
}

void FocusPanelModel::setNow(double now) {
    if (now == now_) {
        return;
    }
    now_ = now;
    // Sent before the refresh, so a receiver of nowChanged still reads the facts of the previous
    // time; the new ones are announced by changed.
    Q_EMIT nowChanged();
    refresh();
}

QVariantList FocusPanelModel::marks() const {
    QVariantList marks;
    for (const bool marked : facts_.marks) {
        marks.append(marked);
    }
    return marks;
}

QVariantList FocusPanelModel::buttons() const {
    QVariantList buttons;
    for (const Button& button : facts_.buttons) {
        buttons.append(QVariantMap{{QStringLiteral("id"), button.id},
                                   {QStringLiteral("title"), button.title},
                                   {QStringLiteral("help"), button.help},
                                   {QStringLiteral("prominent"), button.prominent},
                                   {QStringLiteral("fill"), button.fill},
                                   {QStringLiteral("text"), button.text}});
    }
    return buttons;
}

void FocusPanelModel::press(const QString& id) {
    if (!service_) {
        return;
    }
    // Checked against the buttons now shown, so a late "skip" after the cycle has stopped, or a
    // "start" while one runs, never reaches the service.
    const bool shown = std::any_of(facts_.buttons.begin(), facts_.buttons.end(),
                                   [&id](const Button& button) { return button.id == id; });
    if (!shown) {
        return;
    }
    if (id == QStringLiteral("start")) {
        service_->startFocus();
    } else if (id == QStringLiteral("skip")) {
        service_->skipFocus();
    } else if (id == QStringLiteral("stop")) {
        service_->stopFocus();
    }
}

void FocusPanelModel::refresh() {
    // Both are QPointers and turn null when their object is destroyed, so a late call leaves the
    // last facts in place.
    if (!service_ || !settings_) {
        return;
    }
    Facts next = facts(service_->focus(), PomodoroSettings::load(*settings_), calendar_(), now_);
    // The time is compared as formatted text, so two moments that read the same send no signal,
    // and neither does a change to an unrelated setting.
    if (next == facts_) {
        return;
    }
    facts_ = std::move(next);
    Q_EMIT changed();
}

}  // namespace orbly
