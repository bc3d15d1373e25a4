#pragma once

#include "kit/foundation/file_ops.h"

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Where the app keeps its files and sockets. The app, orbly-hook and the shell tool all
// compute these here, so an agent started from ssh or cron finds the same sockets as
// the app.
namespace orbly {

// What the paths depend on, as lookups so tests can cover every case.
struct PathEnvironment {
    // An environment variable, or nothing when unset.
    std::function<std::optional<std::string>(const char* name)> variable;
    // The user's home folder from the password database, for when HOME is unusable.
    std::function<std::optional<std::string>(uid_t uid)> passwordHome;
    // Whether `path` exists, is a folder and is owned by `uid`.
    std::function<bool(const std::filesystem::path& path, uid_t uid)> isOwnedFolder;
    uid_t uid = 0;
    // Where per-user runtime folders live.
    std::filesystem::path runUserRoot = "/run/user";

    // The process's own environment and user.
    static PathEnvironment system();
    // The same without the user database, for a statically linked program (orbly-hook),
    // which cannot load the system's user-database modules: without HOME, such a program
    // finds its folders through the XDG variables or /run/user only.
    static PathEnvironment withoutUserDatabase();
};

// The user's home: $HOME when absolute, else the password database's entry. Nothing
// when neither gives an absolute path.
std::optional<std::filesystem::path> homeFolder(const PathEnvironment& env = PathEnvironment::system());

// The app's data folder: $XDG_DATA_HOME/Orbly, or ~/.local/share/Orbly when the
// variable is unset, empty or relative.
std::optional<std::filesystem::path> appFolder(const PathEnvironment& env = PathEnvironment::system());

// The settings folder: $XDG_CONFIG_HOME/Orbly, or ~/.config/Orbly likewise.
std::optional<std::filesystem::path> configFolder(const PathEnvironment& env = PathEnvironment::system());

// The sockets folder: $XDG_RUNTIME_DIR/Orbly when the variable is set (absolute), else
// /run/user/<uid>/Orbly when that runtime folder exists and is the user's, else the
// app folder.
std::optional<std::filesystem::path> socketsFolder(const PathEnvironment& env = PathEnvironment::system());

// The sockets in the sockets folder.
std::optional<std::filesystem::path> agentSocketPath(const PathEnvironment& env = PathEnvironment::system());
std::optional<std::filesystem::path> activitySocketPath(const PathEnvironment& env = PathEnvironment::system());
std::optional<std::filesystem::path> bridgeSocketPath(const PathEnvironment& env = PathEnvironment::system());

// Creates every missing folder of `path` with mode 0700 whatever the umask; folders
// that exist are left as they are. A part of the path that is not a folder fails with
// ENOTDIR.
std::expected<void, FileError> ensureDirectory(const std::filesystem::path& path);

// Why a private folder could not be made ready: the step that failed and its error.
struct PrivateDirectoryError {
    enum class Step {
        create,   // a folder could not be made (ensureDirectory failed)
        tighten,  // the folder is ours but its mode could not be set to 0700
    };
    Step step = Step::create;
    FileError error;

    bool operator==(const PrivateDirectoryError&) const = default;
};

// ensureDirectory, then the folder itself is set to 0700 again when it is ours (a real
// folder owned by this user), which repairs one made earlier with a looser mode. A folder
// of another user, or a symbolic link to one, is left as it is.
std::expected<void, PrivateDirectoryError> ensurePrivateDirectory(const std::filesystem::path& path);

}  // namespace orbly
