#pragma once

#include "app/shell/double_control_monitor.h"
#include "app/shell/notch_host.h"
#include "app/shell/notch_overlay.h"
#include "kit/notch/command_palette.h"
#include "kit/notch/notch_command.h"
#include "kit/notch/notch_message.h"
#include "kit/notch/notch_presentation.h"
#include "kit/notch/notch_tab.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QQuickWindow;
class QWindow;

namespace orbly {

class Clock;
class NotchViewModel;
class PaletteController;
class PaletteExtensions;
class PanelKeyboard;
class SettingsStore;
class ShortcutRunner;
namespace platform {
class KeyEventTap;
}

// Where every command for the notch ends: orbly:// URLs, the command palette, the
// Shortcuts actions, the keyboard, feature code. Commands that arrive before the
// controller attached wait for it. Also shows the short messages in the notch (keeping
// one back while the panel is open), owns the double-Control monitor and the panel
// keyboard. Main thread only; the app makes one.
class NotchActions : public QObject {
    Q_OBJECT
public:
    // The services of other areas that commands use; an absent one makes them beep.
    struct Collaborators {
        PaletteController* palette = nullptr;
        PaletteExtensions* extensions = nullptr;
        ShortcutRunner* shortcuts = nullptr;
        // Opens the settings window.
        std::function<void()> showSettings;
        // Opens it and leaves the panel as it is (the panel header's button).
        std::function<void()> showSettingsWindow;
        // Offered each key press of the open panel that has the keyboard before the panel's
        // own keys: an area's focused key view takes it (true) or lets it travel on.
        std::function<bool(QQuickWindow& panel, const QKeyEvent& event)> offerKeyPress;
        // Another window of the app took the keyboard from the open panel: true while that
        // window holds the panel open (the shelf's preview), which then stays open.
        std::function<bool(QWindow& window)> keepsPanelOpen;
    };
    // Runs the task after the delay in seconds, on the main thread.
    using Scheduler = std::function<void(double seconds, std::function<void()> task)>;

    // How long a message refused while the panel was open still waits after its own
    // seconds, and how long after the collapse it shows.
    static constexpr double pendingMessageGrace = 20;
    static constexpr double pendingMessageDelay = 0.35;
    static constexpr double searchFocusDelay = 0.15;

    // `beep` is the desktop's bell; the clock times waiting messages (the system clock
    // when null); without a key tap double-Control never fires.
    explicit NotchActions(std::function<void()> beep, const Clock* clock = nullptr,
                          platform::KeyEventTap* keyTap = nullptr, QObject* parent = nullptr);
    ~NotchActions() override;

    // The controller's attach step: the model and the host (held weakly), a new panel
    // keyboard, and the reactions to the model's presentation and peek.
    void attach(NotchViewModel* model, NotchHost* host, QObject* hostObject);
    // Double-Control follows the Bool setting "orbly.doubleControlOpens", now and on
    // every change.
    void followDoubleControlSetting(SettingsStore& settings);
    // Resumes the callers waiting for the controller after the current event, in the
    // order they came.
    void resumeWaiters();

    bool isReady() const;
    // Runs `task` now when ready, else once the controller attaches.
    void whenReady(std::function<void()> task);

    // Executes one command; true when it was handled. Before the controller attached,
    // false without a sound; a command that cannot be carried out beeps.
    bool perform(const NotchCommand& command);
    // Shows the message now, keeps it for after the panel closes, or drops it.
    void showMessage(const NotchMessage& message);
    // Starts a countdown; false (after the bell) when the Timers jar is off or no timer
    // service exists, false without one when the service refused.
    bool startTimer(const std::optional<QString>& label, double seconds);
    // Parses each URL in order: a bad one beeps at once, a good one is performed (after
    // the current event) once the actions are ready. Returns without waiting for them.
    void handleURLs(const QStringList& urls);
    // What the command palette lists besides its fixed commands.
    PaletteContext paletteContent() const;

    NotchViewModel* model() const;
    NotchHost* host() const { return host_.get(); }
    NotchOverlay& overlay() { return overlay_; }
    PanelKeyboard* keyboard() const { return keyboard_.get(); }
    DoubleControlMonitor& doubleControl() { return doubleControl_; }
    const Collaborators& collaborators() const { return collaborators_; }
    void setCollaborators(Collaborators collaborators) { collaborators_ = std::move(collaborators); }
    const Scheduler& scheduler() const { return scheduler_; }
    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }
    void beep() const;
    // The clock's uptime in seconds.
    double uptime() const;

    // The message waiting for the panel to close and until when (clock uptime).
    struct PendingMessage {
        NotchMessage message;
        double expires = 0;
    };
    const std::optional<PendingMessage>& pendingMessage() const { return pendingMessage_; }

    // The symbol of a tab in the palette.
    static QString symbol(NotchTab tab);

private:
    void presentationChanged();
    void peekChanged();
    void toggle();
    bool openTab(NotchTab tab);
    bool searchClipboard(const QString& text);
    bool newNote(const std::optional<QString>& text);
    bool clearShelf();
    bool runExtension(const QString& id, const std::optional<QString>& argument);
    bool openPalette();

    std::function<void()> beep_;
    const Clock* clock_;
    QPointer<NotchViewModel> model_;
    NotchHostRef host_;
    NotchOverlay overlay_;
    Collaborators collaborators_;
    Scheduler scheduler_;
    std::vector<std::function<void()>> waiters_;
    std::optional<PendingMessage> pendingMessage_;
    std::vector<QMetaObject::Connection> cancellables_;
    std::unique_ptr<PanelKeyboard> keyboard_;
    DoubleControlMonitor doubleControl_;
    std::optional<NotchPresentation> lastPresentation_;
};

}  // namespace orbly
