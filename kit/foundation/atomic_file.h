#pragma once

#include "kit/foundation/file_ops.h"

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// Whole-file reads and writes. A write either replaces the file completely or leaves
// the old one as it was, even if the program or the machine stops half way.
namespace orbly {

// Writes `bytes` to a new temporary file next to `path` (created exclusively, with
// `mode` whatever the umask), syncs it, renames it over `path` and syncs the folder.
// On failure the temporary file is removed and any old file is left untouched; the
// error names the call that failed. The folder must exist.
std::expected<void, FileError> writeFileAtomically(const std::filesystem::path& path,
                                                   std::string_view bytes, mode_t mode = 0600,
                                                   const FileOps& ops = FileOps::system());

// Reads a whole regular file of at most `maxBytes` bytes. A missing file gives an error
// whose isMissing() is true; a larger file gives read/EFBIG.
std::expected<std::string, FileError> readFile(const std::filesystem::path& path,
                                               std::size_t maxBytes,
                                               const FileOps& ops = FileOps::system());

// Renames `path` to `asideName` in the same folder and returns the new path. An older
// aside copy of that name is replaced (rename removes it in the same step); nothing
// else is removed. `asideName` is a plain file name.
std::expected<std::filesystem::path, FileError> moveAside(const std::filesystem::path& path,
                                                          std::string_view asideName,
                                                          const FileOps& ops = FileOps::system());

// Removes a file; a file that is already gone is fine.
std::expected<void, FileError> removeFile(const std::filesystem::path& path,
                                          const FileOps& ops = FileOps::system());

}  // namespace orbly
