/*
 * Adapts the bridge listener to an owner living on a Qt thread: callbacks arriving on the
 * listener's queue are posted to a context object and run in the event loop of the thread that
 * created it. Outgoing messages go straight to the listener, which queues them itself.
 */
#include "app/mailcodes/mail_code_bridge.h"

#include "app/mailcodes/bridge_listener.h"

namespace orbly {

ListenerMailCodeBridge::ListenerMailCodeBridge(const std::string& path,
                                               std::shared_ptr<const platform::PeerVerifier> peers)
    : context_(std::make_unique<QObject>()) {
    // Clock and retry pause stay unset, so the listener uses its defaults.
    BridgeListener::Options options;
    options.peerVerifier = std::move(peers);
    listener_ = std::make_unique<BridgeListener>(path, std::move(options));
}

ListenerMailCodeBridge::~ListenerMailCodeBridge() {
    // The listener goes first: no callback can then reach the context.
    listener_.reset();
}

std::expected<void, QString> ListenerMailCodeBridge::start(MessageHandler onMessage, CloseHandler onClose) {
    const QPointer<QObject> context(context_.get());
    // Both handlers are in place before the socket opens, so no early message is missed.
    listener_->setOnMessage([context, onMessage = std::move(onMessage)](std::int32_t fd, const BridgeMessage& message) {
        if (!context) {
            return;
        }
        // The message is copied into the posted call, since the reference is only good during the
        // callback.
        QMetaObject::invokeMethod(
            context.data(), [onMessage, fd, message] { onMessage(fd, message); }, Qt::QueuedConnection);
    });
    listener_->setOnClose([context, onClose = std::move(onClose)](std::int32_t fd) {
        if (!context) {
            return;
        }
        QMetaObject::invokeMethod(context.data(), [onClose, fd] { onClose(fd); }, Qt::QueuedConnection);
    });
    auto started = listener_->start();
    if (!started) {
        return std::unexpected(started.error().description());
    }
    return {};
}

void ListenerMailCodeBridge::stop() {
    // Closings are posted during this call, but onClose runs later, from the event loop.
    listener_->stop();
}

void ListenerMailCodeBridge::send(BridgeMessage message, std::int32_t fd) {
    listener_->send(std::move(message), fd);
}

void ListenerMailCodeBridge::broadcast(BridgeMessage message) {
    listener_->broadcast(std::move(message));
}

}  // namespace orbly
