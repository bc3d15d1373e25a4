#pragma once

#include "app/shell/activity_companion.h"
#include "app/agents/agent_activity_service.h"
#include "app/agents/agent_overlay_view_model.h"
#include "kit/foundation/app_paths.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QQuickItem;

namespace orbly {

class CaptureShield;
class Clock;
class NotchPanel;
class NotchViewModel;
class SettingsStore;
namespace platform {
class Platform;
class PanelWindowSystem;
class ScreenReader;
class ScreenService;
class Workspace;
}  // namespace platform

// Hangs the agent overlay under the notch: the approval card, a peek or the working chip,
// whatever the agent activity service shows. It owns the service, switches it on while the
// agents' hooks are installed ("agentHooksActive"), lets it present requests only while
// the notch has a screen, announces new requests, places the panel under the notch of the
// right screen, fades it in, and hides it while the notch panel is open. Made by the
// live-activity centre with the notch's view model and started and stopped with it. Main
// thread only.
class AgentOverlayController final : public QObject, public ActivityCompanion {
    Q_OBJECT
public:
    static constexpr double margin = 8;

    struct Environment {
        SettingsStore* settings = nullptr;
        platform::ScreenService* screens = nullptr;
        platform::PanelWindowSystem* panels = nullptr;
        CaptureShield* shield = nullptr;
        // Optional: the active-desktop change and the announcements.
        platform::Workspace* workspace = nullptr;
        platform::ScreenReader* screenReader = nullptr;
        // Null: the panel shows no view (tests of the logic).
        QQmlEngine* engine = nullptr;
        // Where "Agent Hooks/installed.json" is read.
        PathEnvironment paths = PathEnvironment::system();
        AgentActivityService::Options service;
        // The notch panel's content item, or null; empty: the notch controller's.
        std::function<QQuickItem*()> anchorView;
    };

    AgentOverlayController(NotchViewModel& model, Environment environment, QObject* parent = nullptr);
    ~AgentOverlayController() override;

    void start() override;
    void stop() override;

    // The view's callbacks.
    void answer(std::uint64_t id, AgentDecision decision);
    void dismiss();

    AgentActivityService& service() { return service_; }
    AgentOverlayViewModel& viewModel() { return viewModel_; }
    // Null until the first showing.
    NotchPanel* panel() const { return panel_.get(); }
    QQuickItem* view() const { return view_; }
    const std::optional<AgentDisplay>& lastShown() const { return lastShown_; }
    // How often the panel faded in (tests).
    int fadeCount() const { return fadeCount_; }
    // Runs the update now (tests; the app queues it).
    void update();

private Q_SLOTS:
    void scheduleUpdate();
    // The panel is cut to the surface the view shows (without a compositing manager).
    void followSurface();

private:
    void defaultsChanged();
    bool canPresent() const;
    void announce(const PendingApproval& approval);
    void hide();
    NotchPanel& makePanel();
    static bool sameContent(const AgentDisplay& shown, const std::optional<AgentDisplay>& last);

    NotchViewModel& model_;
    Environment env_;
    AgentActivityService service_;
    AgentOverlayViewModel viewModel_;
    std::unique_ptr<NotchPanel> panel_;
    QQuickItem* view_ = nullptr;
    std::vector<QMetaObject::Connection> cancellables_;
    std::optional<AgentDisplay> lastShown_;
    bool updateQueued_ = false;
    bool started_ = false;
    int fadeCount_ = 0;
};

// The overlay on the platform's services, for the live-activity centre's agents slot.
std::unique_ptr<ActivityCompanion> makeAgentOverlay(platform::Platform& platform, NotchViewModel& model,
                                                    CaptureShield& shield, QQmlEngine* engine);

}  // namespace orbly
