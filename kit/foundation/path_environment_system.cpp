#include "kit/foundation/app_paths.h"

#include <pwd.h>

#include <vector>

// Kept apart from app_paths.cpp so that a statically linked program using only
// withoutUserDatabase() does not pull in the user-database lookup.
namespace orbly {

PathEnvironment PathEnvironment::system() {
    PathEnvironment env = withoutUserDatabase();
    env.passwordHome = [](uid_t uid) -> std::optional<std::string> {
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
            found->pw_dir == nullptr) {
            return std::nullopt;
        }
        return std::string(found->pw_dir);
    };
    return env;
}

}  // namespace orbly
