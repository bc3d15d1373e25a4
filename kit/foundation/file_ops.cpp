/*
 * Describes failed file calls as text and supplies the table of real system calls. An error
 * carries either an errno or a message, and the message wins when both are set.
 */
#include "kit/foundation/file_ops.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbly {

std::string FileError::description() const {
    if (!message.empty()) {
        return path.empty() ? call + ": " + message : call + "(" + path + "): " + message;
    }
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not live in the buffer.
    const char* text = ::strerror_r(errnum, buffer, sizeof buffer);
    return call + "(" + path + "): " + text;
}

FileError FileError::fromException(const std::string& what) {
    // errnum stays 0, so isMissing is false for such an error.
    return FileError{"write", 0, {}, what.empty() ? std::string("unknown exception") : what};
}

bool FileError::isMissing() const {
    return errnum == ENOENT;
}

const FileOps& FileOps::system() {
    // Built once and shared. The lambdas fill the members by position, so their order must match
    // the struct; fsync and close have the same signature, and swapping them would still compile.
    static const FileOps ops{
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
        [](int fd, void* data, std::size_t size) { return ::read(fd, data, size); },
        [](int fd) { return ::fsync(fd); },
        [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
        [](int fd) { return ::close(fd); },
        [](const char* from, const char* to) { return ::rename(from, to); },
        [](const char* path) { return ::unlink(path); },
    };
    return ops;
}

}  // namespace orbly
