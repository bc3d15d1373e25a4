#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

// The failure of a file-system call, and the calls the file helpers make, gathered so
// tests can make any one of them fail (tests run as root, where permissions never do).
namespace orbly {

struct FileError {
    std::string call;  // the system call that failed: "open", "write", "rename", ...
    int errnum = 0;    // its errno
    std::string path;  // the path it was given
    // Set instead of errnum for a failure that was no system call's (a save that threw,
    // a save refused).
    std::string message = {};

    // "rename(/x/y): Permission denied"; with a message, "save(/x/y): <message>", or
    // "write: <message>" without a path.
    std::string description() const;
    // A save that threw instead of reporting a call's failure.
    static FileError fromException(const std::string& what);
    // The file (or a folder above it) does not exist.
    bool isMissing() const;

    bool operator==(const FileError&) const = default;
};

// Each member behaves as the system call of the same name: -1 (or a negative count)
// with errno set on failure.
struct FileOps {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    std::function<ssize_t(int fd, void* data, std::size_t size)> read;
    std::function<int(int fd)> fsync;
    std::function<int(int fd, mode_t mode)> fchmod;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* path)> unlink;

    // The real calls.
    static const FileOps& system();
};

}  // namespace orbly
