#pragma once

#include "kit/foundation/file_ops.h"

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Whole-file reads and writes. A write either replaces the file completely or leaves
// the old one as it was, even if the program or the machine stops half way.
namespace orbly {

// Writes `bytes` to a new temporary file next to `path` (created exclusively, with
// `mode` whatever the umask), syncs it, renames it over `path` and syncs the folder.
// On failure the temporary file is removed and any old file is left untouched; the
// error names the call that failed. The folder must exist.
// The temporary file is ".<name>.<12 hex>.tmp", or `temporaryName` when a caller's file
// format fixes its own (a plain file name; a name that is taken fails with open/EEXIST).
std::expected<void, FileError> writeFileAtomically(const std::filesystem::path& path,
                                                   std::string_view bytes, mode_t mode = 0600,
                                                   const FileOps& ops = FileOps::system(),
                                                   std::string_view temporaryName = {});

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

// Moves `path` aside under a name of its own, "<file name>.<UTC time>.corrupt" with the
// time in ISO 8601 basic form ("settings.json.20260301T102030Z.corrupt"; "-2", "-3", …
// after the time for copies made within one second), so no aside copy ever replaces
// another; then removes the oldest other such copies of the file so that `keep` (at
// least 1) are left, the new one always among them, whatever the stamps of the others
// (a clock that was once ahead). `now` is wall time in seconds since 1970.
std::expected<std::filesystem::path, FileError> moveAsideStamped(const std::filesystem::path& path, double now,
                                                                 std::size_t keep,
                                                                 const FileOps& ops = FileOps::system());

// Renames `from` to `to` only when nothing has that name yet (EEXIST otherwise); file
// systems without the no-replace rename get a link and an unlink, which refuse an
// existing name as well.
int renameExclusively(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes what an interrupted writeFileAtomically left beside its target: the files
// ".<target>.<12 hex>.tmp" in `folder` whose target name `isTarget` accepts. Writes in
// progress in this process keep theirs; nothing else is touched and failures are
// ignored. Only the process that owns the files calls it, when it loads or saves them.
void removeStaleTemporaries(const std::filesystem::path& folder,
                            const std::function<bool(std::string_view targetName)>& isTarget,
                            const FileOps& ops = FileOps::system());
// The same for the one file at `path`.
void removeStaleTemporaries(const std::filesystem::path& path, const FileOps& ops = FileOps::system());
// The same for temporaries whose name a file format fixes (writeFileAtomically's
// `temporaryName`): the files in `folder` whose whole name `isTemporary` accepts.
void removeStaleNamedTemporaries(const std::filesystem::path& folder,
                                 const std::function<bool(std::string_view name)>& isTemporary,
                                 const FileOps& ops = FileOps::system());

// Removes a file; a file that is already gone is fine.
std::expected<void, FileError> removeFile(const std::filesystem::path& path,
                                          const FileOps& ops = FileOps::system());

}  // namespace orbly
