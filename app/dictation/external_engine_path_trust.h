#pragma once

#include "kit/dictation/dictation_external_engine_configuration.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orbly {

// Whether the user's external engine may be launched or connected: neither the target nor
// the folders holding it can have been put there or changed by another user. The owner
// and mode rules are the kit's (DictationExternalPathTrust); this reads the file system.
// Reads only, keeps no state; any thread.
namespace ExternalEnginePathTrust {

// The folder holding "bin/Orbly" of the running app (the parent of the executable's
// folder); none without an application object.
std::optional<QString> appInstallRoot();

// The folder holding `path` as written and the folder holding it with every link
// resolved (once when they are the same) are each owned by `user` or root, and not
// writable by others unless sticky. A path that does not resolve is not trusted.
bool parentDirectoriesAreTrusted(const QString& path, std::uint32_t user);

// The configuration is usable (`validate(installRoot)`) and its program or socket passes
// the rules for `user`. Program: executable for this process, a regular file, owned by
// `user` or root, writable by neither group nor others. Socket: a socket owned by `user`
// or root. Links are followed.
bool isTrusted(const DictationExternalEngineConfiguration& configuration, const std::optional<QString>& installRoot,
               std::uint32_t user);

// The check for this process: the app's install root and the real user id.
bool isTrusted(const DictationExternalEngineConfiguration& configuration);

}  // namespace ExternalEnginePathTrust

}  // namespace orbly
