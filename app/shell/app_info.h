#pragma once

#include <QVariantMap>

namespace orbly {

// The app's info table, made at configure time (the build's version, the rights notice and
// the update feed and key): "CFBundleShortVersionString", "CFBundleVersion",
// "NSHumanReadableCopyright", "CorvanaUpdateFeedURL", "CorvanaUpdatePublicKey". An empty
// build value leaves its entry out. Nothing the user's account can write changes it.
QVariantMap appInfo();

}  // namespace orbly
