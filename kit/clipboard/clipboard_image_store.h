#pragma once

#include "kit/foundation/file_ops.h"
#include "kit/foundation/uuid.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

namespace orbly {

// One file per image item, named after the item's id, in a private folder; the folder
// is the index. Reads never leave the folder.
struct ClipboardImageStore {
    std::filesystem::path directory;

    // <base>/Orbly/Clipboard Images; the base is the user's data folder ($XDG_DATA_HOME).
    static std::filesystem::path defaultDirectory(const std::filesystem::path& baseFolder);
    // "png", "tiff" or "jpg" for the clipboard type the bytes were read as, else "img".
    static QString fileExtension(QStringView pasteboardType);

    // <directory>/<ID>.<extension>; creates nothing.
    std::filesystem::path fileURL(const Uuid& id, QStringView pasteboardType) const;

    // Writes the bytes atomically into the folder (created 0700 and set to 0700 again,
    // excluded from backups); the file gets 0600. Replaces an older file of that name.
    std::expected<std::filesystem::path, FileError> write(QByteArrayView bytes, const Uuid& id,
                                                          QStringView pasteboardType) const;
    // The bytes of a regular file directly inside the folder; nothing for anything else
    // (other folders, subfolders, symbolic links, missing files).
    std::optional<QByteArray> read(const std::filesystem::path& file) const;
    // Removes the file; errors are ignored.
    void deleteFile(const std::filesystem::path& file) const;
    // Removes every entry whose name (without extension) is not the id of a kept item.
    void prune(const std::set<Uuid>& keep) const;
    void removeAll() const { prune({}); }
    // The entries of the folder; empty when it cannot be listed.
    std::vector<std::filesystem::path> allFiles() const;

    // Largest file read back: the history's image budget.
    static constexpr std::size_t kMaxReadBytes = 64 * 1024 * 1024;
};

}  // namespace orbly
