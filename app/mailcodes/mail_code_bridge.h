#pragma once

#include "kit/bridge/bridge_message.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orbly {

class BridgeListener;
namespace platform {
class PeerVerifier;
}

// The mail-code centre's view of the bridge socket: messages and closed connections come
// in on the main thread; replies are queued. The app's runs the bridge listener; tests
// deliver messages by hand.
class MailCodeBridge {
public:
    using MessageHandler = std::function<void(std::int32_t fd, const BridgeMessage& message)>;
    using CloseHandler = std::function<void(std::int32_t fd)>;

    virtual ~MailCodeBridge() = default;
    // Opens the socket; the error's text when it cannot.
    virtual std::expected<void, QString> start(MessageHandler onMessage, CloseHandler onClose) = 0;
    // Closes every connection and removes the socket file.
    virtual void stop() = 0;
    virtual void send(BridgeMessage message, std::int32_t fd) = 0;
    virtual void broadcast(BridgeMessage message) = 0;
};

// Makes the bridge for a socket path.
using MailCodeBridgeFactory = std::function<std::unique_ptr<MailCodeBridge>(const std::string& path)>;

// The bridge listener, its callbacks handed from its queue to the main thread.
class ListenerMailCodeBridge final : public MailCodeBridge {
public:
    ListenerMailCodeBridge(const std::string& path, std::shared_ptr<const platform::PeerVerifier> peers);
    ~ListenerMailCodeBridge() override;

    std::expected<void, QString> start(MessageHandler onMessage, CloseHandler onClose) override;
    void stop() override;
    void send(BridgeMessage message, std::int32_t fd) override;
    void broadcast(BridgeMessage message) override;

private:
    // Queued calls addressed to it are dropped once the bridge is gone.
    std::unique_ptr<QObject> context_;
    std::unique_ptr<BridgeListener> listener_;
};

// For tests: records what goes out; `deliver` and `close` act as the main-thread hops.
class FakeMailCodeBridge final : public MailCodeBridge {
public:
    struct Log {
        std::vector<std::pair<std::int32_t, BridgeMessage>> sent;
        std::vector<BridgeMessage> broadcasts;
        std::vector<std::string> startedPaths;
        int stops = 0;
    };

    FakeMailCodeBridge(std::string path, std::shared_ptr<Log> log, std::shared_ptr<FakeMailCodeBridge*> live)
        : path_(std::move(path)), log_(std::move(log)), live_(std::move(live)) {}
    ~FakeMailCodeBridge() override {
        if (live_ && *live_ == this) {
            *live_ = nullptr;
        }
    }

    std::expected<void, QString> start(MessageHandler onMessage, CloseHandler onClose) override {
        if (failStart) {
            return std::unexpected(QStringLiteral("The bridge socket path is too long."));
        }
        onMessage_ = std::move(onMessage);
        onClose_ = std::move(onClose);
        log_->startedPaths.push_back(path_);
        return {};
    }
    void stop() override { ++log_->stops; }
    void send(BridgeMessage message, std::int32_t fd) override { log_->sent.emplace_back(fd, std::move(message)); }
    void broadcast(BridgeMessage message) override { log_->broadcasts.push_back(std::move(message)); }

    void deliver(std::int32_t fd, const BridgeMessage& message) {
        if (onMessage_) {
            onMessage_(fd, message);
        }
    }
    void close(std::int32_t fd) {
        if (onClose_) {
            onClose_(fd);
        }
    }

    bool failStart = false;

private:
    std::string path_;
    std::shared_ptr<Log> log_;
    std::shared_ptr<FakeMailCodeBridge*> live_;
    MessageHandler onMessage_;
    CloseHandler onClose_;
};

}  // namespace orbly
