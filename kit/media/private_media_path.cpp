/*
 * Chooses the route to the private media services from the system version and the user's switch,
 * and converts routes to and from text through one table that both directions search.
 */
#include "kit/media/private_media_path.h"

#include <array>

namespace orbly {
namespace {

struct PathName {
    PrivateMediaPath path;
    QStringView name;
};

constexpr std::array<PathName, 3> kPathNames{{
    {PrivateMediaPath::inProcess, u"inProcess"},
    {PrivateMediaPath::adapter, u"adapter"},
    {PrivateMediaPath::none, u"none"},
}};

}  // namespace

QString toString(PrivateMediaPath path) {
    for (const auto& entry : kPathNames) {
        if (entry.path == path) {
            return entry.name.toString();
        }
    }
    return {};
}

std::optional<PrivateMediaPath> privateMediaPathFromString(QStringView raw) {
    for (const auto& entry : kPathNames) {
        if (entry.name == raw) {
            return entry.path;
        }
    }
    return std::nullopt;
}

PrivateMediaPath choosePrivateMediaPath(int major, int minor, bool enabled) {
    if (!enabled || major < 14) {
        return PrivateMediaPath::none;
    }
    // The minor version counts only within 15: 15.3 goes on to in process, while 15.4 and 16.0
    // both take the helper.
    if (major > 15 || (major == 15 && minor >= 4)) {
        return PrivateMediaPath::adapter;
    }
    return PrivateMediaPath::inProcess;
}

}  // namespace orbly
