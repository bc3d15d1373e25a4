/*
 * Turns the timer board, the stored settings and the timeline's time into the properties the
 * timers tab shows, and passes the user's choices back. Choices go out to the service or the
 * settings store and are not copied here; the view changes when their change signals come back.
 * Board, time and contrast changes all end in refresh(), which matches row objects to the board's
 * timers, while settings changes only send notifications. The typed text, its invalid mark and the
 * scroll offset are the state that lives in the model alone.
 */
#include "app/productivity/timers_tab_model.h"

#include "app/productivity/countdown_row_model.h"
#include "app/productivity/duration_ruler_model.h"
#include "app/productivity/stopwatch_panel_model.h"
#include "app/productivity/timer_service.h"
#include "app/productivity/timers_timeline.h"
#include "app/productivity/timers_tints.h"
#include "app/shell/notch_look.h"
#include "kit/activities/activity_text.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/timers/timer_format.h"
#include "kit/timers/timer_settings.h"

#include <QVariantMap>

#include <algorithm>
#include <map>

namespace orbly {

namespace {

bool isSpaceOrTab(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

}  // namespace

// The ruler holds callbacks into this model, which read and write through settings_; that
// reference is declared, and so set, before ruler_. The timeline is built first and connects to
// boardChanged in its own constructor, so on a board change it re-reads the clock before the
// refresh connected here runs.
TimersTabModel::TimersTabModel(AppTimerService& service, SettingsStore& settings, const Clock& clock, QObject* parent)
    : QObject(parent),
      service_(service),
      settings_(settings),
      timeline_(new TimersTimeline(service, clock, this)),
      ruler_(new DurationRulerModel({[this] { return rulerMinutes(); },
                                     [this](std::int64_t value) { setRulerMinutes(value); }},
                                    rulerSpacing, this)),
      stopwatch_(new StopwatchPanelModel(service, this)) {
    connect(timeline_, &TimersTimeline::nowChanged, this, [this] {
        Q_EMIT nowChanged();
        refresh();
    });
    connect(&service_, &TimerService::boardChanged, this, &TimersTabModel::refresh);
    connect(&settings_, &SettingsStore::changed, this, &TimersTabModel::settingsChanged);
    // Rows get the contrast as an argument of update(), so the signal for the tab's own opacities
    // would not reach them; refresh() passes the new value on.
    connect(&NotchLook::shared(), &NotchLook::increaseContrastChanged, this, [this] {
        Q_EMIT contrastChanged();
        refresh();
    });
    refresh();
}

TimersTabModel::~TimersTabModel() = default;

// Moves two indexes inwards and copies what lies between. For two spaces, "3:30" and a tab (7
// characters), start stops at 2 and end at 6, giving mid(2, 4). Text of blanks alone drives start
// up to end, the second loop does nothing and the result is empty.
QString TimersTabModel::trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start])) {
        ++start;
    }
    while (end > start && isSpaceOrTab(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}

// Blank text with 25 on the ruler gives 25 * 60 = 1500 seconds; a stored 500 is first held to 180
// and gives 10800. Typed text ignores the ruler.
std::optional<double> TimersTabModel::customDuration(const QString& text, std::int64_t rulerMinutes) {
    const QString trimmed = trimSpacesAndTabs(text);
    if (trimmed.isEmpty()) {
        return static_cast<double>(DurationRulerModel::clamp(rulerMinutes) * 60);
    }
    return TimerFormat::parseDuration(trimmed);
}

QString TimersTabModel::startTooltip(const QString& text, std::int64_t rulerMinutes) {
    if (!trimSpacesAndTabs(text).isEmpty()) {
        return L10n::string(QStringLiteral("Start Timer"));
    }
    // The stored number, even outside the ruler's range.
    return L10n::format(QStringLiteral("Start a %lld min timer"), {static_cast<long long>(rulerMinutes)});
}

QObject* TimersTabModel::timelineObject() const { return timeline_; }

double TimersTabModel::now() const { return timeline_->now(); }

QString TimersTabModel::mode() const {
    const auto stored = settings_.storedValue(TimerSettingsKeys::timersMode);
    // A stored value that is not a string reads as "timer". Another string is returned as it is,
    // and then neither segment is selected and the focus panel stays off.
    return stored && stored->typeId() == QMetaType::QString ? stored->toString() : QStringLiteral("timer");
}

QVariantList TimersTabModel::modeSegments() const {
    const QString current = mode();
    QVariantList segments;
    for (const auto& [title, value] : {std::pair{"Timer", "timer"}, std::pair{"Focus", "focus"}}) {
        const QString v = QString::fromLatin1(value);
        // Only the title is translated; the value is compared with the stored mode, so it must
        // stay the same in every language.
        segments.append(QVariantMap{{QStringLiteral("title"), L10n::string(QString::fromLatin1(title))},
                                    {QStringLiteral("value"), v},
                                    {QStringLiteral("selected"), v == current}});
    }
    return segments;
}

QString TimersTabModel::modeAccessibleName() {
    return L10n::string(QStringLiteral("Timer or Focus"));
}

QUrl TimersTabModel::focusPanel() {
    return QUrl(QStringLiteral("qrc:/Orbly/App/productivity/qml/FocusPanel.qml"));
}

QObject* TimersTabModel::rulerObject() const { return ruler_; }

std::int64_t TimersTabModel::rulerMinutes() const {
    const auto stored = settings_.storedValue(TimerSettingsKeys::timerRulerMinutes);
    if (!stored) {
        return defaultRulerMinutes;
    }
    // Only these two stored types count as numbers; a 32-bit int or a string falls to the default
    // of 25.
    switch (stored->typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Double:
        return SettingsStore::toInteger(*stored);
    default:
        // Not a number: as if nothing were stored.
        return defaultRulerMinutes;
    }
}

void TimersTabModel::setRulerMinutes(std::int64_t value) {
    // Written as qint64 because rulerMinutes() accepts LongLong but not a plain int, which would
    // read back as 25.
    settings_.setValue(TimerSettingsKeys::timerRulerMinutes, QVariant::fromValue<qint64>(value));
}

// Keeps the order of TimerFormat::presets, so a position in this list is the index startPreset()
// takes.
QVariantList TimersTabModel::presets() {
    QVariantList result;
    for (const double seconds : TimerFormat::presets) {
        result.append(QVariantMap{
            {QStringLiteral("face"), ActivityText::countdown(seconds)},
            {QStringLiteral("tooltip"), L10n::format(QStringLiteral("Start a %@ timer"), {TimerFormat::label(seconds)})},
            {QStringLiteral("seconds"), seconds}});
    }
    return result;
}

// Any edit clears the invalid mark, while setting the same text again leaves it. The tooltip is
// compared before and after, as it depends only on whether the text is blank: going from "3" to
// "3:30" keeps "Start Timer" and sends no tooltip signal.
void TimersTabModel::setCustomText(const QString& text) {
    if (text == customText_) {
        return;
    }
    const QString before = startTooltip();
    customText_ = text;
    customInvalid_ = false;
    Q_EMIT customChanged();
    if (startTooltip() != before) {
        Q_EMIT startTooltipChanged();
    }
}

QString TimersTabModel::customPlaceholder() {
    return L10n::string(QStringLiteral("or type 3:30, 1h"));
}

QString TimersTabModel::customAccessibleName() {
    return L10n::string(QStringLiteral("Custom duration"));
}

QList<QObject*> TimersTabModel::rows() const {
    return QList<QObject*>(rows_.begin(), rows_.end());
}

QString TimersTabModel::clearFinishedTitle() {
    return L10n::string(QStringLiteral("Clear Finished"));
}

QString TimersTabModel::emptyText() {
    return L10n::string(QStringLiteral("Scroll the ruler or pick a preset."));
}

QObject* TimersTabModel::stopwatchObject() const { return stopwatch_; }

bool TimersTabModel::highContrast() const { return NotchLook::shared().increaseContrast(); }
double TimersTabModel::hairlineOpacity() const { return TimersTints::hairline(highContrast()); }
double TimersTabModel::secondaryOpacity() const { return TimersTints::secondary(highContrast()); }
double TimersTabModel::faintOpacity() const { return TimersTints::faint(highContrast()); }
double TimersTabModel::rowBackgroundOpacity() const { return TimersTints::rowBackground(highContrast()); }

// Sends no signal itself: modeChanged follows from settingsChanged() when the store reports the
// key.
void TimersTabModel::setMode(const QString& value) {
    settings_.setValue(TimerSettingsKeys::timersMode, value);
}

// An index outside the presets is ignored.
void TimersTabModel::startPreset(int index) {
    if (index >= 0 && std::size_t(index) < TimerFormat::presets.size()) {
        service_.add(std::nullopt, TimerFormat::presets[std::size_t(index)]);
    }
}

// Text that does not parse starts nothing and stays in the field, marked invalid until it is
// edited. Blank text starts the ruler's duration and leaves the field alone.
void TimersTabModel::startCustom() {
    const bool typed = !trimSpacesAndTabs(customText_).isEmpty();
    const auto seconds = customDuration(customText_, rulerMinutes());
    if (!seconds) {
        customInvalid_ = true;
        Q_EMIT customChanged();
        return;
    }
    service_.add(std::nullopt, *seconds);
    // A typed duration leaves the field, whether or not the board took the timer.
    if (typed) {
        setCustomText(QString());
    }
}

void TimersTabModel::clearFinished() {
    service_.clearFinished();
}

// Each call needs a matching viewHidden(), since the timeline counts its viewers.
void TimersTabModel::viewShown() {
    ruler_->appear();
    timeline_->addViewer();
}

void TimersTabModel::viewHidden() {
    timeline_->removeViewer();
}

void TimersTabModel::setScrollOffset(double offset) {
    if (offset == scrollOffset_) {
        return;
    }
    scrollOffset_ = offset;
    Q_EMIT scrollOffsetChanged();
}

void TimersTabModel::settingsChanged(const QStringList& keys) {
    if (keys.contains(TimerSettingsKeys::timersMode)) {
        Q_EMIT modeChanged();
    }
    if (keys.contains(TimerSettingsKeys::timerRulerMinutes)) {
        Q_EMIT rulerMinutesChanged();
        // The ruler reads its minutes through the callback it was given, so it has to be told when
        // the stored number changes, whoever wrote it.
        ruler_->notifyMinutesChanged();
        Q_EMIT startTooltipChanged();
    }
}

// The rows follow the board: a row object per timer, kept while its timer stays, so a
// redraw only changes what it shows.
void TimersTabModel::refresh() {
    const TimerBoard board = service_.board();
    const double at = now();
    const bool contrast = highContrast();
    // Starts with every current row; those whose timer is still on the board are taken out below,
    // so what remains belongs to timers that are gone. With rows A and B and a board of B and C, B
    // is updated, C is created and A remains.
    std::map<Uuid, CountdownRowModel*> old;
    for (CountdownRowModel* row : rows_) {
        old.emplace(row->id(), row);
    }
    std::vector<CountdownRowModel*> next;
    bool finished = false;
    // What the tab shows, for the debug log (end-to-end tests read it).
    const bool logging = lcNotch().isDebugEnabled();
    QStringList states;
    for (const CountdownTimer& timer : board.timers()) {
        finished = finished || timer.isFinished();
        auto found = old.find(timer.id);
        CountdownRowModel* row = nullptr;
        if (found != old.end()) {
            row = found->second;
            old.erase(found);
            row->update(timer, at, contrast);
        } else {
            row = new CountdownRowModel(service_, timer, at, contrast, this);
        }
        next.push_back(row);
        if (logging) {
            states.append(row->state() + QStringLiteral(" \"") + timer.label + QLatin1Char('"'));
        }
    }
    // Compares pointers in order, so an added, removed or moved row counts as a change, but new
    // contents in the same rows do not. This keeps the list from being rebuilt on each tick.
    const bool changedRows = next != rows_;
    rows_ = std::move(next);
    if (changedRows) {
        Q_EMIT rowsChanged();
    }
    // Runs after rowsChanged, so views can let go of a row first; deleteLater then keeps it alive
    // until control is back in the event loop.
    for (auto& [id, row] : old) {
        row->deleteLater();
    }
    if (finished != showsClearFinished_) {
        showsClearFinished_ = finished;
        Q_EMIT showsClearFinishedChanged();
    }
    // Gets the same time as the rows, so everything is drawn at one moment. It must stay above the
    // early return, which is taken whenever debug logging is off.
    stopwatch_->update(board.stopwatch(), at);
    if (!logging) {
        return;
    }
    const QString description = states.isEmpty() ? QStringLiteral("no timers") : states.join(QStringLiteral(", "));
    // refresh() also runs on each tick, so a line is logged only when the states or labels differ
    // from the last one.
    if (description != logged_) {
        logged_ = description;
        qCDebug(lcNotch).noquote() << "timers tab:" << description;
    }
}

}  // namespace orbly
