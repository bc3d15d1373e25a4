/*
 * Creates files under a name that is still free, adding a number when the wanted one is taken. The
 * content first goes into a temporary file, which is given its mode and synced before
 * placeExclusively renames it, so the final name does not show a half-written file. The temporary
 * must be on the same file system as the target folder, since a rename cannot cross file systems.
 * placeExclusively takes over the temporary: it is either renamed or unlinked.
 */
#include "kit/foundation/new_file_placement.h"

#include "kit/foundation/atomic_file.h"
#include "kit/foundation/uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orbly {

namespace fs = std::filesystem;

namespace {

// The default argument reads errno at the call, so build the error before any other call that may
// change errno.
FileError fileError(const char* call, const fs::path& path, int errnum = errno) {
    return FileError{call, errnum, path.string()};
}

// write may take fewer bytes than asked: if it takes 10 of 25, the loop goes on with the remaining
// 15. On false, errno still holds the cause.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A rename is sure to survive a power loss only once the folder itself is synced. Failure is
// ignored because the file already stands under its new name.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// A new temporary file in the folder that `fill` writes; synced, closed, or removed again.
template <typename Fill>
std::expected<fs::path, FileError> makeTemporary(const fs::path& folder, mode_t mode, Fill fill) {
    const fs::path path = folder / (".place." + Uuid::random().toString() + ".tmp");
    // O_EXCL refuses a name that already exists, symbolic links included. The file stays private
    // to its owner until the content is complete.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected(fileError("open", path));
    }
    // Callers pass a finished error, so close and unlink cannot overwrite the errno it reports.
    const auto fail = [&](FileError error) {
        ::close(fd);
        ::unlink(path.c_str());
        return std::unexpected(std::move(error));
    };
    if (auto filled = fill(fd); !filled) {
        return fail(filled.error());
    }
    // Unlike the mode given to open, this one is not reduced by the umask.
    if (::fchmod(fd, mode) != 0) {
        return fail(fileError("fchmod", path));
    }
    if (::fsync(fd) != 0) {
        return fail(fileError("fsync", path));
    }
    // Does not go through fail, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const FileError error = fileError("close", path);
        ::unlink(path.c_str());
        return std::unexpected(error);
    }
    return path;
}

}  // namespace

std::string numberedFileName(std::string_view name, int number) {
    if (number <= 1) {
        return std::string(name);
    }
    const std::size_t dot = name.rfind('.');
    // A leading dot does not start an extension: number 2 turns ".env" into ".env 2", "report.pdf"
    // into "report 2.pdf" and "a.tar.gz" into "a.tar 2.gz".
    const bool hasExtension = dot != std::string_view::npos && dot > 0;
    const std::string_view stem = hasExtension ? name.substr(0, dot) : name;
    const std::string_view extension = hasExtension ? name.substr(dot) : std::string_view();
    std::string result(stem);
    result += ' ';
    result += std::to_string(number);
    result += extension;
    return result;
}

std::expected<fs::path, FileError> writeTemporaryFile(const fs::path& folder, std::string_view bytes, mode_t mode) {
    return makeTemporary(folder, mode, [&](int fd) -> std::expected<void, FileError> {
        if (!writeAll(fd, bytes.data(), bytes.size())) {
            return std::unexpected(fileError("write", folder));
        }
        return {};
    });
}

std::expected<fs::path, FileError> copyToTemporaryFile(const fs::path& folder, const fs::path& source, mode_t mode) {
    const int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        return std::unexpected(fileError("open", source));
    }
    // The result is kept in a variable so that input is closed after success and failure alike.
    auto result = makeTemporary(folder, mode, [&](int fd) -> std::expected<void, FileError> {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(input, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return std::unexpected(fileError("read", source));
            }
            if (got == 0) {
                return {};
            }
            if (!writeAll(fd, buffer, static_cast<std::size_t>(got))) {
                return std::unexpected(fileError("write", folder));
            }
        }
    });
    ::close(input);
    return result;
}

std::expected<fs::path, FileError> placeExclusively(const fs::path& temporary, const fs::path& folder,
                                                    std::string_view name) {
    // The rename itself tests whether a name is free; checking first would let another process
    // take the name in between. Number 1 is the plain name.
    for (int number = 1; number <= kMaxPlacementNumber; ++number) {
        const fs::path target = folder / numberedFileName(name, number);
        if (renameExclusively(temporary, target) == 0) {
            syncFolder(folder);
            return target;
        }
        // Only a taken name is worth another number; other errors end the search.
        if (errno != EEXIST) {
            const FileError error = fileError("rename", target);
            ::unlink(temporary.c_str());
            return std::unexpected(error);
        }
    }
    ::unlink(temporary.c_str());
    // EEXIST is passed explicitly because the unlink before it may have changed errno.
    return std::unexpected(fileError("rename", folder / std::string(name), EEXIST));
}

std::expected<fs::path, FileError> writeNewFile(const fs::path& folder, std::string_view name, std::string_view bytes,
                                                mode_t mode) {
    auto temporary = writeTemporaryFile(folder, bytes, mode);
    if (!temporary) {
        return std::unexpected(temporary.error());
    }
    return placeExclusively(*temporary, folder, name);
}

}  // namespace orbly
