// A program of its own: it makes a QGuiApplication on the xcb platform of a private X
// server, so that the clipboard is the real X CLIPBOARD selection and Control+C goes through
// XTEST to another client's window.
#include "app/extras/extras_pasteboard.h"
#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/qt_system_clipboard.h"
#include "platform/observers/workspace.h"
#include "tests/app/extras/x_selection_client.h"
#include "tests/platform/input/private_x_server.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace orbly {
namespace {

using testing::PrivateXServer;
using testing::XSelectionClient;

// Exercises the pasteboard of the extras against a real X selection. One client plays the other
// application, owning the clipboard or holding the focused window, and xclip reads as a separate
// process what is offered. Timers and selection replies arrive through the event loop, so waiting
// is done by running it rather than by blocking. A test that changes the owner reads the change
// count first and then waits for it to move; what follows relies on the app having seen the new
// owner.
constexpr int kWaitMs = 20000;
const QByteArray kTransient = "org.nspasteboard.TransientType";

// The QGuiApplication of the whole program, on the private server.
QGuiApplication* application(const PrivateXServer& server) {
    // Made on the first call and shared afterwards, since Qt allows one application object per
    // process. The two variables are set before the constructor runs because it chooses the
    // platform and opens the display.
    static QGuiApplication* app = [&] {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", server.display());
        // Static because QGuiApplication keeps references to argc and argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "app_extras_x11_tests";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return app;
}

// xclip reading the clipboard as another client would, with the event loop running so
// that the app can answer when it owns the clipboard.
std::optional<QByteArray> readClipboard(const QByteArray& target) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {u"-o"_qs, u"-selection"_qs, u"clipboard"_qs, u"-t"_qs, QString::fromLatin1(target)});
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, kWaitMs)) {
        xclip.kill();
        xclip.waitForFinished();
        return std::nullopt;
    }
    // An unoffered target makes xclip exit with an error and gives nullopt, while an offered
    // format without content gives an empty array. The marker check relies on that difference.
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) {
        return std::nullopt;
    }
    return xclip.readAllStandardOutput();
}

// xclip prints one target per line, so the split leaves an empty entry after the last newline,
// which is removed. A failed read gives an empty list.
QList<QByteArray> targets() {
    QList<QByteArray> names = readClipboard("TARGETS").value_or(QByteArray()).split('\n');
    names.removeAll(QByteArray());
    return names;
}

class ExtrasPasteboardX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        server = PrivateXServer::shared();
        if (!server) {
            // Skipping leaves SetUp at once, but googletest still runs TearDown, which therefore
            // has to cope with null members.
            GTEST_SKIP() << "Xvfb cannot start here";
        }
        application(*server);
        clipboard = platform::QtSystemClipboard::create();
        ASSERT_TRUE(clipboard->isAvailable());
        keys = std::make_unique<platform::X11KeyPoster>(server->display());
        client = std::make_unique<XSelectionClient>(server->display());
        ASSERT_TRUE(client->ok());
        const auto timers = mainThreadTimerScheduler();
        pasteboard = std::make_unique<ExtrasPasteboard>(ExtrasPasteboard::Environment{
            clipboard.get(), keys.get(), &workspace,
            [this, timers](double seconds, std::function<void()> task) {
                if (seconds == ExtrasPasteboard::pollInterval) {
                    ++polls;
                }
                timers(seconds, std::move(task));
            },
            static_cast<std::int32_t>(::getpid())});
    }
    // The pasteboard goes first because it holds plain pointers to the clipboard and the key
    // poster.
    void TearDown() override {
        pasteboard.reset();
        // The owner's window goes with its connection and the app hears of that later:
        // that change must land here, not in the next case's count.
        if (client && client->ownsClipboard()) {
            // Waited for just when the client owns the clipboard: without an owner to lose, no
            // change would come and the wait would run its full 20 s.
            const auto count = clipboard->changeCount();
            client.reset();
            EXPECT_TRUE(changedSince(count));
        }
        client.reset();
        clipboard.reset();
    }

    // The app's clipboard has caught up with an owner change.
    bool changedSince(std::int64_t count) {
        return QTest::qWaitFor([&] { return clipboard->changeCount() != count; }, kWaitMs);
    }
    void ownFromOutside(XSelectionClient::Formats formats) {
        const auto count = clipboard->changeCount();
        client->own(std::move(formats));
        ASSERT_TRUE(changedSince(count));
    }
    // The outer optional is empty if the callback never came in time, the inner one if it came
    // without text.
    std::optional<std::optional<QString>> capture() {
        std::optional<std::optional<QString>> result;
        pasteboard->copySelection({}, [&](std::optional<QString> text) { result = text; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, kWaitMs));
        return result;
    }

    const PrivateXServer* server = nullptr;
    std::unique_ptr<platform::QtSystemClipboard> clipboard;
    std::unique_ptr<platform::X11KeyPoster> keys;
    std::unique_ptr<XSelectionClient> client;
    platform::FakeWorkspace workspace;
    std::unique_ptr<ExtrasPasteboard> pasteboard;
    int polls = 0;
};

TEST_F(ExtrasPasteboardX11Test, WriteCarriesTheTransientMarkerOnlyWhenAsked) {
    const auto before = clipboard->changeCount();
    const auto count = pasteboard->write(u"kept"_qs, false);
    EXPECT_GT(count, before);
    EXPECT_EQ(readClipboard("UTF8_STRING"), QByteArray("kept"));
    EXPECT_FALSE(targets().contains(kTransient));

    EXPECT_GT(pasteboard->write(u"passing"_qs, true), count);
    EXPECT_EQ(readClipboard("UTF8_STRING"), QByteArray("passing"));
    EXPECT_TRUE(targets().contains(kTransient));
    // The marker is offered with no bytes at all; its presence is what counts.
    EXPECT_EQ(readClipboard(kTransient), QByteArray());
}

TEST_F(ExtrasPasteboardX11Test, ASnapshotRestoresEveryFormatWithTheMarker) {
    // The length 3 is given because the first byte is zero, which would otherwise end the array at
    // once.
    const XSelectionClient::Formats formats{{"text/html", "<b>bold</b>"},
                                            {"application/x-orbly-test", QByteArray("\x00\x01\xff", 3)},
                                            {"image/png", QByteArray(3000, '\x89')}};
    ownFromOutside(formats);
    const auto snapshot = pasteboard->snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->formats.size(), 3);

    // Takes the clipboard away from the client, so the formats read below can come from nothing
    // but the snapshot.
    pasteboard->write(u"in between"_qs, true);
    pasteboard->restore(*snapshot);
    const QList<QByteArray> offered = targets();
    for (const auto& [target, bytes] : formats) {
        EXPECT_TRUE(offered.contains(target)) << target.constData();
        EXPECT_EQ(readClipboard(target), bytes) << target.constData();
    }
    EXPECT_TRUE(offered.contains(kTransient));
    EXPECT_FALSE(offered.contains("UTF8_STRING"));
}

// Two halves of 8 MiB make 16,777,216 bytes and are kept whole. One byte more and there is no
// snapshot at all, rather than one with a format cut or left out.
TEST_F(ExtrasPasteboardX11Test, SnapshotsHoldSixteenMebibytesAndNotAByteMore) {
    const QByteArray half(8 * 1024 * 1024, 'x');
    ownFromOutside({{"application/x-orbly-a", half}, {"application/x-orbly-b", half}});
    const auto full = pasteboard->snapshot();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->formats.size(), 2);
    EXPECT_EQ(full->formats[1].second.size(), half.size());

    ownFromOutside({{"application/x-orbly-a", half}, {"application/x-orbly-b", half + "y"}});
    EXPECT_FALSE(pasteboard->snapshot());
}

TEST_F(ExtrasPasteboardX11Test, ConcealedTextReadsAsNothing) {
    const struct {
        const char* name;
        XSelectionClient::Formats formats;
        std::optional<QString> text;
    } cases[] = {
        {"plain", {{"UTF8_STRING", "hunter2"}}, u"hunter2"_qs},
        {"concealed marker", {{"UTF8_STRING", "hunter2"}, {"org.nspasteboard.ConcealedType", ""}}, std::nullopt},
        {"password hint", {{"UTF8_STRING", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}}, std::nullopt},
    };
    // The first argument decides: false hides text that carries either marker, true reads it
    // regardless. The concealed marker has no content here, so being offered is enough.
    for (const auto& c : cases) {
        ownFromOutside(c.formats);
        EXPECT_EQ(pasteboard->string(false), c.text) << c.name;
        EXPECT_EQ(pasteboard->string(true), u"hunter2"_qs) << c.name;
    }
}

// The pasteboard was given this process's id as its own, so a front application with that id
// counts as none; 1234 comes back unchanged.
TEST_F(ExtrasPasteboardX11Test, OrblyInFrontIsNoOtherApplication) {
    workspace.front = platform::RunningApplication{static_cast<std::int32_t>(::getpid()), {}};
    EXPECT_FALSE(pasteboard->frontmostOtherApp());
    workspace.front = platform::RunningApplication{1234, {}};
    EXPECT_EQ(pasteboard->frontmostOtherApp(), workspace.front);
    workspace.front = std::nullopt;
    EXPECT_FALSE(pasteboard->frontmostOtherApp());
}

TEST_F(ExtrasPasteboardX11Test, CopySelectionWithNothingSelectedLeavesTheClipboardAlone) {
    ownFromOutside({{"UTF8_STRING", "alpha"}});
    client->focus("");
    const auto count = clipboard->changeCount();
    const auto result = capture();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
    // No copy follows the key press, so the change count never moves and the polling runs to its
    // limit before the callback gets nullopt.
    EXPECT_EQ(polls, ExtrasPasteboard::pollCount);
    EXPECT_EQ(client->copyKeys(), 1);
    // Nothing is put back when nothing was copied. A restore would take the selection from the
    // client and move the count.
    EXPECT_EQ(clipboard->changeCount(), count);
    EXPECT_TRUE(client->ownsClipboard());
    EXPECT_EQ(readClipboard("UTF8_STRING"), QByteArray("alpha"));
}

TEST_F(ExtrasPasteboardX11Test, CopySelectionTakesTheTextAndPutsTheClipboardBack) {
    ownFromOutside({{"UTF8_STRING", "alpha"}, {"text/html", "<i>alpha</i>"}});
    client->focus("beta");
    const auto result = capture();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, u"beta"_qs);
    EXPECT_EQ(client->copyKeys(), 1);
    // At most pollCount polls: the text may be found on the last one.
    EXPECT_LT(polls, ExtrasPasteboard::pollCount + 1);
    EXPECT_EQ(readClipboard("UTF8_STRING"), QByteArray("alpha"));
    EXPECT_EQ(readClipboard("text/html"), QByteArray("<i>alpha</i>"));
    // The marker, absent from what the client owned, shows that the app put these formats back.
    EXPECT_TRUE(targets().contains(kTransient));
}

}  // namespace
}  // namespace orbly
