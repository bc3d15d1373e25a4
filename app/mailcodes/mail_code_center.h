#pragma once

#include "app/shell/activity_companion.h"
#include "app/mailcodes/mail_code_bridge.h"
#include "app/mailcodes/mail_code_timers.h"
#include "app/mailcodes/mail_code_ui_model.h"
#include "kit/bridge/code_clipboard_clear.h"
#include "kit/bridge/mail_code_preferences.h"
#include "kit/foundation/app_paths.h"
#include "kit/timers/timer_board.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QQuickItem;

namespace orbly {

class CaptureShield;
class ClipboardPaster;
class Clock;
class NotchPanel;
class NotchViewModel;
class SettingsStore;
namespace platform {
class ClockChanges;
class InstalledApps;
class KeyPoster;
class PanelWindowSystem;
class PeerVerifier;
class Platform;
class ScreenReader;
class ScreenService;
class SystemClipboard;
class SystemEvents;
class Workspace;
}  // namespace platform

// Verification codes and sign-in links from the mail app, as cards under the notch. It
// keeps the bridge open while codes are enabled, answers each hello with the pairing
// state, asks once per run whether the mail app may send codes, puts codes on the board
// while paired and unlocked, lets the user copy (and later clear), paste, open or dismiss
// them, expires them and tells the mail app what happened to each. Made by the
// live-activity centre with the notch's view model and started and stopped with it. Main
// thread only; nothing it logs carries a code or a sender.
class MailCodeCenter final : public QObject, public ActivityCompanion {
    Q_OBJECT
public:
    static constexpr double margin = 8;
    static constexpr double retireDelay = 1.2;
    static constexpr double pageOpenSeconds = 20;
    static constexpr double hoverOpenSeconds = 3600;
    static constexpr double leaveOpenSeconds = 4;
    static constexpr double tickSeconds = 1.0;
    static constexpr double deadlineSlack = 0.1;
    static constexpr double clearSlack = 0.5;

    struct Environment {
        SettingsStore* settings = nullptr;
        // Wall time and the boot time (the clock that counts sleep); null: the system's.
        std::shared_ptr<const Clock> clock;
        // Null: main-thread QTimers.
        MailCodeTimers* timers = nullptr;
        // Empty: the bridge listener with `peers`.
        MailCodeBridgeFactory bridges;
        std::shared_ptr<const platform::PeerVerifier> peers;
        // Where the socket goes; empty: the foundation's bridge socket path.
        std::optional<std::filesystem::path> socketPath;
        PathEnvironment paths = PathEnvironment::system();
        // Optional observers and services.
        platform::SystemEvents* systemEvents = nullptr;
        platform::ClockChanges* clockChanges = nullptr;
        platform::SystemClipboard* clipboard = nullptr;
        platform::ScreenReader* screenReader = nullptr;
        // The paster is built from these when both are given.
        platform::Workspace* workspace = nullptr;
        platform::KeyPoster* keys = nullptr;
        // Tells the paster which programs are terminals.
        platform::InstalledApps* apps = nullptr;
        std::int32_t ownPid = 0;
        std::function<void(int milliseconds, std::function<void()> call)> pasteSchedule;
        // The panel.
        platform::ScreenService* screens = nullptr;
        platform::PanelWindowSystem* panels = nullptr;
        CaptureShield* shield = nullptr;
        // Null: the panel shows no view (tests of the logic).
        QQmlEngine* engine = nullptr;
    };

    struct PendingClear {
        CodeClipboardClear plan;
        MailCodeTimers::Id work = 0;
    };

    MailCodeCenter(NotchViewModel& model, Environment environment, QObject* parent = nullptr);
    ~MailCodeCenter() override;

    void start() override;
    void stop() override;
    void applySettings() override { applyPreferences(); }

    void applyPreferences();
    void openBridge();
    void closeBridge();
    void clearAll();
    void handle(std::int32_t connection, const BridgeMessage& message);
    void answerPairing(bool allowed);
    void connectionClosed(std::int32_t connection);
    void setScreenLocked(bool locked);
    void clockJump();
    void rebaseClock();

    void copyCode(const QString& id, bool paste);
    void retireCopied(const QString& id);
    void scheduleClipboardClear(std::int64_t changeCount, std::optional<std::int64_t> clearAfter);
    void clearClipboardIfUnchanged(std::int64_t changeCount, double clearAt);
    void finish(const QString& id, BridgeEvent event);
    void page(std::int64_t step);
    void hover(bool hovered);
    void scheduleTimers();
    void refreshPanel();

    MailCodeUIModel& ui() { return ui_; }
    const MailCodePreferences& prefs() const { return prefs_; }
    bool bridgeOpen() const { return bridge_ != nullptr; }
    bool screenLocked() const { return screenLocked_; }
    bool askedThisSession() const { return askedThisSession_; }
    const QSet<std::int32_t>& pendingConnections() const { return pendingConnections_; }
    const std::map<QString, std::int32_t>& owners() const { return owners_; }
    const std::optional<PendingClear>& clipboardClear() const { return clipboardClear_; }
    const WallClockDrift& drift() const { return drift_; }
    std::optional<MailCodeTimers::Id> ticker() const { return ticker_; }
    std::optional<MailCodeTimers::Id> deadline() const { return deadline_; }
    ClipboardPaster* paster() const { return paster_.get(); }
    // Null until the first showing.
    NotchPanel* panel() const { return panel_.get(); }
    QQuickItem* view() const { return view_; }
    // How often the panel faded in (tests).
    int fadeCount() const { return fadeCount_; }

private Q_SLOTS:
    // Without a compositing manager the panel is cut to what the view draws.
    void followSurface();

private:
    void arrive(std::int32_t connection, MailCodeCard::Content content);
    void sendEvent(const QString& id, BridgeEvent event);
    void scheduleRefresh();
    void stopTimers();
    NotchPanel& makePanel();
    double now() const;
    // Seconds of a clock that keeps counting while the machine sleeps.
    double monotonic() const;

    NotchViewModel& model_;
    Environment env_;
    std::unique_ptr<MailCodeTimers> ownTimers_;
    MailCodeTimers* timers_ = nullptr;
    MailCodeUIModel ui_;
    std::unique_ptr<MailCodeBridge> bridge_;
    MailCodePreferences prefs_;
    bool screenLocked_ = false;
    std::map<QString, std::int32_t> owners_;
    QSet<std::int32_t> pendingConnections_;
    bool askedThisSession_ = false;
    std::optional<MailCodeTimers::Id> ticker_;
    std::optional<MailCodeTimers::Id> deadline_;
    std::optional<PendingClear> clipboardClear_;
    std::map<QString, MailCodeTimers::Id> retires_;
    WallClockDrift drift_{0, 0};
    std::unique_ptr<ClipboardPaster> paster_;
    std::unique_ptr<NotchPanel> panel_;
    QQuickItem* view_ = nullptr;
    std::vector<QMetaObject::Connection> cancellables_;
    std::vector<QMetaObject::Connection> observers_;
    QMetaObject::Connection wakeObserver_;
    bool refreshQueued_ = false;
    bool started_ = false;
    int fadeCount_ = 0;
};

// The centre on the platform's services, for the live-activity centre's mail-code slot.
std::unique_ptr<ActivityCompanion> makeMailCodeCenter(platform::Platform& platform, NotchViewModel& model,
                                                      CaptureShield& shield, QQmlEngine* engine);

}  // namespace orbly
