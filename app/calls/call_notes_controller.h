#pragma once

#include "app/calls/call_detector.h"
#include "app/calls/call_notes_hot_key.h"
#include "app/calls/call_notes_mode.h"
#include "app/calls/call_notes_panel.h"
#include "app/calls/call_notes_ui_model.h"
#include "app/calls/teleprompter_controller.h"
#include "app/shell/feature_hub.h"
#include "kit/calls/call_detection_policy.h"
#include "kit/calls/call_note_store.h"
#include "kit/calls/call_notes_preferences.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "kit/notch/command_palette.h"
#include "kit/timers/calendar.h"

#include <QDateTime>
#include <QLocale>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;

namespace orbly {

class CallNotesPanelTabs;
class PaletteExtensionRegistry;
namespace platform {
class Platform;
}

// The Call Notes jar: turns the detector's signals and the calendar into the current call's
// note, the notes panel's visibility, the call on the feature bus, quieter peeks and fewer
// ears; adds its palette commands, the ⌥⌘N time stamp and the dictation target. Main
// thread only; closures it hands out hold it weakly.
class CallNotesController final : public QObject, public NotchFeature {
    Q_OBJECT
public:
    static constexpr double endGrace = 4;
    static constexpr double calendarLead = 300;
    static constexpr double deadlineSlack = 0.05;
    static constexpr double hideDelay = 10;
    static constexpr double saveDelay = 0.6;
    static constexpr double panelWidth = 408;
    static constexpr double panelExtraHeight = 28;
    static constexpr double anchorOffset = 14;
    static constexpr double sideMargin = 8;
    static const QString lastKeyKey;
    static const QString extensionID;

    struct Services {
        Services(platform::Platform& platform, const Clock& clock) : platform(platform), clock(clock) {}

        platform::Platform& platform;
        const Clock& clock;
        // Single-shot waits on the main thread (the timers and the save).
        MainThreadScheduler schedule;
        std::unique_ptr<CallDetector> detector;
        // None: no notes are read or written.
        std::optional<CallNoteStore> store;
        // Null until the window lands: the panel never shows.
        std::function<std::unique_ptr<CallNotesPanel>()> makePanel;
        // The app's palette registry once the notch exists; null before.
        std::function<PaletteExtensionRegistry*()> extensions;
        // The bus to use before attach.
        FeatureBus* bus = nullptr;
        // The panel's extra tabs, the app's; null: the controller keeps its own.
        CallNotesPanelTabs* tabs = nullptr;
        std::function<void()> openSettings;
        // Whether screen sharing cannot see the panel.
        std::function<bool()> captureProtected;
        std::function<void(const QString& file)> revealFile;
        std::function<void(const QString& folder)> openFolder;
        // The teleprompter's voice pacing engines; unset: voice pacing cannot start.
        std::function<std::unique_ptr<DictationEngine>()> makeDictationEngine;
        QSet<QString> ownBundleIDs{QStringLiteral("app.corvana.orbly")};
        Calendar calendar = Calendar::current();
        QLocale locale;
        QTimeZone timeZone = QTimeZone::systemTimeZone();
    };

    explicit CallNotesController(Services services, QObject* parent = nullptr);
    ~CallNotesController() override;

    // The feature.
    std::optional<Jar> jar() const override { return Jar::callNotes; }
    void attach(const FeatureEnvironment& environment) override;
    void detach() override;
    void setEnabled(bool enabled) override;
    void systemWillSleep() override;
    void systemDidWake() override;
    bool allowsPeek(const LiveActivity& activity) const override;
    EarLayout adjustEars(const EarLayout& layout) const override;

    // Calls.
    void handleSignal(const CallSignal& signal);
    void calendarEventsChanged(const QList<AgendaEvent>& events);
    void handleEvents(const QList<CallEvent>& events, const QDateTime& date);

    // The panel.
    void show(bool activate);
    void hide();
    void toggle();
    void updatePanel();
    void setMode(const CallNotesMode& mode);
    void escapePressed();

    // Notes.
    void newNote();
    void noteTextChanged(const QString& text);
    // Writes the open note unless its file was changed by another program meanwhile; then
    // the file's text is taken in (with the text typed here before it, when both changed).
    void saveNow();
    // Every call note goes, copies set aside included; the open note first, unsaved.
    void deleteAllNotes();

    // Commands.
    QList<PaletteItem> paletteItems() const;
    bool runCommand(const QString& id, const std::optional<QString>& argument);
    void capture(const QString& text);
    bool insertDictatedText(const QString& text);

    // State for the views and tests.
    CallNotesUIModel& ui() { return *ui_; }
    TeleprompterController& prompter() { return *prompter_; }
    CallNotesPanel* panel() const { return panel_.get(); }
    CallDetector& detector() { return *services_.detector; }
    CallNotesHotKey& hotKey() { return hotKey_; }
    const CallDetectionPolicy& policy() const { return policy_; }
    const CallNotesPreferences& prefs() const { return prefs_; }
    const std::optional<CallNote>& currentNote() const { return currentNote_; }
    bool isEnabled() const { return enabled_; }
    bool wantsVisible() const { return wantsVisible_; }
    bool isScreenLocked() const { return screenLocked_; }
    // The settings, geometry and calendar subscriptions held while switched on.
    std::size_t observerCount() const { return observers_.size() + liveCancellables_.size(); }
    // The target the bus holds while the panel has the keyboard.
    const std::shared_ptr<DictationTextTarget>& dictationTarget() const { return dictationTarget_; }

private:
    QDateTime now() const;
    FeatureBus* bus() const;
    CallDetectionPolicy::Configuration makeConfiguration() const;
    void enable();
    void disable();
    void settingsChanged();
    void apply(const CallSignal& signal, const QDateTime& date);
    void refreshProcessIDs(const QDateTime& date);
    void rescheduleDeadline();
    void deadlineFired();
    void cancelHide();
    void scheduleHide(const QDateTime& date);
    void hideFired();
    void openNote(const CallContext& call, const QDateTime& date);
    void ensureNote();
    void rekeyNote(const QString& oldKey, const CallContext& call, const QDateTime& date);
    void setCurrentNote(const CallNote& note);
    // The open note's file changed since it was read or saved here: takes the change in.
    bool takeOutsideChange();
    void watchNotesFolder();
    QString templateBody(const std::optional<CallContext>& call, const QDateTime& date) const;
    void refreshRecent();
    void publishVisibleTab();
    CallNotesPanelTabs& tabs();
    void makePanel();
    bool panelVisible() const;
    bool panelKey() const;
    void windowKeyChanged(bool key);
    void focusEditor();
    void applyTemplate(CallNoteTemplate::Kind kind);
    void revealFolder();
    void installActions();
    void registerExtension();
    // Runs the task on the next turn of the event loop while this controller lives.
    void nextTurn(std::function<void()> task);

    Services services_;
    std::unique_ptr<CallNotesPanelTabs> ownTabs_;
    std::optional<FeatureEnvironment> env_;
    bool enabled_ = false;
    CallNotesPreferences prefs_;
    CallDetectionPolicy policy_;
    std::unique_ptr<TeleprompterController> prompter_;
    std::unique_ptr<CallNotesUIModel> ui_;
    std::unique_ptr<CallNotesPanel> panel_;
    std::optional<CallNote> currentNote_;
    // The open note's text as its file held it when last read or written here.
    QString diskBody_;
    QFileSystemWatcher* notesFolderWatch_ = nullptr;
    bool wantsVisible_ = false;
    bool screenLocked_ = false;
    bool asleep_ = false;
    bool observing_ = false;
    CallNotesHotKey hotKey_;
    std::shared_ptr<DictationTextTarget> dictationTarget_;
    // Each wait checks its own generation when it comes due: a newer one cancels it.
    std::uint64_t deadlineGeneration_ = 0;
    std::uint64_t hideGeneration_ = 0;
    std::uint64_t saveGeneration_ = 0;
    bool hideScheduled_ = false;
    bool savePending_ = false;
    std::vector<QMetaObject::Connection> cancellables_;
    std::vector<QMetaObject::Connection> liveCancellables_;
    std::vector<QMetaObject::Connection> observers_;
};

}  // namespace orbly
