/*
 * Marks a file through one extended attribute and reads that mark back. Both functions use the
 * same name and value, so what exclude stores is what isExcluded compares against.
 */
#include "kit/foundation/backup_exclusion.h"

#include <sys/xattr.h>

#include <cstring>
#include <string_view>

namespace orbly::backup_exclusion {
namespace {
constexpr char kAttribute[] = "user.xdg.robots.backup";
constexpr std::string_view kExcluded = "false";
}  // namespace

bool exclude(const std::filesystem::path& path) {
    // Flags of 0 create the attribute or replace an existing value.
    return ::setxattr(path.c_str(), kAttribute, kExcluded.data(), kExcluded.size(), 0) == 0;
}

std::optional<bool> isExcluded(const std::filesystem::path& path) {
    char value[16] = {};
    // A value longer than the buffer fails with ERANGE and so reads as no mark.
    const ssize_t size = ::getxattr(path.c_str(), kAttribute, value, sizeof value);
    if (size < 0) {
        return std::nullopt;
    }
    return std::string_view(value, static_cast<std::size_t>(size)) == kExcluded;
}

}  // namespace orbly::backup_exclusion
