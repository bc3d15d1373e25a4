#pragma once

#include "kit/activities/custom_activity_command.h"
#include "kit/agents/local_socket.h"
#include "kit/foundation/clock.h"

#include <QString>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace orbly {

class SerialQueue;

// The activity socket: accepts processes of this user only, reads one request line per
// connection, parses it and hands the command to the handler with a reply function, then
// writes the one reply line and closes. A connection that sends nothing usable is closed
// without a reply after three seconds. All socket work runs on a serial queue of its own.
class ActivitySocketListener {
public:
    static constexpr qsizetype lineLimit = 4096;
    static constexpr std::size_t readChunk = 1024;
    static constexpr int listenBacklog = 8;
    // From accept to reply, on the queue's clock.
    static constexpr double deadline = 3.0;

    struct SocketError {
        LocalSocketError error;

        // "Couldn't open the activity socket (bind: Address already in use)." or "The
        // socket path is too long for this system."
        QString description() const;

        bool operator==(const SocketError&) const = default;
    };

    // Takes the reply text without its newline; call it once, from any thread.
    using Reply = std::function<void(const QString& text)>;
    // Called on the listener's queue; must not block it.
    using Handler = std::function<void(const CustomActivityCommand& command, Reply reply)>;

    // Not open yet; the queue runs on `clock` (the system clock when null).
    explicit ActivitySocketListener(std::string path, std::shared_ptr<const Clock> clock = nullptr);
    // Closes when open.
    ~ActivitySocketListener();
    ActivitySocketListener(const ActivitySocketListener&) = delete;
    ActivitySocketListener& operator=(const ActivitySocketListener&) = delete;

    // Set before open; until then every request is answered "error: not ready".
    void setHandler(Handler handler);

    // Creates, binds and listens (the socket file 0600), and starts accepting.
    std::expected<void, SocketError> open();
    // Stops accepting, drops every connection without reply and removes the socket file.
    // A listener is not opened again.
    void close();

    const std::string& path() const { return path_; }
    // For tests: the queue all socket work runs on, and the connections open on it.
    const std::shared_ptr<SerialQueue>& queue() const { return queue_; }
    std::size_t openConnections() const;

private:
    struct State;

    const std::string path_;
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<State> state_;
};

}  // namespace orbly
