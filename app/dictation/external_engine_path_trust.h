#pragma once

#include "kit/dictation/dictation_external_engine_configuration.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orbly {

// Why the user's external engine may not be run, with the file or folder concerned.
struct ExternalEngineRefusal {
    enum class Kind {
        disabled,
        emptyPath,
        relativePath,
        // One of Orbly's own files.
        ownProgram,
        missing,
        notExecutable,
        notProgramFile,
        notSocket,
        ownedByOther,
        // Group- or world-writable.
        writableByOthers,
        folderOwnedByOther,
        // World-writable without the sticky bit.
        folderWritableByOthers,
    };

    Kind kind = Kind::missing;
    QString path;

    // The reason as "External engine not used: <reason>" ends ("others can change
    // /usr/local/bin/engine").
    QString text() const;

    bool operator==(const ExternalEngineRefusal&) const = default;
};

// Whether the user's external engine may be launched or connected: neither the target nor
// the folders holding it can have been put there or changed by another user. The owner
// and mode rules are the kit's (DictationExternalPathTrust); this reads the file system.
// Reads only, keeps no state; any thread.
namespace ExternalEnginePathTrust {

// The folder holding "bin/Orbly" of the running app (the parent of the executable's
// folder); none without an application object.
std::optional<QString> appInstallRoot();

// Every folder on the way to `path`'s file passes the folder rule for `user`: the folder
// holding the path as written, the folder holding each link of a chain of symbolic links
// and the folder holding the file the chain ends at. A folder passes when it is owned by
// `user` or root and not writable by others unless sticky. A path that does not resolve
// is refused.
std::optional<ExternalEngineRefusal> folderRefusal(const QString& path, std::uint32_t user);
bool parentDirectoriesAreTrusted(const QString& path, std::uint32_t user);

// Nothing when the configuration is usable (`validate(installRoot)`) and its program or
// socket passes the rules for `user`. Program: executable for this process, a regular
// file, owned by `user` or root, writable by neither group nor others. Socket: a socket
// owned by `user` or root. Links are followed.
std::optional<ExternalEngineRefusal> refusal(const DictationExternalEngineConfiguration& configuration,
                                             const std::optional<QString>& installRoot, std::uint32_t user);
bool isTrusted(const DictationExternalEngineConfiguration& configuration, const std::optional<QString>& installRoot,
               std::uint32_t user);

// The check for this process: the app's install root and the real user id.
std::optional<ExternalEngineRefusal> refusal(const DictationExternalEngineConfiguration& configuration);
bool isTrusted(const DictationExternalEngineConfiguration& configuration);

}  // namespace ExternalEnginePathTrust

}  // namespace orbly
