/*
 * Decides whether a configured engine may be used, and explains a refusal in words. The check goes
 * from cheap to costly: the configuration's own validation, one stat of the target, the owner and
 * mode rules for a program or a socket, and then the folders that lead to it. The first rule that
 * fails ends the check and becomes the refusal, so the order of the tests decides which reason is
 * shown. The yes-or-no functions are negations of the refusing ones, so both forms agree. No state
 * is kept between calls.
 */
#include "app/dictation/external_engine_path_trust.h"

#include "kit/foundation/l10n.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace orbly {

QString ExternalEngineRefusal::text() const {
    // The English text doubles as the lookup key, and %@ marks where the path goes. The reasons
    // that name no file skip this helper.
    const auto format = [this](const char* english) {
        return L10n::format(QStringLiteral("DictationLibrary"), QString::fromUtf8(english), {path});
    };
    switch (kind) {
    case Kind::disabled:
        return L10n::string(QStringLiteral("DictationLibrary"), QStringLiteral("it is switched off"));
    case Kind::emptyPath:
        return L10n::string(QStringLiteral("DictationLibrary"), QStringLiteral("no path is set"));
    case Kind::relativePath:
        return format("%@ is not an absolute path");
    case Kind::ownProgram:
        return format("%@ is one of Orbly's own programs");
    case Kind::missing:
        return format("%@ does not exist");
    case Kind::notExecutable:
        return format("%@ is not executable");
    case Kind::notProgramFile:
        return format("%@ is not a program file");
    case Kind::notSocket:
        return format("%@ is not a socket");
    case Kind::ownedByOther:
        return format("%@ belongs to another user");
    case Kind::writableByOthers:
        return format("others can change %@");
    case Kind::folderOwnedByOther:
        return format("the folder %@ belongs to another user");
    case Kind::folderWritableByOthers:
        return format("others can write to the folder %@");
    }
    // Reached only by a value outside the enum, since each listed kind returns above.
    return {};
}

namespace ExternalEnginePathTrust {

namespace {

using Transport = DictationExternalEngineConfiguration::Transport;
using Kind = ExternalEngineRefusal::Kind;

// Longer than any chain the kernel follows (40).
constexpr int kMaxLinks = 64;

// Follows links, so the owner and mode are those of the file at the end. Any failure of stat gives
// nothing, a folder that may not be searched as well as a name that does not exist, and callers
// report both as missing.
std::optional<struct stat> statFollowing(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info;
}

// The path with its last component removed, as written ("/a/b" → "/a", "/a" → "/").
std::string parentOf(const std::string& path) {
    // Works on the text alone and leaves ".." for the kernel to resolve when the folder is looked
    // up. A bare name such as "engine" gives ".".
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::optional<std::string> resolved(const std::string& path) {
    char buffer[PATH_MAX];
    // realpath needs every component to exist and writes at most PATH_MAX bytes, which is the size
    // of the buffer.
    if (::realpath(path.c_str(), buffer) == nullptr) {
        return std::nullopt;
    }
    return std::string(buffer);
}

// Turns the bytes used for system calls back into the QString that a refusal shows, undoing the
// encodeName of the callers.
ExternalEngineRefusal refused(Kind kind, const std::string& path) {
    return {kind, QFile::decodeName(QByteArray::fromStdString(path))};
}

// The folders the rule looks at, in order and each once: the folder of every link of the
// chain from `path` to its file (the path as written first), then the file's own folder.
std::optional<std::vector<std::string>> foldersOf(const std::string& path) {
    // Resolving first means that a dangling link or a loop is refused here, before the chain is
    // walked by hand.
    const auto real = resolved(path);
    if (!real) {
        return std::nullopt;
    }
    std::vector<std::string> folders;
    const auto add = [&folders](const std::string& folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    };
    std::string current = path;
    for (int links = 0; links < kMaxLinks; ++links) {
        // Added before the lstat, so a path that is no link at all still contributes the folder it
        // was written in.
        add(parentOf(current));
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0) {
            return std::nullopt;
        }
        // readlink adds no terminating null and returns the byte count, so the string is cut to
        // that length.
        target.resize(static_cast<std::size_t>(length));
        // A relative link is read from the folder that holds it, as the kernel reads it.
        current = target.front() == '/' ? target : parentOf(current) + '/' + target;
    }
    // Also covers a folder that is itself reached through a link: for /opt/current/engine with
    // current pointing to /opt/v2, the list is /opt/current and then /opt/v2.
    add(parentOf(*real));
    return folders;
}

// Returns the refusal of the first folder that fails, in the order of foldersOf, so the folder as
// written is named before those behind links.
std::optional<ExternalEngineRefusal> foldersRefusal(const std::string& path, std::uint32_t user) {
    const auto folders = foldersOf(path);
    if (!folders) {
        return refused(Kind::missing, path);
    }
    for (const std::string& folder : *folders) {
        const auto info = statFollowing(folder);
        if (!info || !S_ISDIR(info->st_mode)) {
            return refused(Kind::missing, folder);
        }
        // The owner is tested apart from the kit's rule so that a foreign owner gets its own
        // reason. What the kit refuses after this is put down to the mode.
        if (info->st_uid != user && info->st_uid != 0) {
            return refused(Kind::folderOwnedByOther, folder);
        }
        if (!DictationExternalPathTrust::isTrustedDirectory(info->st_uid, info->st_mode, user)) {
            return refused(Kind::folderWritableByOthers, folder);
        }
    }
    return std::nullopt;
}

ExternalEngineRefusal refusalOf(DictationExternalEngineConfiguration::Problem problem, const QString& path) {
    using Problem = DictationExternalEngineConfiguration::Problem;
    switch (problem) {
    case Problem::disabled:
        return {Kind::disabled, path};
    case Problem::emptyPath:
        return {Kind::emptyPath, path};
    case Problem::relativePath:
        return {Kind::relativePath, path};
    case Problem::insideAppBundle:
        return {Kind::ownProgram, path};
    }
    // A problem value that the switch does not know still ends in a refusal, never in a pass.
    return {Kind::disabled, path};
}

}  // namespace

std::optional<QString> appInstallRoot() {
    if (QCoreApplication::instance() == nullptr) {
        return std::nullopt;
    }
    // An executable in /opt/orbly/bin gives /opt/orbly. cleanPath works on the text and does not
    // ask the file system.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

std::optional<ExternalEngineRefusal> folderRefusal(const QString& path, std::uint32_t user) {
    return foldersRefusal(QFile::encodeName(path).toStdString(), user);
}

bool parentDirectoriesAreTrusted(const QString& path, std::uint32_t user) {
    return !folderRefusal(path, user);
}

std::optional<ExternalEngineRefusal> refusal(const DictationExternalEngineConfiguration& configuration,
                                             const std::optional<QString>& installRoot, std::uint32_t user) {
    // Comes before any file access, so a disabled, empty or relative path is never looked up.
    if (const auto problem = configuration.validate(installRoot)) {
        return refusalOf(*problem, configuration.transport.path);
    }
    const std::string path = QFile::encodeName(configuration.transport.path).toStdString();
    const auto info = statFollowing(path);
    if (!info) {
        return refused(Kind::missing, path);
    }
    // A socket is judged by its type and owner; its mode bits are not consulted here. The folder
    // rule is the same as for programs.
    if (configuration.transport.kind == Transport::Kind::unixSocket) {
        if (!S_ISSOCK(info->st_mode)) {
            return refused(Kind::notSocket, path);
        }
        if (!DictationExternalPathTrust::isTrustedSocket(info->st_uid, user)) {
            return refused(Kind::ownedByOther, path);
        }
        return foldersRefusal(path, user);
    }
    if (!S_ISREG(info->st_mode)) {
        return refused(Kind::notProgramFile, path);
    }
    // access answers for the real user id of this process, whatever `user` was passed in.
    if (::access(path.c_str(), X_OK) != 0) {
        return refused(Kind::notExecutable, path);
    }
    // As with folders, the owner is tested first to keep the two reasons apart. With `user` 1000,
    // a file of user 1001 stops here, while a file of user 1000 with mode 0775 passes this test
    // and is refused below because its group may write.
    if (info->st_uid != user && info->st_uid != 0) {
        return refused(Kind::ownedByOther, path);
    }
    if (!DictationExternalPathTrust::isTrustedExecutable(info->st_uid, info->st_mode, user)) {
        return refused(Kind::writableByOthers, path);
    }
    return foldersRefusal(path, user);
}

bool isTrusted(const DictationExternalEngineConfiguration& configuration, const std::optional<QString>& installRoot,
               std::uint32_t user) {
    return !refusal(configuration, installRoot, user);
}

std::optional<ExternalEngineRefusal> refusal(const DictationExternalEngineConfiguration& configuration) {
    // The real user id matches the one that access uses in the full check.
    return refusal(configuration, appInstallRoot(), static_cast<std::uint32_t>(::getuid()));
}

bool isTrusted(const DictationExternalEngineConfiguration& configuration) {
    return !refusal(configuration);
}

}  // namespace ExternalEnginePathTrust

}  // namespace orbly
