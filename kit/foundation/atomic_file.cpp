#include "kit/foundation/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbly {

namespace fs = std::filesystem;

namespace {

std::unexpected<FileError> failure(const char* call, const fs::path& path, int errnum = errno) {
    return std::unexpected(FileError{call, errnum, path.string()});
}

fs::path folderOf(const fs::path& path) {
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Hidden, and distinct across processes, threads and calls; O_EXCL catches the rest.
std::string temporaryName(const std::string& target) {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        bits = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(::getpid()) << 32);
    }
    bits ^= counter.fetch_add(1) * 0x9e3779b97f4a7c15ULL;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = "." + target + ".";
    for (int i = 0; i < 12; ++i) {
        name += kHex[bits & 0xf];
        bits >>= 4;
    }
    return name + ".tmp";
}

// Makes a rename or removal in `folder` durable. Filesystems that cannot sync a
// folder say EINVAL; there is nothing more to do on them.
std::expected<void, FileError> syncFolder(const fs::path& folder, const FileOps& ops) {
    const int fd = ops.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        return failure("open", folder);
    }
    if (ops.fsync(fd) != 0 && errno != EINVAL) {
        const int errnum = errno;
        ops.close(fd);
        return failure("fsync", folder, errnum);
    }
    ops.close(fd);
    return {};
}

std::expected<void, FileError> writeAll(int fd, std::string_view bytes, const fs::path& path,
                                        const FileOps& ops) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ops.write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failure("write", path);
        }
        if (n == 0) {
            return failure("write", path, EIO);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace

std::expected<void, FileError> writeFileAtomically(const fs::path& path, std::string_view bytes,
                                                   mode_t mode, const FileOps& ops) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return failure("open", path, EINVAL);
    }
    const fs::path folder = folderOf(path);

    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder / temporaryName(name);
        fd = ops.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && errno != EEXIST) {
            return failure("open", temporary);
        }
    }
    if (fd < 0) {
        return failure("open", temporary, EEXIST);
    }

    auto abandon = [&](FileError error) -> std::expected<void, FileError> {
        if (fd >= 0) {
            ops.close(fd);
        }
        ops.unlink(temporary.c_str());
        return std::unexpected(std::move(error));
    };

    // open() applied the umask; the file gets exactly `mode` before any byte is in it.
    if (ops.fchmod(fd, mode) != 0) {
        return abandon(FileError{"fchmod", errno, temporary.string()});
    }
    if (auto written = writeAll(fd, bytes, temporary, ops); !written) {
        return abandon(written.error());
    }
    if (ops.fsync(fd) != 0) {
        return abandon(FileError{"fsync", errno, temporary.string()});
    }
    const int closed = ops.close(fd);
    fd = -1;
    if (closed != 0) {
        return abandon(FileError{"close", errno, temporary.string()});
    }
    if (ops.rename(temporary.c_str(), path.c_str()) != 0) {
        return abandon(FileError{"rename", errno, path.string()});
    }
    return syncFolder(folder, ops);
}

std::expected<std::string, FileError> readFile(const fs::path& path, std::size_t maxBytes,
                                               const FileOps& ops) {
    // O_NONBLOCK so that a FIFO in place of the file cannot stall the caller.
    const int fd = ops.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
    if (fd < 0) {
        return failure("open", path);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int errnum = errno;
        ops.close(fd);
        return failure("fstat", path, errnum);
    }
    if (!S_ISREG(info.st_mode)) {
        ops.close(fd);
        return failure("read", path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        ops.close(fd);
        return failure("read", path, EFBIG);
    }

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ops.read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int errnum = errno;
            ops.close(fd);
            return failure("read", path, errnum);
        }
        if (n == 0) {
            break;
        }
        // The file may have grown since fstat.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            ops.close(fd);
            return failure("read", path, EFBIG);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ops.close(fd);
    return bytes;
}

std::expected<fs::path, FileError> moveAside(const fs::path& path, std::string_view asideName,
                                             const FileOps& ops) {
    if (asideName.empty() || asideName == "." || asideName == ".." ||
        asideName.find('/') != std::string_view::npos) {
        return std::unexpected(FileError{"rename", EINVAL, std::string(asideName)});
    }
    const fs::path folder = folderOf(path);
    const fs::path aside = folder / asideName;
    if (ops.rename(path.c_str(), aside.c_str()) != 0) {
        return failure("rename", path);
    }
    if (auto synced = syncFolder(folder, ops); !synced) {
        return std::unexpected(synced.error());
    }
    return aside;
}

std::expected<void, FileError> removeFile(const fs::path& path, const FileOps& ops) {
    if (ops.unlink(path.c_str()) != 0 && errno != ENOENT) {
        return failure("unlink", path);
    }
    return {};
}

}  // namespace orbly
