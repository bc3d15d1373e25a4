#include "app/shelf/shelf_archive.h"

#include "app/shelf/shelf_file_moves.h"
#include "kit/foundation/text.h"
#include "kit/foundation/uuid.h"
#include "kit/shelf/shelf_output_naming.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace orbly::ShelfArchive {

namespace fs = std::filesystem;

namespace {

constexpr size_t kChunk = 1 << 20;

struct ArchiveDeleter {
    void operator()(archive* a) const {
        if (a) {
            archive_free(a);
        }
    }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

QString toQString(const fs::path& path) { return QString::fromStdString(path.string()); }

// The calling thread's locale for one scope. libarchive takes the character set of names
// from it: the zip writer marks a name that is not ASCII as UTF-8 whenever the locale's
// set is UTF-8, whatever its bytes, and the reader turns names marked UTF-8 into the
// locale's set. So a name that is valid UTF-8 is written under C.UTF-8 (marked), any other
// under C (its bytes as they are, unmarked), and archives are read under C.UTF-8.
class ThreadLocale {
public:
    explicit ThreadLocale(bool utf8) {
        static const locale_t utf8Locale = ::newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
        static const locale_t plainLocale = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (const locale_t wanted = utf8 ? utf8Locale : plainLocale) {
            previous_ = ::uselocale(wanted);
        }
    }
    ~ThreadLocale() {
        if (previous_) {
            ::uselocale(previous_);
        }
    }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t previous_ = nullptr;
};

bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(path.toLocal8Bit().constData(), &info) == 0;
}

ShelfConversionError fileError(const char* call, const fs::path& path, int errnum) {
    return ShelfConversionError::fromFile(FileError{call, errnum, path.string()});
}

// Writes one file system entry (and what a folder holds) under `name` in the archive.
ShelfConversionExpected<void> addEntry(archive* out, const fs::path& path, const std::string& name,
                                       ShelfCancelToken& token) {
    if (token.isCancelled()) {
        return std::unexpected(ShelfConversionError::cancelled());
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return std::unexpected(fileError("lstat", path, errno));
    }
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    archive_entry_copy_stat(entry.get(), &info);
    archive_entry_set_uid(entry.get(), 0);
    archive_entry_set_gid(entry.get(), 0);
    archive_entry_set_uname(entry.get(), nullptr);
    archive_entry_set_gname(entry.get(), nullptr);
    if (S_ISDIR(info.st_mode)) {
        archive_entry_set_pathname(entry.get(), (name + "/").c_str());
        archive_entry_set_size(entry.get(), 0);
    } else {
        archive_entry_set_pathname(entry.get(), name.c_str());
    }
    int fd = -1;
    if (S_ISLNK(info.st_mode)) {
        std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return std::unexpected(fileError("readlink", path, errno));
        }
        target.resize(static_cast<size_t>(length));
        archive_entry_set_symlink(entry.get(), target.c_str());
        archive_entry_set_size(entry.get(), 0);
    } else if (S_ISREG(info.st_mode)) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return std::unexpected(fileError("open", path, errno));
        }
    } else if (!S_ISDIR(info.st_mode)) {
        return std::unexpected(fileError("archive", path, ENOTSUP));
    }
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    } closer{fd};
    {
        const char* entryName = archive_entry_pathname(entry.get());
        const ThreadLocale names(text::isValidUtf8(entryName ? entryName : ""));
        if (archive_write_header(out, entry.get()) != ARCHIVE_OK) {
            return std::unexpected(ShelfConversionError::failed());
        }
    }
    if (fd >= 0) {
        std::vector<char> buffer(kChunk);
        for (;;) {
            if (token.isCancelled()) {
                return std::unexpected(ShelfConversionError::cancelled());
            }
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return std::unexpected(fileError("read", path, errno));
            }
            if (got == 0) {
                break;
            }
            if (archive_write_data(out, buffer.data(), static_cast<size_t>(got)) != got) {
                return std::unexpected(ShelfConversionError::failed());
            }
        }
    }
    if (S_ISDIR(info.st_mode)) {
        std::vector<fs::path> children;
        std::error_code error;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            children.push_back(it->path());
        }
        if (error) {
            return std::unexpected(fileError("opendir", path, error.value()));
        }
        std::sort(children.begin(), children.end());
        for (const fs::path& child : children) {
            if (auto added = addEntry(out, child, name + "/" + child.filename().string(), token); !added) {
                return added;
            }
        }
    }
    return {};
}

// The archive of (path, name at the root) pairs, written at `temporary`.
ShelfConversionExpected<void> writeArchive(const std::vector<std::pair<fs::path, std::string>>& roots,
                                           const fs::path& temporary, ShelfCancelToken& token) {
    ArchivePtr out(archive_write_new());
    if (!out || archive_write_set_format_zip(out.get()) != ARCHIVE_OK) {
        return std::unexpected(ShelfConversionError::failed());
    }
    // Created 0600 by us, so nothing else can hold the name in between.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected(fileError("open", temporary, errno));
    }
    if (archive_write_open_fd(out.get(), fd) != ARCHIVE_OK) {
        ::close(fd);
        return std::unexpected(ShelfConversionError::failed());
    }
    ShelfConversionExpected<void> result;
    for (const auto& [path, name] : roots) {
        if (result = addEntry(out.get(), path, name, token); !result) {
            break;
        }
    }
    const bool closed = archive_write_close(out.get()) == ARCHIVE_OK;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (result && (!closed || !synced)) {
        result = std::unexpected(ShelfConversionError::failed());
    }
    return result;
}

fs::path stagingFolder(const fs::path& outputDirectory, const char* prefix) {
    std::string id = Uuid::random().toString();
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return outputDirectory / (prefix + id);
}

ShelfConversionExpected<fs::path> archiveAndPlace(const std::vector<std::pair<fs::path, std::string>>& roots,
                                                  const fs::path& outputDirectory, const std::string& name,
                                                  ShelfCancelToken& token) {
    const fs::path temporary = outputDirectory / (".zip-write-" + Uuid::random().toString());
    if (auto written = writeArchive(roots, temporary, token); !written) {
        ShelfFileMoves::removeQuietly(temporary);
        return std::unexpected(token.isCancelled() ? ShelfConversionError::cancelled() : written.error());
    }
    if (token.isCancelled()) {
        ShelfFileMoves::removeQuietly(temporary);
        return std::unexpected(ShelfConversionError::cancelled());
    }
    auto placed = ShelfFileMoves::placeWithoutReplacing(temporary, outputDirectory, name);
    if (!placed) {
        ShelfFileMoves::removeQuietly(temporary);
        return std::unexpected(ShelfConversionError::fromFile(placed.error()));
    }
    return *placed;
}

// An entry name that stays inside the extraction folder: relative, without "..".
bool isContained(const char* name) {
    if (!name || !*name || name[0] == '/') {
        return false;
    }
    const fs::path path(name);
    return std::none_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

ShelfConversionExpected<void> extract(const QString& archivePath, const fs::path& staging, ShelfCancelToken& token,
                                      std::int64_t limit) {
    const ThreadLocale names(true);
    ArchivePtr in(archive_read_new());
    ArchivePtr out(archive_write_disk_new());
    if (!in || !out) {
        return std::unexpected(ShelfConversionError::failed());
    }
    archive_read_support_format_zip(in.get());
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    const QByteArray local = archivePath.toLocal8Bit();
    if (archive_read_open_filename(in.get(), local.constData(), kChunk) != ARCHIVE_OK) {
        return std::unexpected(ShelfConversionError::failed());
    }
    // Names are joined to the staging folder's real path, so the symbolic-link check sees
    // no link of ours on the way.
    std::error_code error;
    const fs::path root = fs::canonical(staging, error);
    if (error) {
        return std::unexpected(fileError("realpath", staging, error.value()));
    }
    // Every byte written counts, whatever the entries claim, so a bomb stops at the limit.
    std::int64_t written = 0;
    for (;;) {
        if (token.isCancelled()) {
            return std::unexpected(ShelfConversionError::cancelled());
        }
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(in.get(), &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        // A warning (a name not in the set it claims) still gives a usable entry.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            return std::unexpected(ShelfConversionError::failed());
        }
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limit - written) {
            return std::unexpected(ShelfConversionError::tooLarge(limit));
        }
        const char* name = archive_entry_pathname(entry);
        if (!isContained(name)) {
            return std::unexpected(ShelfConversionError::failed());
        }
        archive_entry_set_pathname(entry, (root / name).c_str());
        if (const char* link = archive_entry_hardlink(entry)) {
            if (!isContained(link)) {
                return std::unexpected(ShelfConversionError::failed());
            }
            archive_entry_set_hardlink(entry, (root / link).c_str());
        }
        // Permissions without set-id or sticky bits; owners are never restored.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            return std::unexpected(ShelfConversionError::failed());
        }
        if (archive_entry_size(entry) > 0 || !archive_entry_size_is_set(entry)) {
            std::vector<char> buffer(kChunk);
            for (;;) {
                if (token.isCancelled()) {
                    return std::unexpected(ShelfConversionError::cancelled());
                }
                const la_ssize_t got = archive_read_data(in.get(), buffer.data(), buffer.size());
                if (got < 0) {
                    return std::unexpected(ShelfConversionError::failed());
                }
                if (got == 0) {
                    break;
                }
                if (got > limit - written) {
                    return std::unexpected(ShelfConversionError::tooLarge(limit));
                }
                written += got;
                if (archive_write_data(out.get(), buffer.data(), static_cast<size_t>(got)) != got) {
                    return std::unexpected(ShelfConversionError::failed());
                }
            }
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            return std::unexpected(ShelfConversionError::failed());
        }
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK) {
        return std::unexpected(ShelfConversionError::failed());
    }
    return {};
}

}  // namespace

ShelfConversionExpected<fs::path> zipItems(const QStringList& items, const fs::path& outputDirectory,
                                           ShelfCancelToken& token) {
    const std::string name = (ShelfOutputNaming::baseName(items, QStringLiteral("Archive")) +
                              QStringLiteral(".zip"))
                                 .toStdString();
    if (items.size() == 1) {
        const fs::path item(items.front().toStdString());
        return archiveAndPlace({{item, item.filename().string()}}, outputDirectory, name, token);
    }
    const fs::path staging = stagingFolder(outputDirectory, ".zip-");
    if (::mkdir(staging.c_str(), 0700) != 0) {
        return std::unexpected(fileError("mkdir", staging, errno));
    }
    std::vector<std::pair<fs::path, std::string>> roots;
    for (const QString& item : items) {
        if (token.isCancelled()) {
            ShelfFileMoves::removeQuietly(staging);
            return std::unexpected(ShelfConversionError::cancelled());
        }
        const QString copy = ShelfOutputNaming::uniqueURL(QFileInfo(item).fileName(), toQString(staging), exists);
        const fs::path target(copy.toStdString());
        if (auto copied = ShelfFileMoves::copyExclusively(fs::path(item.toStdString()), target); !copied) {
            ShelfFileMoves::removeQuietly(staging);
            return std::unexpected(ShelfConversionError::fromFile(copied.error()));
        }
        roots.emplace_back(target, target.filename().string());
    }
    auto archive = archiveAndPlace(roots, outputDirectory, name, token);
    ShelfFileMoves::removeQuietly(staging);
    return archive;
}

std::int64_t unzipLimit(std::int64_t archiveBytes, std::optional<std::int64_t> freeBytes) {
    constexpr std::int64_t gib = std::int64_t(1) << 30;
    constexpr std::int64_t maxRatio = 100;
    constexpr std::int64_t freeMargin = 256 * (std::int64_t(1) << 20);
    std::int64_t limit = archiveBytes > std::numeric_limits<std::int64_t>::max() / maxRatio
                             ? std::numeric_limits<std::int64_t>::max()
                             : std::max(gib, std::max<std::int64_t>(archiveBytes, 0) * maxRatio);
    if (freeBytes) {
        limit = std::min(limit, std::max<std::int64_t>(*freeBytes - freeMargin, 0));
    }
    return limit;
}

ShelfConversionExpected<fs::path> unzipArchive(const QString& archive, const fs::path& outputDirectory,
                                               ShelfCancelToken& token, std::optional<std::int64_t> maxOutputBytes) {
    const fs::path staging = stagingFolder(outputDirectory, ".unzip-");
    if (::mkdir(staging.c_str(), 0700) != 0) {
        return std::unexpected(fileError("mkdir", staging, errno));
    }
    std::int64_t limit = 0;
    if (maxOutputBytes) {
        limit = *maxOutputBytes;
    } else {
        struct statvfs disk {};
        const auto freeBytes = ::statvfs(outputDirectory.c_str(), &disk) == 0
                                   ? std::optional<std::int64_t>(std::int64_t(disk.f_bavail) * std::int64_t(disk.f_frsize))
                                   : std::nullopt;
        limit = unzipLimit(ShelfFileMoves::fileByteCount(fs::path(QFile::encodeName(archive).toStdString())).value_or(0),
                           freeBytes);
    }
    if (auto extracted = extract(archive, staging, token, limit); !extracted) {
        ShelfFileMoves::removeQuietly(staging);
        return std::unexpected(token.isCancelled() ? ShelfConversionError::cancelled() : extracted.error());
    }
    std::vector<std::string> kept;
    std::error_code error;
    for (fs::directory_iterator it(staging, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name != "__MACOSX" && name != ".DS_Store") {
            kept.push_back(name);
        }
    }
    if (error) {
        ShelfFileMoves::removeQuietly(staging);
        return std::unexpected(fileError("opendir", staging, error.value()));
    }
    if (kept.size() == 1) {
        auto placed = ShelfFileMoves::placeWithoutReplacing(staging / kept.front(), outputDirectory, kept.front());
        ShelfFileMoves::removeQuietly(staging);
        if (!placed) {
            return std::unexpected(ShelfConversionError::fromFile(placed.error()));
        }
        return *placed;
    }
    ShelfFileMoves::removeQuietly(staging / "__MACOSX");
    QString name = QFileInfo(archive).fileName();
    if (const QString extension = ShelfOutputNaming::pathExtension(name); !extension.isEmpty()) {
        name.chop(extension.size() + 1);
    }
    if (name.isEmpty()) {
        name = QStringLiteral("Archive");
    }
    auto placed = ShelfFileMoves::placeWithoutReplacing(staging, outputDirectory, name.toStdString());
    if (!placed) {
        ShelfFileMoves::removeQuietly(staging);
        return std::unexpected(ShelfConversionError::fromFile(placed.error()));
    }
    return *placed;
}

}  // namespace orbly::ShelfArchive
