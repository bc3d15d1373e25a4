/*
 * Replaces, reads, moves aside and removes whole files, reporting failures as a FileError with the
 * call, errno and path. A write fills a new temporary beside its target, syncs it, renames it into
 * place and then syncs the folder; that order is what keeps either the old or the new content
 * whole. Names of temporaries in use sit in one process-wide set, which writers fill and the
 * stale-file cleanup consults. Stamped aside copies carry their time and number in their names, so
 * a folder listing is all that numbering and pruning need.
 */
#include "kit/foundation/atomic_file.h"

#include "kit/foundation/c_number.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <stdio.h>
#include <tuple>
#include <vector>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbly {

namespace fs = std::filesystem;

namespace {

// The default argument reads errno at the moment of the call. A caller that closes a descriptor
// first must save errno and pass it in, or the cleanup could overwrite it.
std::unexpected<FileError> failure(const char* call, const fs::path& path, int errnum = errno) {
    return std::unexpected(FileError{call, errnum, path.string()});
}

// A bare file name has an empty parent path, which cannot be opened as a folder, so "." stands in
// for it.
fs::path folderOf(const fs::path& path) {
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Hidden, and distinct across processes, threads and calls; O_EXCL catches the rest.
std::string temporaryName(const std::string& target) {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t bits = 0;
    // GRND_NONBLOCK makes the call fail rather than wait while the system has no randomness ready;
    // the clock and process ID then supply the bits.
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        bits = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(::getpid()) << 32);
    }
    // The multiplier is odd, so different counter values give different products, and two calls
    // that drew equal bits still get different names.
    bits ^= counter.fetch_add(1) * 0x9e3779b97f4a7c15ULL;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = "." + target + ".";
    // Uses the lowest 48 bits, four per digit.
    for (int i = 0; i < 12; ++i) {
        name += kHex[bits & 0xf];
        bits >>= 4;
    }
    return name + ".tmp";
}

// This count and the suffix must match what temporaryName writes, or the cleanup would no longer
// recognise its names.
constexpr std::size_t kTemporaryHexDigits = 12;
constexpr std::string_view kTemporarySuffix = ".tmp";

// The target of a temporary name ".<target>.<12 hex>.tmp"; nothing for any other name.
std::optional<std::string_view> temporaryTarget(std::string_view name) {
    // The fixed part is 18 characters: two dots, 12 digits and the suffix.
    // ".a.json.0123456789ab.tmp" has 24, which leaves 6 for the target "a.json" and puts the
    // second dot at index 7. A name of 18 or fewer has no room for a target.
    const std::size_t fixed = 2 + kTemporaryHexDigits + kTemporarySuffix.size();
    if (name.size() <= fixed || name[0] != '.' || !name.ends_with(kTemporarySuffix)) {
        return std::nullopt;
    }
    const std::string_view hex = name.substr(name.size() - kTemporarySuffix.size() - kTemporaryHexDigits,
                                             kTemporaryHexDigits);
    if (!std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }) ||
        name[name.size() - fixed + 1] != '.') {
        return std::nullopt;
    }
    return name.substr(1, name.size() - fixed);
}

// The temporaries this process is writing right now, by name: a cleanup never takes them.
class TemporaryClaims {
public:
    // One set serves the whole process, because a writer and a cleanup may run on different
    // threads; lock_ guards each access to it.
    static TemporaryClaims& shared() {
        static TemporaryClaims claims;
        return claims;
    }
    void add(const std::string& path) {
        std::lock_guard guard(lock_);
        paths_.insert(path);
    }
    void remove(const std::string& path) {
        std::lock_guard guard(lock_);
        paths_.erase(path);
    }
    bool contains(const std::string& path) {
        std::lock_guard guard(lock_);
        return paths_.contains(path);
    }

private:
    std::mutex lock_;
    std::set<std::string> paths_;
};

// Holds a claim on one temporary path for as long as it lives.
class TemporaryClaim {
public:
    TemporaryClaim() = default;
    TemporaryClaim(const TemporaryClaim&) = delete;
    TemporaryClaim& operator=(const TemporaryClaim&) = delete;
    ~TemporaryClaim() { release(); }
    // Drops the previous claim first, so a writer that retries holds only its latest name.
    void claim(const fs::path& path) {
        release();
        // The name alone: its random part makes it unique, whatever spelling of the folder.
        path_ = path.filename().string();
        TemporaryClaims::shared().add(path_);
    }
    // An empty path_ means that nothing is claimed, so a second release does nothing.
    void release() {
        if (!path_.empty()) {
            TemporaryClaims::shared().remove(path_);
            path_.clear();
        }
    }

private:
    std::string path_;
};

// Makes a rename or removal in `folder` durable. Filesystems that cannot sync a
// folder say EINVAL; there is nothing more to do on them.
std::expected<void, FileError> syncFolder(const fs::path& folder, const FileOps& ops) {
    const int fd = ops.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        return failure("open", folder);
    }
    // EINVAL counts as success. For other errors errno is saved before close can change it.
    if (ops.fsync(fd) != 0 && errno != EINVAL) {
        const int errnum = errno;
        ops.close(fd);
        return failure("fsync", folder, errnum);
    }
    ops.close(fd);
    return {};
}

// One write may take fewer bytes than asked: if 4 of 10 are taken, data moves on by 4 and left
// becomes 6. Empty content succeeds without a call.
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
        // A write that takes nothing without an error would repeat this loop for ever, so it is
        // reported as EIO.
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
                                                   mode_t mode, const FileOps& ops, std::string_view chosenName) {
    const std::string name = path.filename().string();
    // A path ending in a slash has an empty file name and names no file to replace.
    if (name.empty() || name == "." || name == "..") {
        return failure("open", path, EINVAL);
    }
    const fs::path folder = folderOf(path);
    // A slash or a dot name would put the temporary outside the target's folder or name a folder.
    if (chosenName == "." || chosenName == ".." || chosenName.find('/') != std::string_view::npos) {
        return failure("open", folder / chosenName, EINVAL);
    }

    fs::path temporary;
    // Lives until the function returns, so the name stays claimed until the rename or the unlink
    // is over.
    TemporaryClaim claim;
    int fd = -1;
    // A chosen name is tried once: another try would meet the same file.
    const int attempts = chosenName.empty() ? 16 : 1;
    // Only EEXIST leads to another attempt, with a new random name; other errors return at once.
    for (int attempt = 0; attempt < attempts && fd < 0; ++attempt) {
        temporary = folder / (chosenName.empty() ? temporaryName(name) : std::string(chosenName));
        // Claimed before it exists, so that a cleanup never sees it unclaimed.
        claim.claim(temporary);
        // O_EXCL refuses a name that exists, even as a symbolic link. From here on the temporary
        // is known to be this call's own, which is why abandon may unlink it, while the failures
        // before that unlink nothing.
        fd = ops.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && errno != EEXIST) {
            return failure("open", temporary);
        }
    }
    if (fd < 0) {
        return failure("open", temporary, EEXIST);
    }

    // Ends a failed write after the temporary exists. The error is built before this runs, so
    // close and unlink cannot disturb its errno, and fd is -1 once the file has been closed.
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
    // The bytes must reach the disk before the rename; otherwise a crash could leave the target's
    // name on an incomplete file.
    if (ops.fsync(fd) != 0) {
        return abandon(FileError{"fsync", errno, temporary.string()});
    }
    const int closed = ops.close(fd);
    // The descriptor is not to be used again even if close failed, so it is cleared before abandon
    // could close it a second time.
    fd = -1;
    if (closed != 0) {
        return abandon(FileError{"close", errno, temporary.string()});
    }
    // The rename swaps the files in one step, so a reader opening the path gets the old file or
    // the new one. Both names are in the same folder, as rename cannot cross file systems.
    if (ops.rename(temporary.c_str(), path.c_str()) != 0) {
        return abandon(FileError{"rename", errno, path.string()});
    }
    // The new file is already in place here. An error from this step means that the rename may not
    // survive a crash, not that the old content is still there.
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
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read even if the name is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        const int errnum = errno;
        ops.close(fd);
        return failure("fstat", path, errnum);
    }
    if (!S_ISREG(info.st_mode)) {
        ops.close(fd);
        return failure("read", path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    }
    // Checked before reserve, so that a huge file costs no memory. A file of exactly maxBytes is
    // accepted.
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        ops.close(fd);
        return failure("read", path, EFBIG);
    }

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    // Reads until the end of the file instead of trusting st_size, which may be out of date by
    // now.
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
    // The name must stay within the folder, since only that one folder is synced afterwards.
    if (asideName.empty() || asideName == "." || asideName == ".." ||
        asideName.find('/') != std::string_view::npos) {
        return std::unexpected(FileError{"rename", EINVAL, std::string(asideName)});
    }
    const fs::path folder = folderOf(path);
    const fs::path aside = folder / asideName;
    if (ops.rename(path.c_str(), aside.c_str()) != 0) {
        return failure("rename", path);
    }
    // The file has already moved when this fails; the caller gets the error instead of the new
    // path.
    if (auto synced = syncFolder(folder, ops); !synced) {
        return std::unexpected(synced.error());
    }
    return aside;
}

namespace {

constexpr std::string_view kAsideExtension = ".corrupt";
// "20260301T102030Z".
constexpr std::size_t kStampLength = 16;

std::string asideStamp(double now) {
    // floor keeps times before 1970 in their own second: -0.5 becomes -1, not 0. NaN and
    // infinities count as 0, and saturation keeps the conversion within range.
    const std::int64_t seconds = saturatingInt64(std::isfinite(now) ? std::floor(now) : 0.0);
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // gmtime_r fails when the year does not fit its field.
    if (::gmtime_r(&time, &parts) == nullptr) {
        return "19700101T000000Z";
    }
    char text[64];
    // Fields of fixed width, largest unit first, make text order equal time order for four-digit
    // years; the pruning sorts by that.
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// (stamp, copy number) of "<file>.<stamp>[-<copy>].corrupt"; nothing for other names.
std::optional<std::pair<std::string, std::int64_t>> asideCopyOf(std::string_view name, std::string_view file) {
    if (!name.starts_with(file) || !name.ends_with(kAsideExtension)) {
        return std::nullopt;
    }
    // If the file name itself ends in ".corrupt", prefix and extension can overlap and the length
    // wraps round to a huge value. substr then returns just what is left, which is too short for a
    // stamp.
    std::string_view rest = name.substr(file.size(), name.size() - file.size() - kAsideExtension.size());
    if (rest.size() < 1 + kStampLength || rest[0] != '.') {
        return std::nullopt;
    }
    const std::string_view stamp = rest.substr(1, kStampLength);
    for (std::size_t i = 0; i < kStampLength; ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        // Index 8 must be 'T', index 15 'Z' and the others digits. Only the shape is tested, not
        // whether the date exists.
        if (i == 8 ? stamp[i] != 'T' : i == kStampLength - 1 ? stamp[i] != 'Z' : !digit) {
            return std::nullopt;
        }
    }
    rest.remove_prefix(1 + kStampLength);
    std::int64_t copy = 1;
    if (!rest.empty()) {
        // What follows the stamp is a dash and at most nine digits without a leading zero, so
        // stoll cannot overflow. "-3" gives copy 3; no suffix at all means copy 1.
        if (rest.size() < 2 || rest.size() > 10 || rest[0] != '-' || rest[1] == '0' ||
            !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        copy = std::stoll(std::string(rest.substr(1)));
    }
    return std::pair{std::string(stamp), copy};
}

// A copy number far beyond any real clash: the folder is being filled by something else.
constexpr int kMaxAsideCopies = 10000;

}  // namespace

// Returns 0, or -1 with the reason in errno, like a system call; moveAsideStamped relies on EEXIST
// to try the next number.
int renameExclusively(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // These two errors can mean that the no-replace rename is not supported. Others, EEXIST among
    // them, are final.
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // link refuses a taken name in one step, so no separate check is needed. Until the unlink
    // below the file has both names.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return -1;
    }
    ::unlink(from.c_str());
    return 0;
}

// Lists the older copies, picks a free number, renames, and only then prunes, so a failed rename
// costs no older copy.
std::expected<fs::path, FileError> moveAsideStamped(const fs::path& path, double now, std::size_t keep,
                                                    const FileOps& ops) {
    const fs::path folder = folderOf(path);
    const std::string file = path.filename().string();
    const std::string stamp = asideStamp(now);

    std::vector<std::tuple<std::string, std::int64_t, fs::path>> copies;
    std::error_code error;
    // A listing error ends the loop without failing the call. The numbering then works from what
    // was found, and the rename still refuses a name that is taken.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (auto parsed = asideCopyOf(it->path().filename().string(), file)) {
            copies.emplace_back(std::move(parsed->first), parsed->second, it->path());
        }
    }
    // Later copies of the same second count on from the highest one there, so a pruned
    // low number is never taken again by a newer copy.
    std::int64_t copy = 1;
    for (const auto& [otherStamp, otherCopy, otherPath] : copies) {
        // If copies 2 and 3 of this second are present, the new one becomes 4, even though 1 is
        // free.
        if (otherStamp == stamp && otherCopy >= copy) {
            copy = otherCopy + 1;
        }
    }
    fs::path aside;
    // Another process may take the name after the listing, so EEXIST moves on to the next number.
    for (int attempt = 0;; ++attempt, ++copy) {
        if (attempt >= kMaxAsideCopies) {
            return failure("rename", path, EEXIST);
        }
        std::string name = file + "." + stamp;
        // The first copy of a second carries no number, which asideCopyOf reads back as 1.
        if (copy > 1) {
            name += "-" + std::to_string(copy);
        }
        aside = folder / (name + std::string(kAsideExtension));
        if (renameExclusively(path, aside) == 0) {
            break;
        }
        if (errno != EEXIST) {
            return failure("rename", path);
        }
    }

    // The copy just made always stays, even when a clock once ahead stamped others later;
    // the rest are pruned newest first to leave `keep` in all.
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) {
        // Newest first: by stamp, then by copy number compared as an integer, so copy 10 ranks as
        // newer than copy 9.
        return std::tie(std::get<0>(a), std::get<1>(a)) > std::tie(std::get<0>(b), std::get<1>(b));
    });
    // The new copy takes one of the places and is not normally in the list. With keep 3 the two
    // newest listed copies stay and removal starts at index 2; keep 0 is treated as 1, so removal
    // starts at index 0.
    for (std::size_t i = std::max<std::size_t>(keep, 1) - 1; i < copies.size(); ++i) {
        if (std::get<2>(copies[i]) == aside) {
            continue;  // listed before the rename by a copy that has since gone
        }
        // A failed removal is ignored; that copy is listed again on the next call.
        ops.unlink(std::get<2>(copies[i]).c_str());
    }
    // One sync covers the rename and the removals. If it fails, the file has still been moved.
    if (auto synced = syncFolder(folder, ops); !synced) {
        return std::unexpected(synced.error());
    }
    return aside;
}

void removeStaleNamedTemporaries(const fs::path& folder, const std::function<bool(std::string_view)>& isTemporary,
                                 const FileOps& ops) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!isTemporary(name)) {
            continue;
        }
        std::error_code statError;
        // symlink_status does not follow links, so a symbolic link with a matching name stays. The
        // claim is looked up by bare file name, the form in which TemporaryClaim stores it.
        if (!fs::is_regular_file(it->symlink_status(statError)) || statError ||
            TemporaryClaims::shared().contains(name)) {
            continue;
        }
        ops.unlink(it->path().c_str());
    }
}

void removeStaleTemporaries(const fs::path& folder, const std::function<bool(std::string_view)>& isTarget,
                            const FileOps& ops) {
    removeStaleNamedTemporaries(
        folder,
        [&isTarget](std::string_view name) {
            // isTarget sees only the target part: for ".a.json.0123456789ab.tmp" it is asked about
            // "a.json".
            const auto target = temporaryTarget(name);
            return target && isTarget(*target);
        },
        ops);
}

void removeStaleTemporaries(const fs::path& path, const FileOps& ops) {
    const std::string file = path.filename().string();
    // A path without a file name has no temporaries to look for.
    if (file.empty()) {
        return;
    }
    removeStaleTemporaries(folderOf(path), [&file](std::string_view target) { return target == file; }, ops);
}

std::expected<void, FileError> removeFile(const fs::path& path, const FileOps& ops) {
    // unlink acts on the name itself, so a symbolic link is removed while its target stays.
    if (ops.unlink(path.c_str()) != 0 && errno != ENOENT) {
        return failure("unlink", path);
    }
    return {};
}

}  // namespace orbly
