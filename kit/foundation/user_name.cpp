/*
 * Looks up the real user id with the reentrant getpwuid_r, whose strings live in the local buffer,
 * so the name is converted before returning.
 */
#include "kit/foundation/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace orbly {

QString currentUserName() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
        return QString::fromLocal8Bit(found->pw_name);
    }
    return qEnvironmentVariable("USER");
}

}  // namespace orbly
