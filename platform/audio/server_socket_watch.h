#pragma once

#include <string>

namespace orbly::platform {

// Waits for a server's unix socket to appear at a path whose folders may not exist yet,
// without waking up meanwhile: one inotify watch on the deepest folder of the path that
// exists, moved down as folders appear and up as they go. The owner polls fd() in its own
// event loop and calls consume() when it is readable.
class ServerSocketWatch {
public:
    explicit ServerSocketWatch(std::string socketPath);
    ~ServerSocketWatch();
    ServerSocketWatch(const ServerSocketWatch&) = delete;
    ServerSocketWatch& operator=(const ServerSocketWatch&) = delete;

    // -1 when inotify is not available.
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    bool socketExists() const;
    // Takes the pending events and re-arms; true when the socket was created or replaced
    // since the last call (a fresh server is listening, or about to).
    bool consume();

    // The socket the sound-server client library connects to by default: the first unix
    // entry of $PULSE_SERVER when that is set, else "native" in $PULSE_RUNTIME_PATH or in
    // $XDG_RUNTIME_DIR/pulse. Empty when the server is not a local socket we can name.
    static std::string defaultPulseSocket();

private:
    // Watches the deepest existing folder; true when that is the socket's own folder.
    bool arm();

    std::string path_;
    std::string folder_;
    std::string name_;
    int fd_ = -1;
    int wd_ = -1;
    std::string watched_;
};

}  // namespace orbly::platform
