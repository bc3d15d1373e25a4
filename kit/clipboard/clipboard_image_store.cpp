/*
 * Keeps clipboard images as separate files in one folder, each named after an id with an extension
 * taken from its clipboard type. Writing prepares the folder first, then replaces the file
 * atomically, and reading accepts only paths whose parent is that folder. No list of files is held
 * in memory: pruning and listing walk the folder, and pruning matches entries to kept items by
 * parsing their names back into ids.
 */
#include "kit/clipboard/clipboard_image_store.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/backup_exclusion.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace orbly {
namespace fs = std::filesystem;

namespace {

// Standardised form for comparing folders: lexically normal, no trailing separator.
fs::path standardised(const fs::path& path) {
    // Purely lexical: the disk is not consulted and links are not resolved. "/a/x/../b/" first
    // becomes "/a/b/", which has an empty filename, so the parent step turns it into "/a/b". The
    // root is left alone.
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

// The system calls with symbolic links refused on open, so a link planted in the folder
// cannot lead a read outside it.
const FileOps& noFollowOps() {
    static const FileOps ops = [] {
        FileOps copy = FileOps::system();
        copy.open = [](const char* path, int flags, mode_t mode) {
            return ::open(path, flags | O_NOFOLLOW, mode);
        };
        return copy;
    }();
    return ops;
}

}  // namespace

fs::path ClipboardImageStore::defaultDirectory(const fs::path& baseFolder) {
    return baseFolder / "Orbly" / "Clipboard Images";
}

QString ClipboardImageStore::fileExtension(QStringView pasteboardType) {
    if (pasteboardType == u"public.png") {
        return QStringLiteral("png");
    }
    if (pasteboardType == u"public.tiff") {
        return QStringLiteral("tiff");
    }
    if (pasteboardType == u"public.jpeg") {
        return QStringLiteral("jpg");
    }
    return QStringLiteral("img");
}

fs::path ClipboardImageStore::fileURL(const Uuid& id, QStringView pasteboardType) const {
    // The extension is part of the name, so writing the same id under another type creates a
    // second file instead of replacing the first.
    return directory / (id.toString() + "." + fileExtension(pasteboardType).toStdString());
}

std::expected<fs::path, FileError> ClipboardImageStore::write(QByteArrayView bytes, const Uuid& id,
                                                              QStringView pasteboardType) const {
    if (auto made = ensureDirectory(directory); !made) {
        return std::unexpected(made.error());
    }
    // A folder that already existed may have a wider mode, so the mode is set on every write,
    // before any image bytes go in.
    if (::chmod(directory.c_str(), 0700) != 0) {
        // Braced initialisers run left to right, so errno is copied before string() can allocate
        // and change it.
        return std::unexpected(FileError{"chmod", errno, directory.string()});
    }
    backup_exclusion::exclude(directory);
    const fs::path file = fileURL(id, pasteboardType);
    if (auto written = writeFileAtomically(
            file, std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())), 0600);
        !written) {
        return std::unexpected(written.error());
    }
    if (::chmod(file.c_str(), 0600) != 0) {
        return std::unexpected(FileError{"chmod", errno, file.string()});
    }
    return file;
}

std::optional<QByteArray> ClipboardImageStore::read(const fs::path& file) const {
    // Comparing normalised parents refuses both subfolders and paths that climb out with "..",
    // while a trailing separator on the directory makes no difference.
    if (!file.has_filename() || standardised(file.parent_path()) != standardised(directory)) {
        return std::nullopt;
    }
    auto bytes = readFile(file, kMaxReadBytes, noFollowOps());
    if (!bytes) {
        return std::nullopt;
    }
    return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
}

void ClipboardImageStore::deleteFile(const fs::path& file) const {
    std::error_code ignored;
    fs::remove(file, ignored);
}

void ClipboardImageStore::prune(const std::set<Uuid>& keep) const {
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    if (error) {
        return;
    }
    for (const fs::directory_entry& entry : entries) {
        // Only the stem is parsed, so a kept id protects its file whatever the extension. A name
        // that is no id gives nothing and is removed, as is everything when the set is empty.
        const std::optional<Uuid> id = Uuid::parse(entry.path().stem().string());
        if (id && keep.contains(*id)) {
            continue;
        }
        std::error_code ignored;
        // remove_all removes a symbolic link itself, never what it points to.
        fs::remove_all(entry.path(), ignored);
    }
}

std::vector<fs::path> ClipboardImageStore::allFiles() const {
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    if (error) {
        return {};
    }
    for (const fs::directory_entry& entry : entries) {
        files.push_back(entry.path());
    }
    return files;
}

}  // namespace orbly
