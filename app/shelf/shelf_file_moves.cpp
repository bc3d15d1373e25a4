/*
 * Moves and copies files and folders without overwriting an existing target.
 * `placeWithoutReplacing` tries one name after another through `moveExclusively`, which renames
 * where it can and otherwise copies with `copyExclusively` and deletes the source. A taken name
 * shows up as EEXIST, and that number must travel up unchanged, because the naming loop reads it
 * to decide whether to try the next name.
 */
#include "app/shelf/shelf_file_moves.h"

#include "kit/foundation/atomic_file.h"
#include "kit/foundation/new_file_placement.h"
#include "kit/foundation/uuid.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace orbly::ShelfFileMoves {

namespace fs = std::filesystem;

namespace {

// `errno` is read as a default argument at the call, so no other system call may come between the
// failure and this one.
FileError errorOf(const char* call, const fs::path& path, int errnum = errno) {
    return FileError{call, errnum, path.string()};
}

// The access and modification times of the original, so a copy (and a move across file
// systems, which is a copy) keeps the dates the file manager shows.
bool keepTimes(int fd, const fs::path& path, const struct stat& info, int flags = 0) {
    // Access time first, modification time second, the order both calls expect. With a descriptor
    // the open file is changed; with -1 the path is used, and `flags` can then name a link itself.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    return fd >= 0 ? ::futimens(fd, times) == 0 : ::utimensat(AT_FDCWD, path.c_str(), times, flags) == 0;
}

std::expected<void, FileError> copyFile(const fs::path& from, const fs::path& to, const struct stat& info) {
    const mode_t mode = info.st_mode;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return std::unexpected(errorOf("open", from));
    }
    // O_EXCL makes a taken name fail with EEXIST instead of opening what is there. The set-id bits
    // are dropped: a source with mode 04755 asks for 0755, from which the umask may take more.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777 & ~(S_ISUID | S_ISGID));
    if (out < 0) {
        // Saved before `close`, which may change `errno`.
        const FileError error = errorOf("open", to);
        ::close(in);
        return std::unexpected(error);
    }
    std::vector<char> buffer(1 << 20);
    std::expected<void, FileError> result;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            result = std::unexpected(errorOf("read", from));
            break;
        }
        if (got == 0) {
            break;
        }
        ssize_t written = 0;
        // `write` may take less than it was given: after 1000 of 4096 bytes the next round sends
        // the other 3096.
        while (written < got) {
            const ssize_t n = ::write(out, buffer.data() + written, static_cast<size_t>(got - written));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                result = std::unexpected(errorOf("write", to));
                break;
            }
            written += n;
        }
        // The `break` after a failed write leaves only the inner loop; this one ends the reading.
        if (!result) {
            break;
        }
    }
    ::close(in);
    // Must follow the last write, which would set the modification time to now.
    if (result && !keepTimes(out, to, info)) {
        result = std::unexpected(errorOf("futimens", to));
    }
    // Some file systems report a failed write only at `close`, so the copy counts as done only
    // after it. An earlier error is kept, being the first cause.
    if (::close(out) != 0 && result) {
        result = std::unexpected(errorOf("close", to));
    }
    // This point is reached only after O_EXCL created `to`, so the file removed is the one made
    // here.
    if (!result) {
        ::unlink(to.c_str());
    }
    return result;
}

// `made` turns true once something of ours holds `to`.
std::expected<void, FileError> copyTree(const fs::path& from, const fs::path& to, bool& made) {
    struct stat info {};
    // `lstat` does not follow links, so a link is copied as a link and not as the file or folder
    // it points to.
    if (::lstat(from.c_str(), &info) != 0) {
        return std::unexpected(errorOf("lstat", from));
    }
    if (S_ISLNK(info.st_mode)) {
        std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(from.c_str(), target.data(), target.size());
        if (length < 0) {
            return std::unexpected(errorOf("readlink", from));
        }
        // `readlink` adds no terminator; its return value is the real length.
        target.resize(static_cast<size_t>(length));
        if (::symlink(target.c_str(), to.c_str()) != 0) {
            return std::unexpected(errorOf("symlink", to));
        }
        made = true;
        // A link's own times are kept where the file system can; it is no failure where not.
        keepTimes(-1, to, info, AT_SYMLINK_NOFOLLOW);
        return {};
    }
    if (S_ISDIR(info.st_mode)) {
        // The owner always gets full access, or the contents could not be written into a read-only
        // folder: 0555 becomes 0755 before the umask.
        if (::mkdir(to.c_str(), (info.st_mode & 0777) | S_IRWXU) != 0) {
            return std::unexpected(errorOf("mkdir", to));
        }
        made = true;
        std::error_code error;
        for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
            // Not read afterwards: when an entry fails, `copyExclusively` removes the whole top
            // folder and everything copied into it.
            bool inner = false;
            if (auto copied = copyTree(it->path(), to / it->path().filename(), inner); !copied) {
                return copied;
            }
        }
        // A failed open or step also ends the loop, so only this test tells an error from the end
        // of the folder.
        if (error) {
            return std::unexpected(errorOf("opendir", from, error.value()));
        }
        // After its contents, whose arrival changed the folder's own times.
        if (!keepTimes(-1, to, info)) {
            return std::unexpected(errorOf("utimensat", to));
        }
        return {};
    }
    if (S_ISREG(info.st_mode)) {
        return copyFile(from, to, info);
    }
    // Sockets, pipes and devices are not the shelf's to copy.
    return std::unexpected(errorOf("copy", from, ENOTSUP));
}

}  // namespace

std::expected<void, FileError> copyExclusively(const fs::path& from, const fs::path& to) {
    bool made = false;
    auto copied = copyTree(from, to, made);
    // A refusal to make `to` itself leaves whatever holds that name alone; a copy that
    // failed half way is ours to take away (a failed file copy removes itself).
    if (!copied && made) {
        removeQuietly(to);
    }
    return copied;
}

std::expected<void, FileError> moveExclusively(const fs::path& from, const fs::path& to) {
    if (renameExclusively(from, to) == 0) {
        return {};
    }
    // EXDEV means the two paths are on different file systems, where a rename can't work. Other
    // errors, a taken name among them, go back as they are.
    if (errno != EXDEV) {
        return std::unexpected(errorOf("rename", to));
    }
    if (auto copied = copyExclusively(from, to); !copied) {
        return copied;
    }
    std::error_code error;
    // The source goes only once the copy is complete, so a failed copy loses nothing.
    fs::remove_all(from, error);
    if (error) {
        return std::unexpected(errorOf("remove", from, error.value()));
    }
    return {};
}

std::expected<fs::path, FileError> placeWithoutReplacing(const fs::path& from, const fs::path& folder,
                                                        std::string_view name) {
    // Makes the move itself the test for a free name; checking first would leave a gap in which
    // another job could take it. The one round past the last number uses a UUID.
    for (int number = 1; number <= kMaxPlacementNumber + 1; ++number) {
        fs::path target;
        if (number <= kMaxPlacementNumber) {
            target = folder / numberedFileName(name, number);
        } else {
            // Every number taken: the stem with a new UUID, as the naming does.
            const std::string numbered = numberedFileName(name, 2);
            const std::string stem = fs::path(std::string(name)).stem().string();
            // For "photo.png" the numbered name is "photo 2.png"; skipping the stem's 5
            // characters, the space and the digit leaves ".png", and the target becomes "photo
            // <UUID>.png".
            const std::string rest = numbered.substr(stem.size() + 2);
            const std::string extension = rest.find('.') == std::string::npos ? "" : rest.substr(rest.find('.'));
            target = folder / (stem + " " + Uuid::random().toString() + extension);
        }
        auto moved = moveExclusively(from, target);
        if (moved) {
            return target;
        }
        // Only a taken name is worth another try; a missing permission or a full disk would stop
        // the next number too.
        if (moved.error().errnum != EEXIST) {
            return std::unexpected(moved.error());
        }
    }
    return std::unexpected(errorOf("rename", folder / std::string(name), EEXIST));
}

void removeQuietly(const fs::path& path) {
    // The overload with an error code reports failures there instead of throwing. A folder goes
    // with its contents; a link goes without its target.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::optional<std::int64_t> fileByteCount(const fs::path& path) {
    struct stat info {};
    // `stat` follows links, so a link to a file gives that file's size. A folder gives none, as
    // does a path that can't be read.
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(info.st_size);
}

}  // namespace orbly::ShelfFileMoves
