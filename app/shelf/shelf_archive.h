#pragma once

#include "app/shelf/shelf_conversion.h"

#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <optional>

// Zip and unzip in process. Archives come from outside: extraction refuses ".." and
// absolute paths and never writes through a symbolic link, restores no owner and no
// set-id bit; a refused entry fails the whole unzip.
namespace orbly::ShelfArchive {

// One item keeps its own name at the archive's root ("Report.zip"); several are gathered
// in a hidden ".zip-<UUID>" folder first (two a.txt become a.txt and "a 2.txt") and sit at
// the root of "Archive.zip". The archive never replaces a file ("Archive 2.zip"). The token
// is checked between entries and every 1 MiB; a cancel removes the partial archive.
ShelfConversionExpected<std::filesystem::path> zipItems(const QStringList& items,
                                                        const std::filesystem::path& outputDirectory,
                                                        ShelfCancelToken& token);

// Extracts into a hidden ".unzip-<UUID>" folder; one top-level entry besides "__MACOSX"
// and ".DS_Store" is moved out under its own (free) name, otherwise the folder itself
// becomes the output, named after the archive. An output that passes `maxOutputBytes`
// (`unzipLimit` of the archive and the disk when none) stops the unzip with `tooLarge`.
// Nothing is left on failure or cancel.
ShelfConversionExpected<std::filesystem::path> unzipArchive(const QString& archive,
                                                            const std::filesystem::path& outputDirectory,
                                                            ShelfCancelToken& token,
                                                            std::optional<std::int64_t> maxOutputBytes = std::nullopt);

// How many bytes an unzip may write: 100 times the archive and at least 1 GiB, but never
// more than the free space less 256 MiB.
std::int64_t unzipLimit(std::int64_t archiveBytes, std::optional<std::int64_t> freeBytes);

}  // namespace orbly::ShelfArchive
