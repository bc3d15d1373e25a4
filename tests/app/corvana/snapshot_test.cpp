/*
 * Renders a small QML rectangle filled with the theme's background colour to PNG files, then reads
 * the files back to check their size and colour. Settings in memory feed a theme store, the store
 * is attached to an engine, and the snapshot calls find filter, folder and theme through that
 * engine or its component. As the picture is one flat colour, a single pixel at its centre tells
 * which theme was drawn. The name filter, a folder that cannot be made and the debug line are
 * checked too.
 */
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/foundation/settings_store.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace corvana {
namespace {

TEST(SnapshotFilter, ParsesAndMatchesNames) {
    EXPECT_EQ(CorvanaSnapshot::parseNameFilter(QStringLiteral("home, settings-*")),
              (QStringList{"home", "settings-*"}));
    // Pieces that are blank after trimming are dropped, so this gives an empty list and not a list
    // of empty names.
    EXPECT_EQ(CorvanaSnapshot::parseNameFilter(QStringLiteral(" ,\t, ,")), QStringList());
    // Line breaks are not trimmed.
    EXPECT_EQ(CorvanaSnapshot::parseNameFilter(QStringLiteral("a\n, b")),
              (QStringList{"a\n", "b"}));

    const std::optional<QStringList> filter = QStringList{"home", "settings-*"};
    struct Case {
        const char* name;
        bool included;
    };
    // A pattern must match the whole name, with or without its appearance ending, and case counts.
    // The two double endings fit taking off "-light" first and "-dark" second: "home-dark-light"
    // comes down to "home", while "home-light-dark" stops at "home-light" and matches nothing.
    const Case cases[] = {
        {"home-light", true},          {"home-dark", true},
        {"settings-general-dark", true}, {"Home-light", false},
        {"homepage-light", false},     {"home-dark-light", true},
        {"home-light-dark", false},    {"home", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CorvanaSnapshot::includes(QString::fromLatin1(c.name), filter), c.included)
            << c.name;
    }
    // No filter and an empty filter both let every name through, so a setting of nothing but
    // commas and blanks skips no picture.
    EXPECT_TRUE(CorvanaSnapshot::includes(QStringLiteral("anything"), std::nullopt));
    EXPECT_TRUE(CorvanaSnapshot::includes(QStringLiteral("anything"), QStringList()));
    EXPECT_TRUE(CorvanaSnapshot::includes(QStringLiteral("anything"), QStringList{"*"}));
}

class SnapshotTest : public ::testing::Test {
protected:
    // The engine is prepared and given its store before setData(), which compiles the text and
    // resolves its Corvana.UI import. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        prepareEngine(engine);
        CorvanaThemeStore::attach(engine, store);
        component.setData(R"(
import QtQuick
import Corvana.UI
Rectangle {
    width: 48; height: 30
    color: Corvana.colors.background
})",
                          QUrl(QStringLiteral("qrc:/snapshot-test/Probe.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        ASSERT_TRUE(dir.isValid());
    }
    // The order of these members matters: they are destroyed from the bottom up, so the component
    // goes before its engine, the engine before the store and the store before its settings.
    orbly::MemorySettingsStore settings;
    CorvanaThemeStore store{settings};
    QQmlEngine engine;
    QQmlComponent component{&engine};
    QTemporaryDir dir;
};

TEST_F(SnapshotTest, WritesLightAndDarkAtTheComponentSize) {
    // Neither level of this folder exists yet, so the render has to make both.
    const QString folder = dir.filePath(QStringLiteral("new/nested"));
    CorvanaSnapshot::renderLightAndDark(component, {}, QStringLiteral("probe"), folder, {}, 48, 30);
    const QImage light(folder + QStringLiteral("/probe-light.png"));
    const QImage dark(folder + QStringLiteral("/probe-dark.png"));
    ASSERT_FALSE(light.isNull());
    ASSERT_FALSE(dark.isNull());
    EXPECT_EQ(light.size(), QSize(48, 30));
    EXPECT_EQ(dark.size(), QSize(48, 30));
    // Pixel (24, 15) is the middle of 48 by 30, away from the edges. rgb() leaves the alpha out of
    // the comparison.
    EXPECT_EQ(light.pixelColor(24, 15).rgb(), platformColor(ThemeColorToken::background, false).rgb());
    EXPECT_EQ(dark.pixelColor(24, 15).rgb(), platformColor(ThemeColorToken::background, true).rgb());

    // An existing file is replaced.
    EXPECT_TRUE(CorvanaSnapshot::renderImage(component, {}, folder + QStringLiteral("/probe-light.png"),
                                             true, {}, 20, 20, 0.05));
    // The new size shows both that the old 48 by 30 picture is gone and that the size passed in
    // wins over the component's own.
    EXPECT_EQ(QImage(folder + QStringLiteral("/probe-light.png")).size(), QSize(20, 20));
}

TEST_F(SnapshotTest, FilteredNamesAreSkippedWithoutTouchingTheFolder) {
    settings.setValue(QStringLiteral("CorvanaSnapshotsOnly"), QStringLiteral("home, settings-*"));
    const QString folder = dir.filePath(QStringLiteral("filtered"));
    EXPECT_FALSE(CorvanaSnapshot::renderImage(component, {}, folder + QStringLiteral("/homepage-light.png"),
                                              false, {}, 48, 30, 0.05));
    // This must come before the next render, which makes the folder. The refused name is
    // "homepage", which the pattern "home" does not cover.
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_TRUE(CorvanaSnapshot::renderImage(component, {},
                                             folder + QStringLiteral("/settings-general-dark.png"),
                                             true, {}, 48, 30, 0.05));
    EXPECT_EQ(CorvanaSnapshot::nameFilter(&engine), (QStringList{"home", "settings-*"}));
}

TEST_F(SnapshotTest, OutputFolderComesFromTheSettings) {
    EXPECT_FALSE(CorvanaSnapshot::outputDirectory(&engine));
    settings.setValue(QStringLiteral("CorvanaSnapshots"), QStringLiteral("/tmp/shots/"));
    // The folder comes back as stored, with its trailing slash.
    EXPECT_EQ(CorvanaSnapshot::outputDirectory(&engine), QStringLiteral("/tmp/shots/"));
}

TEST_F(SnapshotTest, UnwritableFolderReturnsFalse) {
    QFile blocker(dir.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder below a regular file cannot be made, even as root.
    EXPECT_FALSE(CorvanaSnapshot::renderImage(component, {},
                                              dir.filePath(QStringLiteral("a-file/sub/x-light.png")),
                                              false, {}, 48, 30, 0.05));
}

TEST_F(SnapshotTest, DebugLineGoesToStandardError) {
    qputenv("CORVANA_SNAPSHOT_DEBUG", "");
    const QString log = dir.filePath(QStringLiteral("stderr.txt"));
    // Text still buffered from earlier goes out to the real standard error before the descriptor
    // is swapped, so it cannot end up in the log.
    std::fflush(stderr);
    // The duplicate keeps the original standard error open while descriptor 2 points at the log;
    // without it there would be nothing to put back.
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(log.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    const bool written = CorvanaSnapshot::renderImage(
        component, {}, dir.filePath(QStringLiteral("debugged-light.png")), false, {}, 48, 30, 0.05);
    // Flushed while descriptor 2 is still the log, or buffered output would reach the restored
    // stream and the log would lack it.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    // Descriptor and variable are both put back before the first check, since a failed ASSERT
    // returns at once and would leave them changed for later tests.
    qunsetenv("CORVANA_SNAPSHOT_DEBUG");
    EXPECT_TRUE(written);
    QFile captured(log);
    ASSERT_TRUE(captured.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(captured.readAll());
    // Whether the application is active depends on what ran before; the form does not.
    const QRegularExpression line(QStringLiteral(
        "^snapshot debugged-light\\.png: active=(true|false) windowserver=true\n$"));
    // The pattern is anchored at the start of the whole text, so nothing may be printed ahead of
    // the line. It names the file without its folder.
    EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
}

TEST_F(SnapshotTest, ThemedRenderUsesTheThemeAndRestoresTheStoreTheme) {
    // A theme other than the default, so that putting the store's theme back can be told from
    // falling back to Default.
    store.setThemeID(QStringLiteral("graphite"));
    CorvanaSnapshot::renderThemed(component, {}, QStringLiteral("midnight-probe"),
                                  QStringLiteral("midnight"), dir.path(), {}, 48, 30);
    const QImage midnight(dir.filePath(QStringLiteral("midnight-probe.png")));
    ASSERT_FALSE(midnight.isNull());
    // The file name has no appearance ending here: the theme passed in decides between light and
    // dark, and midnight gives its dark background.
    EXPECT_EQ(midnight.pixelColor(24, 15).rgb(), colorFromValue(0x0B0E14).rgb());
    EXPECT_EQ(CorvanaThemeStore::resolvingTheme(), CorvanaTheme::graphite());

    CorvanaSnapshot::renderThemed(component, {}, QStringLiteral("paper-probe"),
                                  QStringLiteral("paper"), dir.path(), {}, 48, 30);
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("paper-probe.png"))).pixelColor(24, 15).rgb(),
              colorFromValue(0xFBF8F1).rgb());

    // An unknown identifier renders the Default theme, light.
    CorvanaSnapshot::renderThemed(component, {}, QStringLiteral("gone-probe"),
                                  QStringLiteral("gone"), dir.path(), {}, 48, 30);
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("gone-probe.png"))).pixelColor(24, 15).rgb(),
              platformColor(ThemeColorToken::background, false).rgb());
    EXPECT_EQ(CorvanaThemeStore::resolvingTheme(), CorvanaTheme::graphite());
}

}  // namespace
}  // namespace corvana
