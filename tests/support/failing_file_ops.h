#pragma once

#include "kit/foundation/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

// File calls that fail the way a file of another user or a busy file system would: tests
// run as root, where permissions never fail.
namespace orbly::testing {

// `ops` whose open of `file` for reading fails with `errnum`, as for root's file after a
// run under sudo.
inline FileOps unreadable(const std::filesystem::path& file, int errnum = EACCES, FileOps ops = FileOps::system()) {
    ops.open = [file = file.string(), errnum, open = std::move(ops.open)](const char* path, int flags, mode_t mode) {
        if (file == path && (flags & O_ACCMODE) == O_RDONLY && (flags & O_DIRECTORY) == 0) {
            errno = errnum;
            return -1;
        }
        return open(path, flags, mode);
    };
    return ops;
}

// `ops` whose renames onto an aside copy ("….corrupt") fail with EBUSY, so a file
// cannot be set aside.
inline FileOps refusingAside(FileOps ops = FileOps::system()) {
    ops.rename = [rename = std::move(ops.rename)](const char* from, const char* to) {
        if (std::string_view(to).ends_with(".corrupt")) {
            errno = EBUSY;
            return -1;
        }
        return rename(from, to);
    };
    return ops;
}

}  // namespace orbly::testing
