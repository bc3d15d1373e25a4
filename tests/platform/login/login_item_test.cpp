/*
 * Checks the desktop entry that starts the app with the session: how it is written, read back as a
 * status and removed, and where it lies by default. The fixture gives each of its tests a
 * temporary folder, and the login item gets a path inside it, so the real autostart folder stays
 * out of play. Bodies written by hand stand for entries changed elsewhere, and a replaced FileOps
 * member forces a failure. The two tests without the fixture call static functions and touch no
 * files.
 */
#include "platform/login/login_item.h"

#include "tests/support/temp_dir.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace orbly::platform {
namespace {

using Status = LoginItem::Status;
namespace fs = std::filesystem;

class XdgAutostartTest : public ::testing::Test {
protected:
    // Neither config nor autostart exists until a test or registerItem() makes them, so a first
    // registration also covers creating both levels.
    fs::path file() const { return dir / "config" / "autostart" / "app.corvana.orbly.desktop"; }
    orbly::testing::TempDir dir;
};

TEST_F(XdgAutostartTest, RegisteringWritesTheEntryAndUnregisteringRemovesIt) {
    XdgAutostartLoginItem item(file(), QStringLiteral("/opt/Orbly Apps/bin/Orbly"));
    EXPECT_EQ(item.status(), Status::notRegistered);
    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), Status::enabled);
    // The whole file is compared, so the order of the keys and the last newline count too. The
    // space in the path is what puts the Exec value in quotes.
    EXPECT_EQ(orbly::testing::readBytes(file()),
              "[Desktop Entry]\nType=Application\nName=Orbly\nExec=\"/opt/Orbly Apps/bin/Orbly\"\n"
              "Icon=app.corvana.orbly\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(orbly::testing::modeOf(file()), 0600);
    EXPECT_EQ(orbly::testing::modeOf(file().parent_path()), 0700);
    // Registering again replaces the entry and leaves no temporary file.
    ASSERT_TRUE(item.registerItem());
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(file().parent_path())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"app.corvana.orbly.desktop"}));

    ASSERT_TRUE(item.unregisterItem());
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(item.status(), Status::notRegistered);
    // Removing an entry that is already gone is a success, so callers need not ask for status()
    // first.
    EXPECT_TRUE(item.unregisterItem());
}

// A file that exists is not enough to be enabled: Hidden=true or the GNOME key set to false turns
// it off, also with spaces around the equals sign. Keys count only in the [Desktop Entry] group.
TEST_F(XdgAutostartTest, AnEntryThatHidesOrSwitchesItselfOffIsNotEnabled) {
    const struct {
        const char* what;
        const char* body;
        Status status;
    } cases[] = {
        {"plain", "[Desktop Entry]\nExec=/usr/bin/Orbly\n", Status::enabled},
        {"hidden", "[Desktop Entry]\nExec=/usr/bin/Orbly\nHidden=true\n", Status::notRegistered},
        {"switched off", "[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n", Status::notRegistered},
        {"switched on", "[Desktop Entry]\nX-GNOME-Autostart-enabled=true\nHidden=false\n", Status::enabled},
        {"keys of another group", "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n", Status::enabled},
    };
    fs::create_directories(file().parent_path());
    // One item serves all cases, so status() has to read the file at each call: the plain body
    // gives enabled, and the next body notRegistered.
    XdgAutostartLoginItem item(file(), QStringLiteral("/usr/bin/Orbly"));
    for (const auto& c : cases) {
        orbly::testing::writeBytes(file(), c.body);
        EXPECT_EQ(item.status(), c.status) << c.what;
    }
}

// Two layers of escaping add up. Inside the quotes a special character gets a backslash, then the
// string value doubles each backslash: a quote ends up behind two backslashes, and one backslash
// becomes four. A percent sign is doubled because a single one starts a field code. A semicolon
// needs the quotes but no backslash.
TEST(XdgAutostart, TheExecutableIsOneArgumentWhateverItsName) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/Orbly", "Exec=/usr/bin/Orbly"},
        {"/home/zoë/bin/Orbly", "Exec=/home/zoë/bin/Orbly"},
        {"/opt/50%/Orbly", "Exec=/opt/50%%/Orbly"},
        {"/opt/a \"b\" $c `d`/Orbly", "Exec=\"/opt/a \\\\\"b\\\\\" \\\\$c \\\\`d\\\\`/Orbly\""},
        {"/opt/back\\slash/Orbly", "Exec=\"/opt/back\\\\\\\\slash/Orbly\""},
        {"/opt/semi;colon/Orbly", "Exec=\"/opt/semi;colon/Orbly\""},
    };
    for (const auto& c : cases) {
        const QByteArray entry = XdgAutostartLoginItem::desktopEntry(QString::fromUtf8(c.path));
        // Comparing whole lines catches a stray character after the path, which a substring search
        // would let through.
        EXPECT_TRUE(entry.split('\n').contains(QByteArray(c.exec))) << c.path << "\n" << entry.toStdString();
    }
}

TEST_F(XdgAutostartTest, FailuresNameTheCallAndLeaveNothingBehind) {
    // A file where the folder should be.
    fs::create_directories(dir / "config");
    orbly::testing::writeBytes(dir / "config" / "autostart", "not a folder");
    XdgAutostartLoginItem blocked(file(), QStringLiteral("/usr/bin/Orbly"));
    const auto noFolder = blocked.registerItem();
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().description(), "mkdir(" + (dir / "config" / "autostart").string() + "): " +
                                                  std::strerror(ENOTDIR));
    EXPECT_EQ(blocked.status(), Status::notRegistered);

    // A folder that refuses new files (as it would for another user).
    fs::remove(dir / "config" / "autostart");
    FileOps ops = FileOps::system();
    // Only open is replaced, so the folder is still made for real and the failure comes at the new
    // file. Unlike a change of permissions, this also fails for root.
    ops.open = [](const char*, int, mode_t) {
        errno = EACCES;
        return -1;
    };
    XdgAutostartLoginItem readOnly(file(), QStringLiteral("/usr/bin/Orbly"), ops);
    const auto refused = readOnly.registerItem();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().call, "open");
    EXPECT_NE(refused.error().description().find(std::strerror(EACCES)), std::string::npos);
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(XdgAutostartTest, LeftoversOfAnInterruptedWriteAreRemoved) {
    const fs::path folder = file().parent_path();
    fs::create_directories(folder);
    const fs::path leftover = folder / ".app.corvana.orbly.desktop.0123456789ab.tmp";
    // Another program's temporary file in the shared folder must survive, so the cleanup has to
    // match the entry's own name and not just the .tmp ending.
    const fs::path foreign = folder / ".other.desktop.0123456789ab.tmp";
    XdgAutostartLoginItem item(file(), QStringLiteral("/usr/bin/Orbly"));
    const struct {
        const char* what;
        std::function<std::expected<void, FileError>()> run;
    } operations[] = {
        {"register", [&] { return item.registerItem(); }},
        {"unregister", [&] { return item.unregisterItem(); }},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.what);
        // Written anew for each operation, since the one before has removed it.
        orbly::testing::writeBytes(leftover, "[Desktop Entry]\n");
        orbly::testing::writeBytes(foreign, "x");
        ASSERT_TRUE(operation.run());
        EXPECT_FALSE(fs::exists(leftover));
        EXPECT_TRUE(fs::exists(foreign));
    }
}

TEST(XdgAutostart, TheDefaultPathFollowsTheConfigFolder) {
    const auto with = [](std::optional<std::string> config) {
        PathEnvironment env = PathEnvironment::system();
        env.variable = [config](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "XDG_CONFIG_HOME") {
                return config;
            }
            if (std::string(name) == "HOME") {
                return std::string("/home/zoë");
            }
            return std::nullopt;
        };
        return XdgAutostartLoginItem::defaultPath(env);
    };
    EXPECT_EQ(with("/tmp/cfg"), fs::path("/tmp/cfg/autostart/app.corvana.orbly.desktop"));
    // A relative XDG_CONFIG_HOME is treated like an unset one, and the path falls back to .config
    // under HOME.
    EXPECT_EQ(with("relative"), fs::path("/home/zoë/.config/autostart/app.corvana.orbly.desktop"));
    EXPECT_EQ(with(std::nullopt), fs::path("/home/zoë/.config/autostart/app.corvana.orbly.desktop"));
}

}  // namespace
}  // namespace orbly::platform
