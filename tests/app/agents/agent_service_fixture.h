#pragma once

#include "kit/agents/agent_event.h"
#include "kit/agents/agent_wire.h"
#include "tests/support/raw_socket_client.h"

#include <QTest>

#include <memory>
#include <optional>
#include <string>

namespace orbly::testing {

// An orbly-hook stand-in on the real agent socket: sends one request line and reads what
// the app gives back, pumping the main thread's events while it waits (the service
// handles requests there).
class HookClient {
public:
    HookClient(const std::string& path, const AgentEvent& event, bool wantsReply)
        : raw_(std::make_unique<RawClient>(path)) {
        raw_->write(AgentWireMessage::encode(AgentWireMessage(event, wantsReply)) + "\n");
    }
    explicit HookClient(const std::string& path, const std::string& line) : raw_(std::make_unique<RawClient>(path)) {
        raw_->write(line + "\n");
    }

    bool connected() const { return raw_->connected(); }
    // What the app sent before closing ("" when it closed without a reply); nothing when
    // it neither replied nor closed within a generous time.
    std::optional<std::string> outcome() {
        if (!QTest::qWaitFor([this] { return raw_->hasInput(); }, 20000)) {
            return std::nullopt;
        }
        return raw_->readToEnd();
    }
    // Whether the app still holds the connection open without a reply, after the events
    // already queued have run.
    bool stillWaiting() {
        QCoreApplication::processEvents();
        return !raw_->hasInput();
    }
    // The hook gives up.
    void hangUp() { raw_->closeNow(); }

private:
    std::unique_ptr<RawClient> raw_;
};

inline AgentEvent agentEvent(AgentEventKind kind, std::string session = "s1", std::string project = "shop",
                             std::optional<std::string> tool = std::nullopt,
                             std::optional<std::string> preview = std::nullopt) {
    AgentEvent event;
    event.agent = CodingAgent::claude;
    event.kind = kind;
    event.sessionID = std::move(session);
    event.project = std::move(project);
    event.tool = std::move(tool);
    event.preview = std::move(preview);
    return event;
}

inline AgentEvent permission(std::string session = "s1", std::string tool = "Bash", std::string preview = "ls -la",
                             std::string project = "shop") {
    return agentEvent(AgentEventKind::permissionRequest, std::move(session), std::move(project), std::move(tool),
                      std::move(preview));
}

inline const std::string kAllowLine = "{\"decision\":\"allow\"}\n";
inline const std::string kDenyLine = "{\"decision\":\"deny\"}\n";
inline const std::string kAskLine = "{\"decision\":\"ask\"}\n";

}  // namespace orbly::testing
