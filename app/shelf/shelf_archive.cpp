/*
 * Packs files into zip archives and unpacks them, both inside the output folder. Each result is
 * first built under a hidden random name and gets its visible one from placeWithoutReplacing only
 * when it is complete. The zip work itself is done by a separately loaded formats module, which
 * polls the cancel token through a callback. Failures and cancellation after staging has begun
 * remove the hidden entries before the error is returned. Those names begin with ".zip-" or
 * ".unzip-", prefixes the runner's sweep looks for, so leftovers of an interrupted run can be
 * found later.
 */
#include "app/shelf/shelf_archive.h"

#include "app/shelf/shelf_file_moves.h"
#include "app/shelf/shelf_formats.h"
#include "kit/foundation/uuid.h"
#include "kit/shelf/shelf_output_naming.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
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

QString toQString(const fs::path& path) { return QString::fromStdString(path.string()); }

// lstat does not follow links, so a symbolic link with a missing target still counts as a taken
// name.
bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(path.toLocal8Bit().constData(), &info) == 0;
}

ShelfConversionError fileError(const char* call, const fs::path& path, int errnum) {
    return ShelfConversionError::fromFile(FileError{call, errnum, path.string()});
}

// The formats module's functions, or the reason it cannot be opened as the error.
std::expected<const ShelfFormatFunctions*, ShelfConversionError> formats() {
    auto functions = ShelfFormats::functions();
    if (!functions) {
        // dlopen reports its failure as text and not through errno, so the number is 0 and the
        // message carries the reason.
        return std::unexpected(ShelfConversionError::fromFile(
            FileError{"dlopen", 0, "orbly-shelf-formats.so", functions.error().toStdString()}));
    }
    return *functions;
}

// Each root pairs a path on disk with the name it gets inside the archive.
ShelfConversionExpected<void> writeArchive(const std::vector<std::pair<fs::path, std::string>>& roots,
                                           const fs::path& temporary, ShelfCancelToken& token) {
    const auto functions = formats();
    if (!functions) {
        return std::unexpected(functions.error());
    }
    return (*functions)->writeZip(roots, temporary, [&token] { return token.isCancelled(); });
}

ShelfConversionExpected<void> extract(const QString& archive, const fs::path& staging, ShelfCancelToken& token,
                                      std::int64_t limit) {
    const auto functions = formats();
    if (!functions) {
        return std::unexpected(functions.error());
    }
    return (*functions)->extractZip(archive, staging, [&token] { return token.isCancelled(); }, limit);
}

// Only builds the path; the caller creates the folder. Lying inside the output directory, the
// staging folder shares its file system, so a finished result can be renamed into place instead of
// copied.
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
        // A cancelled write comes back as an ordinary failure, so the token decides which error
        // the caller sees.
        return std::unexpected(token.isCancelled() ? ShelfConversionError::cancelled() : written.error());
    }
    // The token may be raised after the writer's last look at it; this check keeps a cancelled
    // archive from still getting its visible name.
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

}  // namespace

ShelfConversionExpected<fs::path> zipItems(const QStringList& items, const fs::path& outputDirectory,
                                           ShelfCancelToken& token) {
    const std::string name = (ShelfOutputNaming::baseName(items, QStringLiteral("Archive")) +
                              QStringLiteral(".zip"))
                                 .toStdString();
    // A single item cannot clash with another name, so it is archived straight from where it lies,
    // without a staging copy.
    if (items.size() == 1) {
        const fs::path item(items.front().toStdString());
        return archiveAndPlace({{item, item.filename().string()}}, outputDirectory, name, token);
    }
    const fs::path staging = stagingFolder(outputDirectory, ".zip-");
    // mkdir fails if the name exists, so success means a new, empty folder; mode 0700 lets only
    // its owner in.
    if (::mkdir(staging.c_str(), 0700) != 0) {
        return std::unexpected(fileError("mkdir", staging, errno));
    }
    std::vector<std::pair<fs::path, std::string>> roots;
    for (const QString& item : items) {
        // The copy takes no token, so cancellation is noticed between items and not in the middle
        // of a large one.
        if (token.isCancelled()) {
            ShelfFileMoves::removeQuietly(staging);
            return std::unexpected(ShelfConversionError::cancelled());
        }
        // Items from different folders may share a name. Of a/x.txt and b/x.txt, the second finds
        // x.txt taken in the staging folder and gets another name, which also becomes its name in
        // the archive.
        const QString copy = ShelfOutputNaming::uniqueURL(QFileInfo(item).fileName(), toQString(staging), exists);
        const fs::path target(copy.toStdString());
        if (auto copied = ShelfFileMoves::copyExclusively(fs::path(item.toStdString()), target); !copied) {
            ShelfFileMoves::removeQuietly(staging);
            return std::unexpected(ShelfConversionError::fromFile(copied.error()));
        }
        roots.emplace_back(target, target.filename().string());
    }
    auto archive = archiveAndPlace(roots, outputDirectory, name, token);
    // The roots point into the staging folder, so it must outlast the writing. The archive was
    // written beside it, not in it, and is not affected by the removal.
    ShelfFileMoves::removeQuietly(staging);
    return archive;
}

// The limit is 100 times the archive's size but at least 1 GiB, then capped by the free space less
// 256 MiB. A 5 MiB archive would give 500 MiB and is raised to 1 GiB; a 50 MiB one gives 5,000
// MiB, and with 3 GiB free that falls to 2,816 MiB. Unknown free space sets no cap.
std::int64_t unzipLimit(std::int64_t archiveBytes, std::optional<std::int64_t> freeBytes) {
    constexpr std::int64_t gib = std::int64_t(1) << 30;
    constexpr std::int64_t maxRatio = 100;
    constexpr std::int64_t freeMargin = 256 * (std::int64_t(1) << 20);
    // The size is compared with max / 100 before multiplying, since the product could overflow; a
    // negative size counts as 0.
    std::int64_t limit = archiveBytes > std::numeric_limits<std::int64_t>::max() / maxRatio
                             ? std::numeric_limits<std::int64_t>::max()
                             : std::max(gib, std::max<std::int64_t>(archiveBytes, 0) * maxRatio);
    if (freeBytes) {
        // With less than 256 MiB free the difference is negative, so it is held at 0.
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
    // A limit given by the caller is used as it is, without regard to the ratio or the free space.
    if (maxOutputBytes) {
        limit = *maxOutputBytes;
    } else {
        struct statvfs disk {};
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize, so space
        // reserved for root is left out.
        const auto freeBytes = ::statvfs(outputDirectory.c_str(), &disk) == 0
                                   ? std::optional<std::int64_t>(std::int64_t(disk.f_bavail) * std::int64_t(disk.f_frsize))
                                   : std::nullopt;
        // If the archive's size cannot be read it counts as 0, which leaves the 1 GiB floor, still
        // subject to the free space.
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
        // These are macOS metadata. Left out of the count, they do not keep an archive with one
        // real entry from being treated as such.
        if (name != "__MACOSX" && name != ".DS_Store") {
            kept.push_back(name);
        }
    }
    if (error) {
        ShelfFileMoves::removeQuietly(staging);
        return std::unexpected(fileError("opendir", staging, error.value()));
    }
    // A lone entry is lifted out under its own name: photos.zip holding only the folder Trip gives
    // Trip, not photos/Trip. Removing the staging folder afterwards takes any metadata with it.
    if (kept.size() == 1) {
        auto placed = ShelfFileMoves::placeWithoutReplacing(staging / kept.front(), outputDirectory, kept.front());
        ShelfFileMoves::removeQuietly(staging);
        if (!placed) {
            return std::unexpected(ShelfConversionError::fromFile(placed.error()));
        }
        return *placed;
    }
    // With several entries, or none, the staging folder itself becomes the result, so the metadata
    // folder has to go before it is placed.
    ShelfFileMoves::removeQuietly(staging / "__MACOSX");
    QString name = QFileInfo(archive).fileName();
    if (const QString extension = ShelfOutputNaming::pathExtension(name); !extension.isEmpty()) {
        // The extra 1 is the dot: for photos.zip the extension has 3 characters, 4 are cut, and
        // photos remains.
        name.chop(extension.size() + 1);
    }
    if (name.isEmpty()) {
        name = QStringLiteral("Archive");
    }
    // On success the staging folder has become the output, so only the failure path removes it.
    auto placed = ShelfFileMoves::placeWithoutReplacing(staging, outputDirectory, name.toStdString());
    if (!placed) {
        ShelfFileMoves::removeQuietly(staging);
        return std::unexpected(ShelfConversionError::fromFile(placed.error()));
    }
    return *placed;
}

}  // namespace orbly::ShelfArchive
