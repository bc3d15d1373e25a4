#pragma once

#include "kit/agents/local_socket.h"
#include "kit/bridge/bridge_message.h"
#include "kit/foundation/clock.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace orbly {

class SerialQueue;

namespace platform {
class PeerVerifier;
}

// The app's end of the bridge socket over which the mail app hands over codes and sign-in
// links. Only peers of this user that the peer check admits get in, at most four at a
// time; each connection must begin with the mail app's hello within three seconds; every
// message of a greeted connection goes to onMessage, and the owner's messages go back as
// frames. Buffers that may hold a code are overwritten with zeros on every path. All socket
// work and every callback run on the listener's own serial queue.
//
// Connections are known by their descriptor, as the owner sees them.
class BridgeListener {
public:
    static constexpr int listenBacklog = 4;
    static constexpr std::size_t maxConnections = 4;
    static constexpr qsizetype readChunk = 2048;
    // From admission to the hello, on the queue's clock.
    static constexpr double greetingDeadline = 3.0;
    // A full socket is tried again after writeRetryDelay, at most writeRetries times per
    // frame; progress does not reset the count.
    static constexpr int writeRetries = 50;
    static constexpr double writeRetryDelay = 0.002;
    // The hello's `app` that admits a connection (exact, case-sensitive).
    static constexpr char requiredApp[] = "parcelle";

    struct ListenerError {
        LocalSocketError error;

        // "Couldn't open the Parcelle bridge (bind: Address already in use)." or "The
        // bridge socket path is too long."
        QString description() const;

        bool operator==(const ListenerError&) const = default;
    };

    // On the queue; a receiver that does real work hops to its own thread. Must not call
    // stop.
    using MessageHandler = std::function<void(std::int32_t fd, const BridgeMessage& message)>;
    using CloseHandler = std::function<void(std::int32_t fd)>;
    // Waits the given seconds on the queue before a write is tried again.
    using RetryPause = std::function<void(double seconds)>;

    struct Options {
        // Asked for every peer before a byte is read; none refuses every peer.
        std::shared_ptr<const platform::PeerVerifier> peerVerifier;
        // The queue's clock (the greeting deadline); none is the system clock.
        std::shared_ptr<const Clock> clock;
        // None waits on the clock.
        RetryPause retryPause;
    };

    // A stopped listener with no-op callbacks and its own queue.
    BridgeListener(std::string path, Options options);
    // Closes everything without callbacks and removes the socket file.
    ~BridgeListener();
    BridgeListener(const BridgeListener&) = delete;
    BridgeListener& operator=(const BridgeListener&) = delete;

    // Set before start.
    void setOnMessage(MessageHandler handler);
    void setOnClose(CloseHandler handler);

    // Makes the private folder, replaces a stale socket of this user, binds a socket that is
    // 0600 from birth, listens and begins accepting. Nothing on disk is touched for a path
    // over 103 bytes. Not on the queue. A listener is started once; a started one ignores it.
    std::expected<void, ListenerError> start();
    // Closes the listening socket and every connection, reporting each through onClose,
    // greeted or not, then removes the socket file. Not on the queue.
    void stop();

    // Queued: one frame to that connection if it has greeted, else dropped silently. A
    // failed write closes the connection and reports it. Any thread.
    void send(BridgeMessage message, std::int32_t fd);
    // Queued: one frame to every greeted connection. Any thread.
    void broadcast(BridgeMessage message);

    const std::string& path() const { return path_; }
    // For tests: the queue everything runs on, and the connections admitted.
    const std::shared_ptr<SerialQueue>& queue() const { return queue_; }
    std::size_t connectionCount() const;

private:
    struct State;

    const std::string path_;
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<State> state_;
};

}  // namespace orbly
