/*
 * Checks that a process id is turned into an app's name only while the process has a window, and
 * that the name comes from its desktop entry in the language asked for. The test writes a desktop
 * entry, starts two identical processes, gives one of them a window on a private X server, and
 * asks for names through the workspace and a resolver.
 */
#include "app/activities/running_app_name.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/x11_workspace.h"
#include "tests/platform/input/private_x_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstring>

namespace orbly::testing {
namespace {

// A window of the test's own that names its owner's process id, as an app's window does.
class OwnedWindow {
public:
    OwnedWindow(const QByteArray& display, std::uint32_t pid) : c_(xcb_connect(display.constData(), nullptr)) {
        // xcb_connect returns a connection object even on failure, so the error is asked for
        // separately and the destructor disconnects in either case.
        if (xcb_connection_has_error(c_)) {
            return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t window = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const char name[] = "_NET_WM_PID";
        // The 0 lets the server create the atom if no client has named it yet. The reply is
        // allocated by xcb and freed here.
        auto* atom = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        if (atom) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
            free(atom);
        }
        xcb_map_window(c_, window);
        // A round trip: waiting for this reply flushes the queued requests, and the server handles
        // them in order, so the window, its property and its mapping are in place before ok_ is
        // set.
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        ok_ = true;
    }
    ~OwnedWindow() { xcb_disconnect(c_); }
    bool ok() const { return ok_; }

private:
    xcb_connection_t* c_;
    bool ok_ = false;
};

TEST(RunningAppName, AProcessWithAWindowIsNamedByItsDesktopEntryInTheUsersLanguage) {
    const PrivateXServer* server = PrivateXServer::shared();
    if (!server) {
        GTEST_SKIP() << "Xvfb cannot start here";
    }
    QTemporaryDir data;
    const QString applications = data.path() + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(applications));
    QFile entry(applications + QStringLiteral("/sleeper.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // The literal is split after \xA4 because a hex escape takes in every hex digit that follows,
    // and the "fe" of "fer" would count as such.
    entry.write("[Desktop Entry]\nType=Application\nName=Sleeper\nName[de]=Schl\xC3\xA4" "fer\nExec=sleep 600\n");
    entry.close();

    // Both run the command of the entry's Exec line, so the window is the only difference between
    // them.
    QProcess app;
    QProcess service;
    for (QProcess* process : {&app, &service}) {
        process->start(QStringLiteral("sleep"), {QStringLiteral("600")});
        ASSERT_TRUE(process->waitForStarted(10000));
    }
    OwnedWindow window(server->display(), std::uint32_t(app.processId()));
    ASSERT_TRUE(window.ok());
    platform::X11Workspace workspace(server->display());
    ASSERT_TRUE(workspace.start());

    struct Case {
        const char* language;
        std::int32_t pid;
        std::optional<QString> name;
    };
    // de_DE has no entry of its own and is served by Name[de]; en_US matches no translation and
    // falls back to the plain Name.
    const Case cases[] = {
        {"de_DE", std::int32_t(app.processId()), QStringLiteral("Schläfer")},
        {"en_US", std::int32_t(app.processId()), QStringLiteral("Sleeper")},
        // The same program without a window of its own is no app.
        {"de_DE", std::int32_t(service.processId()), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        platform::AppIdentityResolver apps({applications}, QStringLiteral("/proc"), QString::fromLatin1(c.language),
                                           QStringList());
        EXPECT_EQ(runningAppName(workspace, apps, c.pid), c.name);
    }

    // Without a readable window list, nobody is an app.
    workspace.stop();
    // The same language and process gave "Schläfer" above, so the empty result comes from the
    // stopped workspace.
    platform::AppIdentityResolver apps({applications}, QStringLiteral("/proc"), QStringLiteral("de_DE"), QStringList());
    EXPECT_EQ(runningAppName(workspace, apps, std::int32_t(app.processId())), std::nullopt);
    for (QProcess* process : {&app, &service}) {
        // Ended and waited for here, since QProcess warns when destroyed with its child still
        // running.
        process->kill();
        process->waitForFinished(10000);
    }
}

}  // namespace
}  // namespace orbly::testing
