/*
 * Checks how per-user folders and socket paths are chosen from an environment, and how folders are
 * created with private permissions. The lookups take a PathEnvironment, a bundle of replaceable
 * functions plus a uid, so most cases run on made-up values and touch no disk. The sockets folder
 * builds on the app folder as its last resort, and the socket paths build on the sockets folder.
 * The folder-creating tests work on real directories under a TempDir, with the umask pinned so
 * that the resulting modes are predictable.
 */
#include "kit/foundation/app_paths.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using testing::modeOf;
using testing::ScopedUmask;
using testing::TempDir;
using testing::writeBytes;

// The runtime path literal in fakeEnvironment spells out this number, so the two must change
// together.
constexpr uid_t kUid = 1234;

// A made-up environment: variables from a map, a password entry, and runtime folders
// that exist for the listed uids.
PathEnvironment fakeEnvironment(std::map<std::string, std::string> variables,
                                std::optional<std::string> passwordHome = std::nullopt,
                                bool runtimeFolderIsOurs = false) {
    PathEnvironment env;
    // The map is captured by value because the returned environment outlives this function's
    // parameters; the cases below store it and call it later.
    env.variable = [variables](const char* name) -> std::optional<std::string> {
        const auto it = variables.find(name);
        return it == variables.end() ? std::nullopt : std::optional(it->second);
    };
    // The entry answers for kUid only, so code that looked up some other uid would find no home
    // and fail the password cases.
    env.passwordHome = [passwordHome](uid_t uid) { return uid == kUid ? passwordHome : std::nullopt; };
    env.isOwnedFolder = [runtimeFolderIsOurs](const fs::path& path, uid_t uid) {
        // Both the exact path and the uid must match, which checks that the caller builds the
        // folder from env.uid rather than from the real user.
        return runtimeFolderIsOurs && uid == kUid && path == "/run/user/1234";
    };
    env.uid = kUid;
    return env;
}

// One environment and the three folders it must lead to; nullopt means that no folder can be
// worked out, which is a valid result and not an error.
struct FolderCase {
    const char* name;
    PathEnvironment env;
    std::optional<fs::path> app;
    std::optional<fs::path> config;
    std::optional<fs::path> sockets;
};

TEST(AppPaths, EveryBranch) {
    // Each row singles out one rule of precedence. With HOME "u" and password home "/var/lib/u",
    // the relative HOME is passed over and the app folder becomes "/var/lib/u/.local/share/Orbly".
    // With only XDG_DATA_HOME "/d" and a relative password home, the app folder is "/d/Orbly", the
    // config folder has nothing to stand on, and the sockets folder falls back to the app folder.
    const FolderCase cases[] = {
        {"all variables set",
         fakeEnvironment({{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"},
                          {"XDG_RUNTIME_DIR", "/r"}}),
         "/d/Orbly", "/c/Orbly", "/r/Orbly"},
        {"home only, runtime folder is ours", fakeEnvironment({{"HOME", "/home/u"}}, std::nullopt, true),
         "/home/u/.local/share/Orbly", "/home/u/.config/Orbly", "/run/user/1234/Orbly"},
        {"home only, no runtime folder", fakeEnvironment({{"HOME", "/home/u"}}),
         "/home/u/.local/share/Orbly", "/home/u/.config/Orbly", "/home/u/.local/share/Orbly"},
        {"relative and empty variables are ignored",
         fakeEnvironment({{"HOME", "/home/u"}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", ""},
                          {"XDG_RUNTIME_DIR", "run"}}),
         "/home/u/.local/share/Orbly", "/home/u/.config/Orbly", "/home/u/.local/share/Orbly"},
        {"runtime variable beats the runtime folder",
         fakeEnvironment({{"HOME", "/home/u"}, {"XDG_RUNTIME_DIR", "/r"}}, std::nullopt, true),
         "/home/u/.local/share/Orbly", "/home/u/.config/Orbly", "/r/Orbly"},
        {"no HOME: password entry", fakeEnvironment({}, "/var/lib/u"),
         "/var/lib/u/.local/share/Orbly", "/var/lib/u/.config/Orbly", "/var/lib/u/.local/share/Orbly"},
        {"relative HOME: password entry", fakeEnvironment({{"HOME", "u"}}, "/var/lib/u"),
         "/var/lib/u/.local/share/Orbly", "/var/lib/u/.config/Orbly", "/var/lib/u/.local/share/Orbly"},
        {"no home at all, XDG still works", fakeEnvironment({{"XDG_DATA_HOME", "/d"}}, "relative"),
         "/d/Orbly", std::nullopt, "/d/Orbly"},
        {"no home at all", fakeEnvironment({}), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(appFolder(c.env), c.app);
        EXPECT_EQ(configFolder(c.env), c.config);
        EXPECT_EQ(socketsFolder(c.env), c.sockets);
    }
}

TEST(AppPaths, SocketsLiveInTheSocketsFolder) {
    const auto env = fakeEnvironment({{"XDG_RUNTIME_DIR", "/r"}});
    EXPECT_EQ(agentSocketPath(env), fs::path("/r/Orbly/orbly.sock"));
    EXPECT_EQ(activitySocketPath(env), fs::path("/r/Orbly/activity.sock"));
    EXPECT_EQ(bridgeSocketPath(env), fs::path("/r/Orbly/bridge.sock"));
    // With no runtime folder and no home there is no sockets folder, and the missing value is
    // passed on instead of giving a bare file name.
    EXPECT_EQ(agentSocketPath(fakeEnvironment({})), std::nullopt);
}

// The system environment's runtime-folder check, on real folders.
TEST(AppPaths, RuntimeFolderMustBeAFolderOwnedByTheUser) {
    TempDir root;
    // Starting from the system environment keeps its real ownership check; only the variables, the
    // runtime root and the uid are replaced below.
    PathEnvironment env = PathEnvironment::system();
    const std::string home = (root / "home").string();
    env.variable = [home](const char* name) -> std::optional<std::string> {
        // Hiding everything but HOME keeps an XDG_RUNTIME_DIR of the process running the test from
        // winning over the folder check.
        return std::string_view(name) == "HOME" ? std::optional(home) : std::nullopt;
    };
    env.runUserRoot = root.path();
    const uid_t me = ::getuid();
    const fs::path appFallback = root / "home/.local/share/Orbly";

    env.uid = me;
    EXPECT_EQ(socketsFolder(env), appFallback) << "missing";
    // The entry has the right name and the right owner, so only its type can rule it out.
    writeBytes(root / std::to_string(me), "not a folder");
    EXPECT_EQ(socketsFolder(env), appFallback) << "a file";
    // The file has to go first, since a directory cannot be created under a name that is taken.
    fs::remove(root / std::to_string(me));
    fs::create_directory(root / std::to_string(me));
    EXPECT_EQ(socketsFolder(env), root / std::to_string(me) / "Orbly") << "ours";

    // A folder named for another uid but owned by us is not that user's.
    env.uid = me + 1;
    // This process creates the folder, so its owner is still me while env.uid asks for me + 1.
    fs::create_directory(root / std::to_string(me + 1));
    EXPECT_EQ(socketsFolder(env), appFallback) << "someone else's";
}

TEST(AppPaths, SystemEnvironmentReadsTheProcessEnvironment) {
    const char* data = std::getenv("XDG_DATA_HOME");
    // An empty value is skipped here too, because its first character is the terminating zero and
    // not a slash.
    if (data == nullptr || data[0] != '/') {
        GTEST_SKIP() << "XDG_DATA_HOME is not set to an absolute path";
    }
    EXPECT_EQ(appFolder(), fs::path(data) / "Orbly");
}

TEST(EnsureDirectory, CreatesMissingFoldersPrivateAndLeavesExistingOnes) {
    TempDir dir;
    // Under this umask a plain mkdir with mode 0777 would give 0755, so 0700 below shows that
    // privacy was asked for explicitly.
    const ScopedUmask mask(022);
    fs::create_directory(dir / "shared");
    ::chmod((dir / "shared").c_str(), 0755);

    // The trailing slash leaves an empty last path component, which must not count as a folder to
    // create.
    ASSERT_TRUE(ensureDirectory(dir / "shared/a/b/").has_value());
    EXPECT_EQ(modeOf(dir / "shared"), 0755);
    EXPECT_EQ(modeOf(dir / "shared/a"), 0700);
    EXPECT_EQ(modeOf(dir / "shared/a/b"), 0700);

    // Again: nothing changes, no error.
    ::chmod((dir / "shared/a").c_str(), 0750);
    ASSERT_TRUE(ensureDirectory(dir / "shared/a/b").has_value());
    EXPECT_EQ(modeOf(dir / "shared/a"), 0750);

    // This umask strips every permission bit at creation, so 0700 can only come from setting the
    // mode afterwards.
    const ScopedUmask closed(0777);
    ASSERT_TRUE(ensureDirectory(dir / "c").has_value());
    EXPECT_EQ(modeOf(dir / "c"), 0700);
}

TEST(EnsureDirectory, AFileInTheWayIsAnError) {
    TempDir dir;
    writeBytes(dir / "file", "x");
    // The file is once the requested folder itself and once a parent of it; both must give the
    // same error.
    for (const fs::path& path : {dir / "file", dir / "file/sub"}) {
        const auto made = ensureDirectory(path);
        ASSERT_FALSE(made.has_value()) << path;
        EXPECT_EQ(made.error().errnum, ENOTDIR);
    }
}

TEST(EnsurePrivateDirectory, TightensOnlyFoldersOfOurs) {
    TempDir dir;
    const ScopedUmask open(0022);
    fs::create_directory(dir / "loose");
    ::chmod((dir / "loose").c_str(), 0755);
    fs::create_directory_symlink(dir / "loose", dir / "link");

    // The call succeeds even though it tightens nothing: a link to an existing folder is accepted
    // as it is.
    ASSERT_TRUE(ensurePrivateDirectory(dir / "link").has_value());
    EXPECT_EQ(modeOf(dir / "loose"), 0755);  // a link is not followed
    ASSERT_TRUE(ensurePrivateDirectory(dir / "loose").has_value());
    EXPECT_EQ(modeOf(dir / "loose"), 0700);
    // Both levels are missing here, and the parent created on the way must be as private as the
    // last folder.
    ASSERT_TRUE(ensurePrivateDirectory(dir / "new/sub").has_value());
    EXPECT_EQ(modeOf(dir / "new"), 0700);
    EXPECT_EQ(modeOf(dir / "new/sub"), 0700);

    writeBytes(dir / "file", "x");
    const auto made = ensurePrivateDirectory(dir / "file");
    ASSERT_FALSE(made.has_value());
    // The step tells a folder that could not be made from one that was there but could not be
    // tightened.
    EXPECT_EQ(made.error().step, PrivateDirectoryError::Step::create);
    EXPECT_EQ(made.error().error.errnum, ENOTDIR);
}

// Another user's folder is left as it is; only root can make one to try it on.
TEST(EnsurePrivateDirectory, LeavesAnotherUsersFolderAlone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing a folder to another user needs root";
    }
    TempDir dir;
    const ScopedUmask open(0022);
    fs::create_directory(dir / "foreign");
    ::chmod((dir / "foreign").c_str(), 0755);
    ASSERT_EQ(::chown((dir / "foreign").c_str(), 65534, 65534), 0);
    // Root would be allowed to change this mode, so the unchanged 0755 shows that ownership is
    // compared and not just that a chmod failed. Leaving the folder alone counts as success.
    ASSERT_TRUE(ensurePrivateDirectory(dir / "foreign").has_value());
    EXPECT_EQ(modeOf(dir / "foreign"), 0755);
}

}  // namespace
}  // namespace orbly
