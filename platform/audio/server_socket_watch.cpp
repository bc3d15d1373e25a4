/*
 * Tracks the appearance of a socket with a single inotify watch. The constructor splits the path
 * into folder and name and arms the watch on the socket's folder or, while that is missing, on its
 * nearest existing ancestor. consume drains the events, moves the watch when the folder chain
 * changes, and reports when the socket's name turns up.
 */
#include "platform/audio/server_socket_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace orbly::platform {
namespace {

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/run/user" gives "/run", and "/run" gives "/", so repeated calls climb to the root and stay
    // there.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The path component right below `folder` on the way to `path` ("" when none).
std::string nextComponent(const std::string& folder, const std::string& path) {
    // The path must lie strictly below the folder. With "/run" and "/run/user/1000/pulse" the rest
    // is "user/1000/pulse" and the result "user".
    std::string rest = path.substr(folder == "/" ? 1 : folder.size() + 1);
    return rest.substr(0, rest.find('/'));
}

// Events after which the watched folder can no longer be relied on at its path.
constexpr std::uint32_t kGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

}  // namespace

ServerSocketWatch::ServerSocketWatch(std::string socketPath) : path_(std::move(socketPath)) {
    folder_ = parentOf(path_);
    name_ = path_.substr(path_.find_last_of('/') + 1);
    // A relative path or one ending in a slash leaves fd_ at -1, and consume then returns false.
    if (path_.empty() || path_.front() != '/' || name_.empty()) {
        return;
    }
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) {
        arm();
    }
}

ServerSocketWatch::~ServerSocketWatch() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool ServerSocketWatch::socketExists() const {
    struct stat info {};
    return !path_.empty() && ::stat(path_.c_str(), &info) == 0;
}

bool ServerSocketWatch::arm() {
    if (wd_ >= 0) {
        ::inotify_rm_watch(fd_, wd_);
        wd_ = -1;
    }
    std::string folder = folder_;
    while (true) {
        const bool own = folder == folder_;
        const std::uint32_t mask = IN_ONLYDIR | IN_DELETE_SELF | IN_MOVE_SELF | IN_CREATE | IN_MOVED_TO |
                                   (own ? IN_ATTRIB : 0u);
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), mask);
        if (wd < 0) {
            // Only a missing or non-folder component makes the search climb; any other error, or
            // failure at the root, leaves nothing watched.
            if (folder == "/" || (errno != ENOENT && errno != ENOTDIR)) {
                watched_.clear();
                return false;
            }
            folder = parentOf(folder);
            continue;
        }
        wd_ = wd;
        watched_ = folder;
        // A folder further down may have come between the failed try and this watch.
        if (!own && isFolder(folder + (folder == "/" ? "" : "/") + nextComponent(folder, folder_))) {
            ::inotify_rm_watch(fd_, wd_);
            wd_ = -1;
            // Start again from the socket's folder, since several levels may have been created at
            // once.
            folder = folder_;
            continue;
        }
        return own;
    }
}

bool ServerSocketWatch::consume() {
    if (fd_ < 0) {
        return false;
    }
    bool appeared = false;
    bool rearm = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    while (true) {
        // The descriptor is non-blocking, so the loop ends once the queue is empty.
        const ssize_t length = ::read(fd_, buffer.data(), buffer.size());
        if (length <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            // Records vary in length: the name, with its padding, follows the fixed header.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Events still queued for a watch that was since replaced carry its old descriptor and
            // are skipped.
            if (event->wd != wd_) {
                continue;
            }
            const std::string name = event->len > 0 ? std::string(event->name) : std::string();
            if (event->mask & kGone) {
                rearm = true;
            } else if (watched_ == folder_) {
                // In the socket's own folder only its name counts; higher up, only the next folder
                // on the way down does.
                appeared = appeared || name == name_;
            } else if (name == nextComponent(watched_, folder_)) {
                rearm = true;
            }
        }
    }
    if (rearm) {
        // Read before arm, which overwrites watched_.
        const bool wasOwn = watched_ == folder_;
        // Arriving in the socket's folder: a socket already there was made before the
        // watch could see it.
        if (arm() && !wasOwn && socketExists()) {
            appeared = true;
        }
    }
    return appeared;
}

std::string ServerSocketWatch::defaultPulseSocket() {
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server) {
        std::istringstream entries(server);
        std::string entry;
        // For example, "tcp:host {abc}unix:/run/pulse/native" skips the first entry and yields
        // "/run/pulse/native".
        while (entries >> entry) {
            // "{machine-id}" restricts an entry to one machine; the path follows it.
            if (!entry.empty() && entry.front() == '{') {
                const auto close = entry.find('}');
                entry = close == std::string::npos ? std::string() : entry.substr(close + 1);
            }
            if (entry.rfind("unix:", 0) == 0) {
                entry = entry.substr(5);
            }
            if (!entry.empty() && entry.front() == '/') {
                return entry;
            }
        }
        // A set PULSE_SERVER without a local path ends the search; the runtime folders are not
        // tried.
        return {};
    }
    if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime && *runtime) {
        return std::string(runtime) + "/native";
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        return std::string(runtime) + "/pulse/native";
    }
    return {};
}

}  // namespace orbly::platform
