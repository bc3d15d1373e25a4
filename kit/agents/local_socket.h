#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

// The agent socket's framing, shared by the app's server and orbly-hook's client: one
// connection per message, one request line, at most one reply line, each ended by LF.
namespace orbly {

struct LocalSocketError {
    enum class Kind {
        // A system call of the server's start-up failed.
        system,
        // The socket path is longer than the address allows.
        pathTooLong,
        // The path is empty or holds a NUL byte, which would name another socket.
        invalidPath,
        // The socket's folder could not be made.
        folder,
    };

    Kind kind = Kind::system;
    // system and folder: the failing call ("socket", "bind", "listen", "mkdir", …).
    std::string call;
    int errnum = 0;
    // folder: the path the call was given.
    std::string path;

    static LocalSocketError system(std::string call, int errnum) { return {Kind::system, std::move(call), errnum, {}}; }
    static LocalSocketError pathTooLong() { return {Kind::pathTooLong, {}, 0, {}}; }
    static LocalSocketError invalidPath() { return {Kind::invalidPath, {}, 0, {}}; }

    // "bind: Address already in use", "socket path is longer than 103 bytes", …
    std::string description() const;

    bool operator==(const LocalSocketError&) const = default;
};

struct LocalSocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

class LocalSocketPath {
public:
    LocalSocketPath() = delete;

    static constexpr std::string_view fileName = "orbly.sock";
    // The address's path field holds 103 bytes and a NUL on every system we meet.
    static constexpr std::size_t maxPathBytes = 103;

    // The Unix-domain address for a path; refuses paths over 103 bytes, empty paths and
    // paths with NUL bytes (which would name an abstract or a truncated socket).
    static std::expected<LocalSocketAddress, LocalSocketError> makeAddress(std::string_view path);
};

// The one-shot client orbly-hook uses. Blocking, on the caller's thread.
class LocalSocketClient {
public:
    LocalSocketClient() = delete;

    static constexpr std::size_t readChunk = 4096;
    static constexpr std::size_t lineCap = 65536;
    // How long one stalled write may wait for room, in milliseconds.
    static constexpr int stalledWriteWaitMs = 1000;
    // The longest single wait for reply data; longer timeouts wait in several pieces.
    static constexpr double longestWait = 3600.0;

    // Connects to `path`, writes `line` and one LF. Without a timeout returns nothing as
    // soon as everything is written. With one, waits up to that many seconds for a reply
    // line and returns the bytes before its LF. Every failure (no server, a listener of
    // another user, refused, broken, over-long or late reply) gives nothing; no signal is ever raised, nothing is thrown
    // or logged, and the socket is closed before returning.
    static std::optional<std::string> send(std::string_view line, const std::string& path,
                                           std::optional<double> timeout);
};

// Shared by the client and the server: writes all of `bytes` to a connected socket without
// raising SIGPIPE. EINTR retries; a full socket waits up to stalledWriteWaitMs for room per
// stall. False when the peer is gone, the wait ran out or another error came.
bool sendAllOnSocket(int fd, std::string_view bytes);

}  // namespace orbly
