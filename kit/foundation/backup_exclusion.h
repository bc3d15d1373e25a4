#pragma once

#include <filesystem>
#include <optional>

// Keeping private files out of backups. Linux has no system-wide flag; backup tools that
// follow the freedesktop.org extended attributes read "user.xdg.robots.backup", so the
// mark is that attribute set to "false". File systems without user attributes (tmpfs on
// older kernels, some network mounts) simply keep no mark.
namespace orbly::backup_exclusion {

// Sets the mark; false when the file system refused it.
bool exclude(const std::filesystem::path& path);

// The mark as stored: true for excluded, false for a stored "true"; nothing when the file
// holds no mark or cannot be read.
std::optional<bool> isExcluded(const std::filesystem::path& path);

}  // namespace orbly::backup_exclusion
