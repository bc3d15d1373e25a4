#pragma once

#include "kit/foundation/file_ops.h"

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// Placing a new file under a free name without ever replacing one: the bytes go to a
// temporary file of their own first, which then takes the first name nothing has, in one
// step (a name checked free and written later can be taken in between).
namespace orbly {

// The most numbered names tried ("stem 9999.ext" at most).
inline constexpr int kMaxPlacementNumber = 9999;

// The name for the n-th try: the name itself for 1, else "stem n.ext" (the extension after
// the last dot that does not start the name; none: "name n").
std::string numberedFileName(std::string_view name, int number);

// The bytes in a new, synced file of its own in `folder` (".place.<uuid>.tmp", `mode`
// whatever the umask); removed again on failure.
std::expected<std::filesystem::path, FileError> writeTemporaryFile(const std::filesystem::path& folder,
                                                                   std::string_view bytes, mode_t mode = 0600);
// The same with a copy of the regular file at `source`.
std::expected<std::filesystem::path, FileError> copyToTemporaryFile(const std::filesystem::path& folder,
                                                                    const std::filesystem::path& source,
                                                                    mode_t mode = 0600);

// Gives the temporary file (in `folder`) the first free numbered name of `name`, each taken
// only while nothing has it (EEXIST: the next number), and syncs the folder. On failure, or
// with every name up to kMaxPlacementNumber taken (rename/EEXIST), the temporary is removed.
std::expected<std::filesystem::path, FileError> placeExclusively(const std::filesystem::path& temporary,
                                                                 const std::filesystem::path& folder,
                                                                 std::string_view name);

// writeTemporaryFile, then placeExclusively.
std::expected<std::filesystem::path, FileError> writeNewFile(const std::filesystem::path& folder,
                                                             std::string_view name, std::string_view bytes,
                                                             mode_t mode = 0600);

}  // namespace orbly
