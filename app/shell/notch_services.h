#pragma once

#include "app/shell/feature_hub.h"
#include "kit/activities/activity_source.h"
#include "kit/activities/battery_snapshot.h"
#include "kit/activities/ear_layout.h"
#include "kit/activities/live_activity.h"
#include "kit/calls/agenda_event.h"
#include "kit/media/now_playing_info.h"
#include "kit/media/rgb_color.h"
#include "kit/clipboard/clipboard_filter.h"
#include "kit/clipboard/clipboard_history.h"
#include "kit/notch/activity_gate_state.h"
#include "kit/notch/command_palette.h"
#include "kit/notch/jar_layout.h"
#include "kit/media/now_playing_command.h"
#include "kit/notch/coach_mark.h"
#include "kit/notch/keep_awake.h"
#include "kit/notch/notch_geometry.h"
#include "kit/notch/rect.h"
#include "kit/notes/note_book.h"
#include "kit/reminders/quick_reminder_parser.h"
#include "kit/reminders/reminder_item.h"
#include "kit/shelf/drag_payload.h"
#include "kit/timers/pomodoro_cycle.h"
#include "kit/timers/timer_board.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The services the notch shell owns, seen through what the shell asks of each. Each is
// built in its own area; while one is missing its slot in `NotchServices` stays empty and the shell
// skips every call to it (its views are not shown, its menu entries are disabled).
//
// Plugging one in: implement the interface here (adding what its views need), create the
// service where the app builds the controller (AppDelegate::makeServices) and put it in
// its slot. The controller takes ownership and wires its callbacks at start.
namespace orbly {

class NotchViewModel;

// A charger plugged in or out, with the battery snapshot read at that moment (none when
// the reading failed).
struct PowerTransitionEvent {
    PowerTransition transition = PowerTransition::chargerConnected;
    std::optional<BatterySnapshot> snapshot;
    bool operator==(const PowerTransitionEvent&) const = default;
};

// What a drop carries: each MIME format with its bytes, in the drag source's order.
struct DropData {
    QList<QPair<QString, QByteArray>> formats;

    // The bytes of the first entry of that format; none when the drop lacks it.
    std::optional<QByteArray> value(const QString& format) const {
        for (const auto& [name, bytes] : formats) {
            if (name == format) {
                return bytes;
            }
        }
        return std::nullopt;
    }
};

class ShelfStore {
public:
    virtual ~ShelfStore() = default;
    std::function<void(bool)> onDropTargetChanged;
    // The ids of the items really added, in order.
    std::function<void(const std::vector<QUuid>&)> onAdded;
    // The absolute paths of the parked files.
    virtual std::set<QString> itemPaths() const = 0;
    virtual void save() = 0;

    // Pointer, drags and drops on the notch.
    // What the drag over the notch carries; the controller writes it, the views read it.
    virtual DragPayload dragPayload() const { return DragPayload::none; }
    virtual void setDragPayload(DragPayload) {}
    // Takes the files dropped on the notch, else its link, else its text, placing them
    // before the anchor item (at the end without); false when none came.
    virtual bool acceptDrop(const DropData&, const std::optional<QUuid>& /*anchor*/) { return false; }
    virtual void schedulePrune() {}
    // Commands and Shortcuts actions.
    // The absolute paths of the parked files, in shelf order.
    virtual std::vector<QString> orderedItemPaths() const { return {}; }
    // Parks the files (duplicates and the item limit are the store's rules) and saves.
    virtual void add(const std::vector<QString>&) {}
    // Every item and the selection removed (the caller saves).
    virtual void removeAllItems() {}
};

// The services below publish values that the live-activity centre follows: each value
// has a getter and a change signal, emitted on the main thread after the value changed.

class BatteryMonitor : public QObject {
    Q_OBJECT
public:
    ~BatteryMonitor() override = default;
    std::function<void(const PowerTransitionEvent&)> onTransition;
    virtual void start() = 0;
    // A reading taken now, started or not: the internal battery's snapshot, or none when
    // the computer has none (the activities settings then hide their battery options).
    virtual std::optional<BatterySnapshot> readSnapshot() const = 0;
    // The published snapshot while started (none before the first reading).
    virtual std::optional<BatterySnapshot> snapshot() const { return std::nullopt; }

Q_SIGNALS:
    void snapshotChanged();
};

class NowPlayingService : public QObject {
    Q_OBJECT
public:
    ~NowPlayingService() override = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Whether the expanded panel wants now-playing data; re-applies the providers.
    virtual void setActive(bool active) = 0;
    // Only marks it inactive (the providers are re-applied separately).
    virtual void markInactive() = 0;
    virtual void applyProviderState() = 0;
    virtual void updateResyncTimer() = 0;

    // Swipes on the notch.
    // Whether something is playing (the service has an `info`).
    virtual bool hasInfo() const { return false; }
    virtual void perform(const NowPlayingCommand&) {}

    // The live-activity centre.
    // The followed player's current track.
    virtual std::optional<NowPlayingInfo> info() const { return std::nullopt; }
    // The new track for 2.5 s after a track change, else none.
    virtual std::optional<NowPlayingInfo> trackFlash() const { return std::nullopt; }

    // The ears: the followed track's artwork and the tint taken from it, none without.
    virtual std::optional<QImage> artwork() const { return std::nullopt; }
    virtual std::optional<RGBColor> tint() const { return std::nullopt; }

Q_SIGNALS:
    void infoChanged();
    void trackFlashChanged();
    void artworkChanged();
    void tintChanged();
};

// What the user allowed of their reminders. Here the store is the desktop's task lists:
// `granted` while it answers, `denied` when it does not; nothing asks, so
// `notDetermined` never comes.
enum class ReminderAccess { notDetermined, granted, denied };

// The user's reminders: the incomplete ones due up to the end of tomorrow, quick adds,
// completions and a short outcome message. The calendar service owns the app's one
// service and refreshes it first in each of its refreshes; the feature that makes it
// hands a maker over through `FeatureContext::makeReminders`. Main thread only.
class ReminderService : public QObject {
    Q_OBJECT
public:
    ~ReminderService() override = default;
    virtual ReminderAccess access() const = 0;
    // Open reminders due before tomorrow, overdue ones included, in the agenda's order.
    virtual std::vector<ReminderItem> dueToday() const = 0;
    // Every fetched reminder with a due time, earliest first (equal times in fetch order).
    virtual std::vector<ReminderItem> upcoming() const = 0;
    // The outcome message, for 2.5 s.
    virtual std::optional<QString> status() const = 0;
    virtual void refresh() = 0;
    // Adds to the default list (beeps while access is denied); `addFinished` tells how it
    // went.
    virtual void add(const ParsedReminder& reminder) = 0;
    // Marks it complete; it leaves both lists at once.
    virtual void complete(const ReminderItem& item) = 0;

Q_SIGNALS:
    void accessChanged();
    void dueTodayChanged();
    void upcomingChanged();
    void statusChanged();
    // An `add` of a reminder with that title ended: saved, or refused or failed.
    void addFinished(const QString& title, bool added);
};

class CalendarService : public QObject {
    Q_OBJECT
public:
    ~CalendarService() override = default;
    virtual void setPanelVisible(bool visible) = 0;
    virtual void stopRefreshTimer() = 0;
    virtual void refresh() = 0;
    // The reminder service it owns; none until a feature supplies one.
    virtual ReminderService* reminders() const { return nullptr; }

    // The live-activity centre: the events of today and tomorrow.
    virtual QList<AgendaEvent> events() const { return {}; }

Q_SIGNALS:
    // After every fetch, also one that found the same events.
    void eventsChanged();
};

class TimerService : public QObject {
    Q_OBJECT
public:
    ~TimerService() override = default;
    std::function<void(std::shared_ptr<const CountdownTimer>)> onFinished;
    virtual void checkDue() = 0;

    // Commands and Shortcuts actions.
    // The ids of the countdowns on the board.
    virtual std::vector<QUuid> timerIDs() const { return {}; }
    // Adds a running countdown; the board refuses (and beeps) when it is full.
    virtual void start(const std::optional<QString>&, double) {}
    // Writes the pending save now (at quit).
    virtual void flush() {}

    // The live-activity centre: the countdowns and the focus cycle.
    virtual TimerBoard board() const { return {}; }
    virtual PomodoroCycle focus() const { return {}; }

Q_SIGNALS:
    void boardChanged();
    void focusChanged();
};

class MirrorService {
public:
    virtual ~MirrorService() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    std::function<void()> onRequestCollapse;
    virtual void applyPreferences(bool history, bool persist, ClipboardRetention retention, bool captureAllowed) = 0;
    virtual void shutdown() = 0;
    // Back to the empty query over every kind.
    virtual void resetFilter() = 0;

    // Commands: what the clipboard tab lists.
    virtual void setFilter(const ClipboardFilter&) {}
};

class ScratchpadStore {
public:
    virtual ~ScratchpadStore() = default;
    // Writes the pending notes now.
    virtual void flush() = 0;

    // Commands: adds a note (with the text) and selects it; false when the notes are
    // full and nothing was added.
    virtual bool addNote(const std::optional<QString>&) { return false; }
    // A new note was refused because the notes are full: tells the user why and keeps the
    // text it would have held.
    virtual void refuseNewNote(const std::optional<QString>&) {}

    // The notebook for other features' views (the call-notes panel shows and edits its
    // notes): a copy of it (nothing without one), a changed copy handed back, and a call
    // after each change while `context` lives.
    virtual std::optional<NoteBook> notes() const { return std::nullopt; }
    virtual void setNotes(NoteBook) {}
    virtual void observeNotes(QObject* /*context*/, std::function<void()> /*changed*/) {}
};

class LiveActivityCenter {
public:
    virtual ~LiveActivityCenter() = default;
    std::function<void(const EarLayout&)> onEarsChanged;
    std::function<void(const LiveActivity&, double seconds)> onPeek;
    std::function<bool(const LiveActivity&)> allowsPeek;
    virtual bool minimal() const = 0;
    virtual void setMinimal(bool minimal) = 0;
    virtual void setJarSources(const std::set<ActivitySource>& sources) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void applySettings() = 0;
    virtual void publishEars() = 0;
    virtual void republishEars() = 0;
    virtual void handlePowerTransition(const PowerTransitionEvent& event) = 0;
    // The controller's view model, handed over once right after it is made (before
    // start); the centre reads its tabs, presentation and services and writes its flash.
    virtual void attachModel(NotchViewModel&) {}

    // Clicks, wake and feature reports.
    // The join address of the meeting in the primary ear when the point (global) is on
    // the display's ears and outside its notch.
    virtual std::optional<QUrl> meetingJoinURL(Point, const NotchGeometry&) const { return std::nullopt; }
    virtual void syncModelActivities() {}
    virtual void refreshReminderFeed(bool) {}
    // The board's set: true when the stored value changed.
    virtual bool setBoardActivity(const std::optional<LiveActivity>&, ActivitySource) { return false; }
    virtual bool isSourceEnabled(ActivitySource) const { return true; }
};


class BasketController {
public:
    virtual ~BasketController() = default;
    virtual bool isShown() const = 0;
    virtual void hide() = 0;

    // Drags on the desktop.
    enum class PointerEventKind { leftMouseDown, leftMouseUp, leftMouseDragged, mouseMoved };
    // Shows the basket near a global point.
    virtual void show(Point) {}
    virtual void trackDrag(PointerEventKind, Point) {}
};

// The coach marks: the gestures report their use.
class CoachController {
public:
    virtual ~CoachController() = default;
    virtual void send(CoachEvent event) = 0;
};

class ScreenshotStager {
public:
    virtual ~ScreenshotStager() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

class KeepAwakeService {
public:
    virtual ~KeepAwakeService() = default;
    // Called after every change of the published state.
    std::function<void()> onStateChanged;
    virtual KeepAwakeState state() const = 0;
    virtual void turnOff() = 0;
};

// Sleep, lock and session state, and the now-playing wish.
class ActivityGate {
public:
    virtual ~ActivityGate() = default;
    // Called once per change of the state.
    std::function<void()> onChange;
    virtual ActivityGateState state() const = 0;
    // Applies the change to a copy of the state; when any flag differs, stores the copy
    // and calls onChange once, else does nothing. Every writer goes through it.
    virtual void update(const std::function<void(ActivityGateState&)>& change) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// The command palette and what plugs into it (the extras area), and the user's
// Shortcuts. The notch actions reach them; absent ones make their commands beep.
class PaletteController {
public:
    virtual ~PaletteController() = default;
    virtual bool isVisible() const = 0;
    virtual void hide() = 0;
    // Opens the palette (closing an open notch panel first).
    virtual void show() = 0;
};

class PaletteExtensions {
public:
    virtual ~PaletteExtensions() = default;
    // Runs a feature command ("dictation.toggle"); false when no extension takes it.
    virtual bool run(const QString& commandID, const std::optional<QString>& argument) = 0;
    virtual QList<PaletteItem> items() const = 0;
};

class ShortcutRunner {
public:
    virtual ~ShortcutRunner() = default;
    virtual QStringList available() const = 0;
    // Runs the named shortcut in the background.
    virtual void run(const QString& name) = 0;
};

// Every service slot of the notch; an empty slot is a service that has not landed.
struct NotchServices {
    std::unique_ptr<ShelfStore> shelf;
    std::unique_ptr<BatteryMonitor> battery;
    std::unique_ptr<NowPlayingService> nowPlaying;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<TimerService> timers;
    std::unique_ptr<MirrorService> mirror;
    std::unique_ptr<ClipboardService> clipboard;
    std::unique_ptr<ScratchpadStore> scratchpad;
    std::unique_ptr<LiveActivityCenter> center;
    std::unique_ptr<FeatureHub> features;
    std::unique_ptr<BasketController> basket;
    std::unique_ptr<ScreenshotStager> screenshots;
    std::unique_ptr<KeepAwakeService> keepAwake;
    std::unique_ptr<ActivityGate> activityGate;
    std::unique_ptr<CoachController> coach;
};

}  // namespace orbly
