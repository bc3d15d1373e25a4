/*
 * Exercises the hidden-apps, panel and screen-capture sections of the settings form, through the
 * models behind them and through the loaded QML view. The two sides meet in the fixture's settings
 * store: tests write a stored string and read the items, or click items and read the string back.
 * Items can be looked up only after loadGeneral has succeeded. After a write or an invoked signal
 * on a loaded view the tests call settle, so that the view has caught up before it is read.
 */
#include "tests/app/settings/settings_fixture.h"

#include "corvana/ui/corvana_environment.h"
#include "kit/notch/app_hide_list.h"
#include "tests/support/temp_dir.h"

#include <QImage>
#include <QUrl>

#include <functional>

namespace orbly::test {
namespace {

// Adds a list of installed apps and a real icon file to the shared fixture. googletest builds a
// new object for each test, so the folder and the list start afresh.
class GeneralSectionsTest : public GeneralSettingsFixture {
protected:
    QString iconFile() const { return QString::fromStdString((dir / "viewer.png").string()); }
    void SetUp() override {
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        ASSERT_TRUE(icon.save(iconFile()));
        GeneralSettingsFixture::SetUp();
        // Viewer.app has its icon by file path and a suffix the rows drop, Orbly is the app itself
        // and must not be listed or offered, and Cartes has a non-ASCII name and no icon.
        apps.apps = {
            {"com.spotify.client", "spotify", "Spotify", "spotify-client"},
            {"org.example.Viewer", "org.example.Viewer", "Viewer.app", iconFile()},
            {"app.corvana.orbly", "app.corvana.orbly", "Orbly", "app.corvana.orbly"},
            {"org.gnome.Maps", "org.gnome.Maps", "Cartes ✨", ""},
        };
    }
    // Reads the store and not the model, so an expectation built on it holds only once a change
    // has been written.
    QStringList list() const {
        return AppHideList::fromStoredValue(settings.stringValue(QStringLiteral("hiddenApps"))).bundleIDs();
    }
    // The name of each row the section shows, in order.
    QStringList rowNames() {
        QStringList names;
        // Depth first, in the order of the item tree. isVisible is also false for an item under a
        // hidden parent, so names in a hidden part of the section are left out.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String("appName") && item->isVisible()) {
                names << item->property("text").toString();
            }
            for (QQuickItem* child : item->childItems()) {
                walk(child);
            }
        };
        walk(item("hiddenAppsSection"));
        return names;
    }
    orbly::testing::TempDir dir;
    platform::FakeLoginItem login;
};

TEST_F(GeneralSectionsTest, NoAppsShowsForAnEmptyList) {
    ASSERT_TRUE(loadGeneral(login)) << fixture.errors().toStdString();
    // Separators and blanks alone make no entries: " ; ;  " splits at its semicolons into three
    // blank parts, none of which may become a row.
    for (const char* stored : {"", ";", " ; ;  ", "\t"}) {
        settings.setValue(QStringLiteral("hiddenApps"), QString::fromLatin1(stored));
        fixture.settle();
        EXPECT_TRUE(shown("noApps")) << '"' << stored << '"';
        EXPECT_TRUE(rowNames().isEmpty()) << '"' << stored << '"';
    }
    settings.setValue(QStringLiteral("hiddenApps"), QStringLiteral("com.spotify.client"));
    fixture.settle();
    EXPECT_FALSE(shown("noApps"));
}

TEST_F(GeneralSectionsTest, RowsShowTheInstalledNameAndIconOrTheIdentifier) {
    settings.setValue(QStringLiteral("hiddenApps"), QStringLiteral("org.example.Viewer;com.example.Gone;COM.spotify.client"));
    makeModels(login);
    const QVariantList rows = hiddenApps->rows();
    ASSERT_EQ(rows.size(), 3);
    const auto row = [&](int i, const char* field) { return rows[i].toMap().value(QString::fromLatin1(field)); };
    // The visible name drops the .app suffix, while removeLabel keeps the full name.
    EXPECT_EQ(row(0, "name").toString(), QStringLiteral("Viewer"));
    EXPECT_EQ(row(0, "removeLabel").toString(), QStringLiteral("Remove Viewer.app"));
    // Percent-encoding turns the slashes of the path into %2F, so the whole path travels as one
    // image id behind the provider's prefix.
    EXPECT_EQ(row(0, "icon").toString(), QStringLiteral("image://appicon/") + QString::fromLatin1(QUrl::toPercentEncoding(iconFile())));
    EXPECT_EQ(row(1, "name").toString(), QStringLiteral("com.example.Gone"));
    EXPECT_FALSE(row(1, "installed").toBool());
    EXPECT_TRUE(row(1, "icon").toString().isEmpty());
    EXPECT_EQ(row(2, "name").toString(), QStringLiteral("Spotify"));
    // The lookup ignores case and finds Spotify, but the row keeps the identifier as it was
    // stored.
    EXPECT_EQ(row(2, "bundleID").toString(), QStringLiteral("COM.spotify.client"));

    ASSERT_TRUE(loadGeneral(login)) << fixture.errors().toStdString();
    EXPECT_EQ(rowNames(), (QStringList{"Viewer", "com.example.Gone", "Spotify"}));
    // The icon file is drawn.
    QQuickItem* image = item("appIcon");
    EXPECT_TRUE(image->isVisible());
    // Status 1 is Image.Ready. The wait is there because an image may finish loading after the
    // form is shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return image->property("status").toInt() == 1; }, 5000));
    // The missing app shows the dashed symbol instead of an icon.
    int symbols = 0;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String("missingAppSymbol") && item->isVisible()) {
            ++symbols;
        }
        for (QQuickItem* child : item->childItems()) {
            walk(child);
        }
    };
    walk(item("hiddenAppsSection"));
    EXPECT_EQ(symbols, 1);
}

TEST_F(GeneralSectionsTest, AddingAndRemovingFollowTheListsRules) {
    // The last two entries differ only in case. The first spelling wins, so the first step already
    // expects com.spotify.client and org.example.A alone.
    settings.setValue(QStringLiteral("hiddenApps"), QStringLiteral("com.spotify.client;org.example.A;ORG.EXAMPLE.a"));
    makeModels(login);
    const struct {
        const char* what;
        std::function<void()> act;
        QStringList expected;
    } steps[] = {
        {"an app already listed in another case", [&] { hiddenApps->add({QStringLiteral("COM.SPOTIFY.CLIENT")}); },
         {"com.spotify.client", "org.example.A"}},
        {"the app itself", [&] { hiddenApps->add({QStringLiteral("app.corvana.orbly")}); },
         {"com.spotify.client", "org.example.A"}},
        {"two apps in the chooser's order", [&] {
             // The app's own identifier sits between the two others: it is dropped and their order
             // is kept.
             hiddenApps->add({QStringLiteral("org.gnome.Maps"), QStringLiteral("app.corvana.orbly"),
                              QStringLiteral("org.example.Viewer")});
         },
         {"com.spotify.client", "org.example.A", "org.gnome.Maps", "org.example.Viewer"}},
        {"removing ignores case", [&] { hiddenApps->remove(QStringLiteral("Org.Example.a")); },
         {"com.spotify.client", "org.gnome.Maps", "org.example.Viewer"}},
    };
    // The steps build on one another and cannot be reordered: the list holds two, two, four and
    // then three entries.
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(list(), step.expected) << step.what;
    }
    // The chooser never offers the app itself.
    QStringList offered;
    for (const QVariant& entry : hiddenApps->installedApplications()) {
        offered << entry.toMap().value(QStringLiteral("name")).toString();
    }
    // The hidden list holds all three of these apps by now, and they are offered all the same;
    // only the app itself is left out.
    EXPECT_EQ(offered, (QStringList{"Spotify", "Viewer", "Cartes ✨"}));
}

TEST_F(GeneralSectionsTest, TheChooserAddsTheTickedAppsAndTheRowsRemoveThem) {
    ASSERT_TRUE(loadGeneral(login)) << fixture.errors().toStdString();
    click("addAppButton");
    QObject* chooser = fixture.find(QStringLiteral("appChooser"));
    ASSERT_NE(chooser, nullptr);
    // A popup reports opened only after its enter transition, so the clicks on its entries wait
    // for that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->property("opened").toBool(); }, 5000));
    // The chooser lies on the window's overlay, outside the section.
    std::function<QQuickItem*(QQuickItem*, const QString&)> findIn = [&](QQuickItem* item, const QString& name) -> QQuickItem* {
        // An item is tested before its children, so the first match in tree order wins; nullptr
        // means the whole subtree lacks the name.
        if (item->objectName() == name) {
            return item;
        }
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = findIn(child, name)) {
                return found;
            }
        }
        return nullptr;
    };
    QQuickItem* appList = findIn(fixture.window()->contentItem(), QStringLiteral("appList"));
    ASSERT_NE(appList, nullptr);
    EXPECT_EQ(appList->property("count").toInt(), 3);
    // Tick the last and the first entry.
    QList<QQuickItem*> entries;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String("appEntry")) {
            entries << item;
        }
        for (QQuickItem* child : item->childItems()) {
            walk(child);
        }
    };
    walk(appList);
    ASSERT_EQ(entries.size(), 3);
    // Cartes is ticked before Spotify, yet the list comes out with Spotify first: the chooser adds
    // in its own order, not in the order of the clicks.
    click(entries[2]);
    click(entries[0]);
    click(findIn(fixture.window()->contentItem(), QStringLiteral("addButton")));
    EXPECT_EQ(list(), (QStringList{"com.spotify.client", "org.gnome.Maps"}));
    EXPECT_EQ(rowNames(), (QStringList{"Spotify", "Cartes ✨"}));

    // The lookup gives the first row's button, so Spotify goes and org.gnome.Maps stays.
    click(item("removeButton"));
    EXPECT_EQ(list(), QStringList{"org.gnome.Maps"});
}

TEST_F(GeneralSectionsTest, ThePanelSectionOffersTheFinishesAndSizes) {
    makeModels(login);
    QStringList sizes;
    for (const QVariant& option : appearance->sizeOptions()) {
        sizes << option.toMap().value(QStringLiteral("title")).toString();
    }
    EXPECT_EQ(sizes, (QStringList{"Compact (560 × 170)", "Standard (640 × 190)", "Wide (760 × 230)"}));
    EXPECT_EQ(appearance->finishHelp(true), QStringLiteral("Reduce Transparency is on, so the panel stays black."));
    EXPECT_EQ(appearance->finishHelp(false), QStringLiteral("Glass lets your wallpaper show through below the notch."));

    ASSERT_TRUE(loadGeneral(login)) << fixture.errors().toStdString();
    QObject* finish = fixture.find(QStringLiteral("finishPicker"));
    EXPECT_EQ(finish->property("options").toStringList(), (QStringList{"Black", "Glass"}));
    EXPECT_EQ(finish->property("selection").toString(), QStringLiteral("Black"));
    // Raises the picker's signal with the title a user sees; what is stored is the lower-case key
    // glass, not that title.
    QMetaObject::invokeMethod(finish, "selected", Q_ARG(QString, QStringLiteral("Glass")));
    fixture.settle();
    EXPECT_EQ(settings.stringValue(QStringLiteral("panelFinish")), QStringLiteral("glass"));
    // The tooltip follows Reduce Transparency while the window is open.
    EXPECT_EQ(finish->property("help").toString(), appearance->finishHelp(false));
    corvana::CorvanaEnvironment::of(fixture.root())->setReduceTransparency(true);
    fixture.settle();
    EXPECT_EQ(finish->property("help").toString(), appearance->finishHelp(true));

    QObject* size = fixture.find(QStringLiteral("sizePicker"))->findChild<QObject*>(QStringLiteral("pickerBox"));
    EXPECT_EQ(size->property("currentText").toString(), QStringLiteral("Standard (640 × 190)"));
    // Index 2 is the third option, Wide (760 × 230), stored as wide. The picker started at
    // Standard, index 1.
    QMetaObject::invokeMethod(size, "activated", Q_ARG(int, 2));
    fixture.settle();
    EXPECT_EQ(settings.stringValue(QStringLiteral("panelSize")), QStringLiteral("wide"));
    EXPECT_EQ(fixture.find(QStringLiteral("appearanceSection"))
                  ->findChild<QObject*>(QStringLiteral("sectionFooter"))
                  ->property("text")
                  .toString(),
              QStringLiteral("The panel stays dark to blend with the notch, whatever the app theme."));
}

TEST_F(GeneralSectionsTest, TheCaptureSwitchNeverPromisesWhatTheDesktopCannotDo) {
    ASSERT_TRUE(loadGeneral(login)) << fixture.errors().toStdString();
    QQuickItem* toggle = item("captureToggle");
    // Until windows.excludes is set further down, the switch stays disabled and the footer carries
    // the shield's own note.
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_TRUE(toggle->property("toolTip").toString().isEmpty());
    QObject* footer = fixture.find(QStringLiteral("screenCaptureSection"))->findChild<QObject*>(QStringLiteral("sectionFooter"));
    EXPECT_EQ(footer->property("text").toString(), shield.settingNote());
    click(toggle);
    EXPECT_FALSE(settings.boolValue(QStringLiteral("showInScreenCaptures")));

    // Where the desktop can leave windows out, the footer shows only while the switch is off.
    windows.excludes = true;
    ScreenCaptureSettingsModel model(settings, shield);
    EXPECT_TRUE(model.available());
    EXPECT_EQ(model.footer(), QStringLiteral("Some sharing apps can still capture it."));
    EXPECT_FALSE(model.help().isEmpty());
    // Turning the setting on empties the footer, because its warning only matters while windows
    // are meant to be left out.
    model.setShowInCaptures(true);
    EXPECT_TRUE(model.footer().isEmpty());
}

}  // namespace
}  // namespace orbly::test
