/*
 * Works out the app's folders and socket paths from a PathEnvironment, and creates folders with
 * mode 0700. The data and settings folders come from an absolute XDG variable or else from the
 * home folder; the socket paths build on socketsFolder, whose last resort is the data folder. When
 * no source is usable the result is empty, and callers must check for that. Computing a path
 * creates nothing, so a folder has to be made with ensureDirectory or ensurePrivateDirectory
 * before files go into it.
 */
#include "kit/foundation/app_paths.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orbly {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppName = "Orbly";

// XDG: a variable that is unset, empty or relative is ignored.
std::optional<fs::path> absoluteVariable(const PathEnvironment& env, const char* name) {
    const auto value = env.variable(name);
    if (!value || value->empty() || (*value)[0] != '/') {
        return std::nullopt;
    }
    return fs::path(*value);
}

std::optional<fs::path> xdgFolder(const PathEnvironment& env, const char* variable,
                                  const char* fallbackUnderHome) {
    // With XDG_DATA_HOME=/data the data folder is /data/Orbly and home is not consulted; with the
    // variable set to "data" it is ignored and ~/.local/share/Orbly is used.
    if (auto base = absoluteVariable(env, variable)) {
        return *base / kAppName;
    }
    if (auto home = homeFolder(env)) {
        return *home / fallbackUnderHome / kAppName;
    }
    return std::nullopt;
}

std::optional<fs::path> inSocketsFolder(const PathEnvironment& env, const char* name) {
    if (auto folder = socketsFolder(env)) {
        return *folder / name;
    }
    return std::nullopt;
}

}  // namespace

PathEnvironment PathEnvironment::withoutUserDatabase() {
    PathEnvironment env;
    env.variable = [](const char* name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name)) {
            // Copied at once, because a later change to the environment can invalidate the pointer
            // from getenv.
            return std::string(value);
        }
        return std::nullopt;
    };
    env.passwordHome = [](uid_t) -> std::optional<std::string> { return std::nullopt; };
    env.isOwnedFolder = [](const fs::path& path, uid_t uid) {
        // stat follows symbolic links, so a link to a folder owned by uid counts as well.
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid;
    };
    env.uid = ::getuid();
    return env;
}

std::optional<fs::path> homeFolder(const PathEnvironment& env) {
    if (auto home = absoluteVariable(env, "HOME")) {
        return home;
    }
    // The database entry must pass the same tests as HOME: present, not empty and absolute.
    if (const auto home = env.passwordHome(env.uid); home && !home->empty() && (*home)[0] == '/') {
        return fs::path(*home);
    }
    return std::nullopt;
}

std::optional<fs::path> appFolder(const PathEnvironment& env) {
    return xdgFolder(env, "XDG_DATA_HOME", ".local/share");
}

std::optional<fs::path> configFolder(const PathEnvironment& env) {
    return xdgFolder(env, "XDG_CONFIG_HOME", ".config");
}

std::optional<fs::path> socketsFolder(const PathEnvironment& env) {
    if (auto runtime = absoluteVariable(env, "XDG_RUNTIME_DIR")) {
        return *runtime / kAppName;
    }
    // For user 1000 this is /run/user/1000. Unlike the variable, this path is a guess, so it is
    // used only once the folder is known to exist and belong to the user.
    const fs::path runtime = env.runUserRoot / std::to_string(env.uid);
    if (env.isOwnedFolder(runtime, env.uid)) {
        return runtime / kAppName;
    }
    return appFolder(env);
}

std::optional<fs::path> agentSocketPath(const PathEnvironment& env) {
    return inSocketsFolder(env, "orbly.sock");
}

std::optional<fs::path> activitySocketPath(const PathEnvironment& env) {
    return inSocketsFolder(env, "activity.sock");
}

std::optional<fs::path> bridgeSocketPath(const PathEnvironment& env) {
    return inSocketsFolder(env, "bridge.sock");
}

// Walks down the path one part at a time: for /a/b it tries /a, then /a/b. It calls mkdir first
// and looks at what is there only after EEXIST, so another process making the same folder
// meanwhile causes no error. Folders made before a failure stay.
std::expected<void, FileError> ensureDirectory(const fs::path& path) {
    fs::path current;
    for (const auto& part : path) {
        current /= part;
        // The root needs no making, and a trailing slash yields an empty last part.
        if (part == "/" || part.empty()) {
            continue;
        }
        if (::mkdir(current.c_str(), 0700) == 0) {
            // mkdir applied the umask.
            if (::chmod(current.c_str(), 0700) != 0) {
                return std::unexpected(FileError{"chmod", errno, current.string()});
            }
            continue;
        }
        const int errnum = errno;
        if (errnum != EEXIST) {
            return std::unexpected(FileError{"mkdir", errnum, current.string()});
        }
        struct stat info {};
        // stat follows links, so a symbolic link to a folder is accepted as a part of the path.
        if (::stat(current.c_str(), &info) != 0) {
            return std::unexpected(FileError{"stat", errno, current.string()});
        }
        // EEXIST only says that the name is taken, perhaps by a regular file, so the type has to
        // be checked.
        if (!S_ISDIR(info.st_mode)) {
            return std::unexpected(FileError{"mkdir", ENOTDIR, current.string()});
        }
    }
    return {};
}

std::expected<void, PrivateDirectoryError> ensurePrivateDirectory(const fs::path& path) {
    if (auto made = ensureDirectory(path); !made) {
        return std::unexpected(PrivateDirectoryError{PrivateDirectoryError::Step::create, made.error()});
    }
    struct stat info {};
    // lstat describes a symbolic link itself, so a path that ends in a link's name fails the
    // S_ISDIR test below and is left alone.
    if (::lstat(path.c_str(), &info) != 0) {
        return std::unexpected(PrivateDirectoryError{PrivateDirectoryError::Step::tighten, {"lstat", errno, path.string()}});
    }
    // Success does not promise mode 0700, since a folder of another user also returns here. The
    // mask includes the set-ID and sticky bits, so 02700 is not taken for 0700.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 07777) == 0700) {
        return {};
    }
    if (::chmod(path.c_str(), 0700) != 0) {
        return std::unexpected(PrivateDirectoryError{PrivateDirectoryError::Step::tighten, {"chmod", errno, path.string()}});
    }
    return {};
}

}  // namespace orbly
