#pragma once

#include <QIcon>
#include <QVariantMap>

namespace orbly {

// The app's info table, made at configure time (the build's version, the rights notice and
// the update feed and key): "CFBundleShortVersionString", "CFBundleVersion",
// "NSHumanReadableCopyright", "CorvanaWebsite", "CorvanaUpdateFeedURL", "CorvanaUpdatePublicKey". An empty
// build value leaves its entry out. Nothing the user's account can write changes it.
QVariantMap appInfo();

// The app's icon, compiled in: the window icon, which the views show wherever they draw the
// app's icon, so a run from the build tree (no icon theme holds it) draws it too.
QIcon appIcon();

}  // namespace orbly
