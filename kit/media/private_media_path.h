#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orbly {

// How the system's private media services are reached. Raw values equal the case names.
enum class PrivateMediaPath {
    // The app reads them itself.
    inProcess,
    // The now-playing helper process reads them.
    adapter,
    none,
};

QString toString(PrivateMediaPath path);
std::optional<PrivateMediaPath> privateMediaPathFromString(QStringView raw);

// From the system version and whether following any app is switched on: none when off or
// before 14, the helper from 15.4 on, in process for 14 to 15.3.
PrivateMediaPath choosePrivateMediaPath(int major, int minor, bool enabled);

}  // namespace orbly
