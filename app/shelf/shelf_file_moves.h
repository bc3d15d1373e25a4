#pragma once

#include "kit/foundation/file_ops.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

// Moving and copying the shelf's files without ever replacing one: every destination is
// taken only while nothing has its name (EEXIST otherwise), whatever happened since a name
// was chosen.
namespace orbly::ShelfFileMoves {

// A copy at `to` made only where nothing is: files opened with O_EXCL, folders made with
// mkdir (their contents are copied into the new folder), symbolic links as links, every
// one with the original's access and modification times. A partial copy is removed again.
std::expected<void, FileError> copyExclusively(const std::filesystem::path& from, const std::filesystem::path& to);

// A rename that refuses an existing `to`; across file systems a copy as above, then the
// source is removed.
std::expected<void, FileError> moveExclusively(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves `from` into `folder` under the first free numbered form of `name` ("name",
// "stem 2.ext" … "stem 9999.ext", then the stem and a new UUID); the next name on EEXIST.
// `from` stays where it was on failure.
std::expected<std::filesystem::path, FileError> placeWithoutReplacing(const std::filesystem::path& from,
                                                                     const std::filesystem::path& folder,
                                                                     std::string_view name);

// Removes a file or a whole folder; errors are ignored.
void removeQuietly(const std::filesystem::path& path);

// The size of a regular file; none for a folder or what cannot be read.
std::optional<std::int64_t> fileByteCount(const std::filesystem::path& path);

}  // namespace orbly::ShelfFileMoves
