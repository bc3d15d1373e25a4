#include "app/dictation/external_engine_path_trust.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace orbly::ExternalEnginePathTrust {

namespace {

using Transport = DictationExternalEngineConfiguration::Transport;

std::optional<struct stat> statFollowing(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info;
}

// The path with its last component removed, as written ("/a/b" → "/a", "/a" → "/").
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::optional<std::string> resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) {
        return std::nullopt;
    }
    return std::string(buffer);
}

bool parentsTrusted(const std::string& path, std::uint32_t user) {
    const auto real = resolved(path);
    if (!real) {
        return false;
    }
    std::vector<std::string> folders{parentOf(path)};
    if (const std::string realFolder = parentOf(*real); realFolder != folders.front()) {
        folders.push_back(realFolder);
    }
    for (const std::string& folder : folders) {
        const auto info = statFollowing(folder);
        if (!info || !S_ISDIR(info->st_mode) ||
            !DictationExternalPathTrust::isTrustedDirectory(info->st_uid, info->st_mode, user)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<QString> appInstallRoot() {
    if (QCoreApplication::instance() == nullptr) {
        return std::nullopt;
    }
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

bool parentDirectoriesAreTrusted(const QString& path, std::uint32_t user) {
    return parentsTrusted(QFile::encodeName(path).toStdString(), user);
}

bool isTrusted(const DictationExternalEngineConfiguration& configuration, const std::optional<QString>& installRoot,
               std::uint32_t user) {
    if (configuration.validate(installRoot)) {
        return false;
    }
    const std::string path = QFile::encodeName(configuration.transport.path).toStdString();
    if (configuration.transport.kind == Transport::Kind::unixSocket) {
        const auto info = statFollowing(path);
        if (!info || !S_ISSOCK(info->st_mode) || !DictationExternalPathTrust::isTrustedSocket(info->st_uid, user)) {
            return false;
        }
        return parentsTrusted(path, user);
    }
    if (::access(path.c_str(), X_OK) != 0) {
        return false;
    }
    const auto info = statFollowing(path);
    if (!info || !S_ISREG(info->st_mode) ||
        !DictationExternalPathTrust::isTrustedExecutable(info->st_uid, info->st_mode, user)) {
        return false;
    }
    return parentsTrusted(path, user);
}

bool isTrusted(const DictationExternalEngineConfiguration& configuration) {
    return isTrusted(configuration, appInstallRoot(), static_cast<std::uint32_t>(::getuid()));
}

}  // namespace orbly::ExternalEnginePathTrust
