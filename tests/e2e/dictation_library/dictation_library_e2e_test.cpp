// The dictation library's two windows end to end on an X server of the test's own: the
// real library over a temporary XDG_DATA_HOME and a settings file, the history view in its
// window, the geometry read back with xwininfo, the context menu driven with xdotool.
#include "app/compose/app_qml_types.h"
#include "app/dictation/dictation_history_view_model.h"
#include "app/dictation/dictation_library.h"
#include "app/dictation/dictation_library_host.h"
#include "app/dictation/dictation_library_windows.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/dictation/dictation_settings.h"
#include "platform/platform.h"
#include "platform/settings/file_settings_store.h"
#include "tests/platform/input/private_x_server.h"
#include "tests/support/record_streams.h"

#include <QApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace orbly {
namespace {

// Drives the dictation library's history and dictionary windows on a real X display and judges
// them from outside the app: geometry comes from xwininfo, moves and clicks go through xdotool,
// and deletions are read back from the history file. The fixture builds platform, engine and host
// over one temporary folder, and can tear them down and rebuild them to imitate a restart. Outside
// effects arrive late, so the tests poll for conditions, by default for up to 30 seconds. main
// settles the display before QApplication exists; without one, SetUp skips each test.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    return testing::waitTurning(done, ms);
}

// xwininfo's view of the named window: {x, y, width, height}, or an empty rect.
QRect xwininfo(const QString& name) {
    QProcess process;
    process.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), name});
    // A tool that cannot start, hangs or finds no such window ends in the empty rect. Its width is
    // 0, so a polling caller simply tries again.
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return {};
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    auto number = [&out](const char* label) {
        // The sign is optional because a window may lie left of or above the screen's origin. A
        // label that does not match captures nothing, and toInt() turns that into 0.
        const QRegularExpression pattern(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return pattern.match(out).captured(1).toInt();
    };
    return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")};
}

// Walks visual children rather than QObject children, depth first with a parent ahead of its
// descendants. The results follow childItems() order, which the tests rely on when they index rows
// and day labels.
QList<QQuickItem*> itemsNamed(QQuickItem* under, const QString& name) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : under->childItems()) {
        if (child->objectName() == name) {
            found << child;
        }
        found << itemsNamed(child, name);
    }
    return found;
}

// Each entry gets a random id, which lets the deletion test tell which of the two survived.
DictationHistoryEntry entry(double date, const QString& text) {
    return DictationHistoryEntry(Uuid::random(), date, text, text, QStringLiteral("Text Editor"), std::nullopt,
                                 std::nullopt, 2.0, std::nullopt);
}

class DictationLibraryE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display";
        }
        ASSERT_TRUE(folder.isValid());
        dataHome = folder.filePath(QStringLiteral("data"));
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
        registerAppQmlTypes();
    }
    // GoogleTest calls this even after SetUp skipped or the test body failed, so quit() has to
    // cope with members that were never set.
    void TearDown() override { quit(); }

    // The app starts: settings from the file, the views in an engine of its own.
    void launch() {
        platform::Platform::Services services;
        auto settings = std::make_unique<platform::FileSettingsStore>(folder.filePath(QStringLiteral("settings.json")).toStdString());
        // The raw pointer is taken before the store moves into the platform, which owns it from
        // then on. It is kept only so that quit() can flush.
        settingsStore = settings.get();
        services.settings = std::move(settings);
        platform = std::make_unique<platform::Platform>(std::move(services));
        platform->settings().registerDefaults(DictationSettings::registrationDefaults());
        engine = std::make_unique<QQmlEngine>();
        corvana::prepareEngine(*engine);
        host = std::make_unique<DictationLibraryHost>(
            DictationLibraryHost::Environment{*platform, *SystemClock::shared(), engine.get()});
    }
    // The order matters: settings are flushed first so the next launch() reads them from disk,
    // then the host goes before the engine and platform it was built with. The borrowed store
    // pointer is cleared before the platform destroys the store. A second call finds null members
    // and does nothing.
    void quit() {
        if (settingsStore) {
            settingsStore->flush();
        }
        host.reset();
        engine.reset();
        settingsStore = nullptr;
        platform.reset();
    }
    // Needs a launched host, and the reference ends with quit().
    QQuickView& historyView() { return host->windows()->historyWindow()->window(); }

    QTemporaryDir folder;
    QString dataHome;
    platform::FileSettingsStore* settingsStore = nullptr;
    std::unique_ptr<platform::Platform> platform;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<DictationLibraryHost> host;
};

TEST_F(DictationLibraryE2E, WindowsOpenCentredAndComeBackWhereTheyWereLeftAfterARestart) {
    launch();
    host->showHistoryWindow();
    ASSERT_TRUE(waitFor([] { return xwininfo(QStringLiteral("Dictation History")).width() == 480; }))
        << "history window: " << xwininfo(QStringLiteral("Dictation History")).width();
    // Centred means the middle is at (960, 540), as on a 1920 by 1080 screen: 720 + 480 / 2 and
    // 260 + 560 / 2. The dictionary window below shares that middle: 730 + 460 / 2 and 280 + 520 /
    // 2.
    EXPECT_EQ(xwininfo(QStringLiteral("Dictation History")), QRect(720, 260, 480, 560));
    EXPECT_TRUE(host->windows()->historyWindow()->viewErrors().isEmpty())
        << host->windows()->historyWindow()->viewErrors().toStdString();
    host->showDictionaryWindow();
    ASSERT_TRUE(waitFor([] { return xwininfo(QStringLiteral("Personal Dictionary")).width() == 460; }));
    EXPECT_EQ(xwininfo(QStringLiteral("Personal Dictionary")), QRect(730, 280, 460, 520));

    // Moved and resized from outside, closed, shown again: the same window where it was.
    QQuickView* first = &historyView();
    const auto* server = testing::PrivateXServer::shared();
    const QString id = QString::number(first->winId());
    ASSERT_TRUE(server->xdotool({QStringLiteral("windowmove"), id, QStringLiteral("100"), QStringLiteral("120")}));
    ASSERT_TRUE(server->xdotool({QStringLiteral("windowsize"), id, QStringLiteral("500"), QStringLiteral("600")}));
    const QRect moved(100, 120, 500, 600);
    // Waits for Qt's own geometry, not the server's: the app must have seen both changes before
    // the close, or it could only remember the old place.
    ASSERT_TRUE(waitFor([first, &moved] { return first->geometry() == moved; })) << first->geometry().x();
    first->close();
    ASSERT_TRUE(waitFor([first] { return !first->isVisible(); }));
    host->showHistoryWindow();
    EXPECT_EQ(&historyView(), first);
    ASSERT_TRUE(waitFor([&moved] { return xwininfo(QStringLiteral("Dictation History")) == moved; }))
        << "after reopening";

    // The restart happens inside one process. Only the files in the temporary folder link the two
    // launches, and `first` dangles from here on.
    quit();
    launch();
    host->showHistoryWindow();
    ASSERT_TRUE(waitFor([&moved] { return xwininfo(QStringLiteral("Dictation History")) == moved; }))
        << "after the restart";
}

TEST_F(DictationLibraryE2E, ASeededHistoryListsItsDaysAndTheContextMenuDeletesAnEntryFromTheFile) {
    const double now = SystemClock::shared()->now();
    const DictationHistoryEntry today = entry(now - 60, QStringLiteral("said just now"));
    // 3 * 86400 is 259200 seconds back, too far to be "Yesterday" and well within the "30d"
    // retention set below.
    const DictationHistoryEntry older = entry(now - 3 * 86400, QStringLiteral("said three days ago"));
    const DictationLibraryFiles files = DictationLibraryFiles::standard(dataHome.toStdString());
    ASSERT_TRUE(files.saveHistory(DictationHistory({today, older})));
    {
        // A store of its own writes the settings and is gone before launch() opens the same file.
        platform::FileSettingsStore settings(folder.filePath(QStringLiteral("settings.json")).toStdString());
        settings.setValue(DictationSettings::Keys::history, true);
        settings.setValue(DictationSettings::Keys::historyRetention, QStringLiteral("30d"));
        settings.flush();
    }
    launch();
    host->showHistoryWindow();
    QQuickView& view = historyView();
    ASSERT_TRUE(waitFor([&view] { return view.isExposed(); }));
    ASSERT_TRUE(waitFor([&view] { return itemsNamed(view.contentItem(), QStringLiteral("historyRow")).size() == 2; }));
    QStringList labels;
    for (QQuickItem* label : itemsNamed(view.contentItem(), QStringLiteral("historyDayLabel"))) {
        labels << label->property("text").toString();
    }
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0], QStringLiteral("Today"));
    // The expected label comes from the model itself, so the check is independent of date format
    // and locale. It proves that the view shows the model's label, not that the wording is right.
    EXPECT_EQ(labels[1], host->historyModel()->dayLabel(host->historyModel()->dayGroups()[1].toMap()[QStringLiteral("day")].toDouble()));
    EXPECT_NE(labels[1], QStringLiteral("Yesterday"));

    // Right-click the older entry, then its "Delete".
    const auto* server = testing::PrivateXServer::shared();
    QQuickItem* row = itemsNamed(view.contentItem(), QStringLiteral("historyRow"))[1];
    ASSERT_TRUE(waitFor([&view] { return xwininfo(QStringLiteral("Dictation History")).width() > 0; }));
    const QRect frame = xwininfo(QStringLiteral("Dictation History"));
    const QPointF at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    // Scene coordinates start at the window's content corner, so adding the origin from xwininfo
    // gives screen coordinates. This holds at a scale factor of 1. Button 3 is the right button.
    ASSERT_TRUE(server->xdotool({QStringLiteral("mousemove"), QString::number(frame.x() + int(at.x())),
                                 QString::number(frame.y() + int(at.y())), QStringLiteral("click"),
                                 QStringLiteral("3")}));
    QQuickItem* remove = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // Delete items may exist while their menu is closed, so being found is not enough: the
        // item must be visible, have a width and sit in a visible parent.
        for (QQuickItem* item : itemsNamed(view.contentItem(), QStringLiteral("historyRowDelete"))) {
            if (item->isVisible() && item->width() > 0 && item->parentItem() && item->parentItem()->isVisible()) {
                remove = item;
            }
        }
        return remove != nullptr;
    })) << "the context menu did not open";
    // The menu item was found under the same content item, so the window origin read earlier still
    // applies.
    const QPointF menuAt = remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2));
    ASSERT_TRUE(server->xdotool({QStringLiteral("mousemove"), QString::number(frame.x() + int(menuAt.x())),
                                 QString::number(frame.y() + int(menuAt.y())), QStringLiteral("click"),
                                 QStringLiteral("1")}));

    // Polls the file rather than the model, since the write may follow the click later. Checking
    // the remaining id shows that the older entry went, not merely one of the two.
    ASSERT_TRUE(waitFor([&] {
        const DictationHistory onDisk = files.loadHistory();
        return onDisk.entries.size() == 1 && onDisk.entries[0].id == today.id;
    })) << "history.json still holds " << files.loadHistory().entries.size() << " entries";
    struct stat info {};
    ASSERT_EQ(::stat(files.historyURL().c_str(), &info), 0);
    // The mask drops the file type bits but keeps the setuid, setgid and sticky bits, so the mode
    // must be exactly read and write for the owner.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace orbly

int main(int argc, char** argv) {
    // Qt reads these variables when the application and its first window are set up, so they are
    // set before QApplication. The software backend spares the test a GL driver.
    qputenv("QT_QUICK_BACKEND", "software");
    if (const auto* server = orbly::testing::PrivateXServer::shared()) {
        qputenv("DISPLAY", server->display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        // Without a private server an inherited DISPLAY is removed, so the tests skip instead of
        // opening windows and clicking on someone's desktop. The offscreen platform still lets
        // QApplication start.
        qunsetenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The tests close windows midway, and by default Qt would quit once the last one closed.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
