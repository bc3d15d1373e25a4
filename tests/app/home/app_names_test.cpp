#include "app/home/now_playing_card_model.h"
#include "platform/observers/app_identity.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

namespace orbly {
namespace {

void writeFile(const QString& path, const QByteArray& body) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
}

void writePng(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path, "PNG"));
}

// Names and icons of installed apps by bundle identifier, over desktop entries and an
// icon theme in temporary XDG data folders.
class AppNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = QString::fromStdString(dir.path().string());
        applications = data + QStringLiteral("/applications");
        writeFile(applications + QStringLiteral("/firefox-esr.desktop"),
              "[Desktop Entry]\nType=Application\nName=Firefox ESR\nName[de]=Firefox ESR (Deutsch)\n"
              "Icon=" + (data + QStringLiteral("/pixmaps/firefox.png")).toUtf8() + "\nExec=firefox-esr %u\n");
        writePng(data + QStringLiteral("/pixmaps/firefox.png"));
        writeFile(applications + QStringLiteral("/app.corvana.tamblin.desktop"),
              "[Desktop Entry]\nType=Application\nName=Tamblin\nIcon=tamblin\nExec=tamblin\n");
        writeFile(applications + QStringLiteral("/org.example.Old.desktop"),
              "[Desktop Entry]\nType=Application\nName=Old Timer.APP\nIcon=no-such-icon\nExec=old\n");
        writeFile(data + QStringLiteral("/icons/hicolor/index.theme"),
              "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        writePng(data + QStringLiteral("/icons/hicolor/48x48/apps/tamblin.png"));
        savedPaths = QIcon::themeSearchPaths();
        savedTheme = QIcon::themeName();
        QIcon::setThemeSearchPaths({data + QStringLiteral("/icons")});
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
    void TearDown() override {
        QIcon::setThemeSearchPaths(savedPaths);
        QIcon::setThemeName(savedTheme);
    }

    orbly::testing::TempDir dir;
    QString data;
    QString applications;
    QStringList savedPaths;
    QString savedTheme;
};

TEST_F(AppNamesTest, NamesAndIconsByBundleIdentifier) {
    const struct {
        const char* language;
        std::optional<QString> bundleID;
        QString name;
        bool icon;
    } cases[] = {
        // Through the counterpart table backwards to the installed entry.
        {"en_US", QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox ESR"), true},
        {"de_DE", QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox ESR (Deutsch)"), true},
        // No table row: the identifier as a desktop-file id; its icon from the theme.
        {"en_US", QStringLiteral("app.corvana.tamblin"), QStringLiteral("Tamblin"), true},
        // ".app" in any case is dropped; an icon the theme lacks is none.
        {"en_US", QStringLiteral("org.example.Old"), QStringLiteral("Old Timer"), false},
        // Not installed: the identifier itself and no icon.
        {"en_US", QStringLiteral("org.example.Missing"), QStringLiteral("org.example.Missing"), false},
        // No identifier at all.
        {"en_US", std::nullopt, QStringLiteral("Unknown App"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundleID.value_or(QStringLiteral("none")).toStdString() + " " + c.language);
        platform::AppIdentityResolver apps({applications}, QStringLiteral("/proc"), QString::fromLatin1(c.language), {});
        EXPECT_EQ(appDisplayName(apps, c.bundleID), c.name);
        const auto icon = appIcon(apps, c.bundleID);
        EXPECT_EQ(icon.has_value(), c.icon);
        if (icon) {
            EXPECT_FALSE(icon->pixmap(32).isNull());
        }
    }
}

TEST_F(AppNamesTest, FoundNamesStayAndMissingIconsAreAskedAgain) {
    platform::AppIdentityResolver apps({applications}, QStringLiteral("/proc"), QStringLiteral("en_US"), {});
    EXPECT_EQ(apps.displayName(QStringLiteral("app.corvana.tamblin")), QStringLiteral("Tamblin"));
    EXPECT_TRUE(apps.icon(QStringLiteral("app.corvana.tamblin")).has_value());
    EXPECT_FALSE(apps.icon(QStringLiteral("org.example.Later")).has_value());

    // The entry is renamed and another app is installed; the index is read again.
    writeFile(applications + QStringLiteral("/app.corvana.tamblin.desktop"),
          "[Desktop Entry]\nType=Application\nName=Renamed\nExec=tamblin\n");
    writeFile(applications + QStringLiteral("/org.example.Later.desktop"),
          "[Desktop Entry]\nType=Application\nName=Later\nIcon=tamblin\nExec=later\n");
    apps.applications();
    EXPECT_EQ(apps.displayName(QStringLiteral("app.corvana.tamblin")), QStringLiteral("Tamblin"));
    EXPECT_TRUE(apps.icon(QStringLiteral("org.example.Later")).has_value());
    // Found values are kept although the entry lost its icon.
    EXPECT_TRUE(apps.icon(QStringLiteral("app.corvana.tamblin")).has_value());
}

}  // namespace
}  // namespace orbly
