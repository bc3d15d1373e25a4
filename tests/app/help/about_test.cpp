/*
 * Checks the About box from its data up to its window: the version line and links of the view
 * model, the QML view loaded over a model, and the window that shows it. The link tests swap the
 * site settings for the length of a scope, and one of them also changes the shared app identity.
 * The view tests reach items by their object names and read their properties, so a name changed in
 * the QML has to be changed here too.
 */
#include "app/help/about_view_model.h"
#include "app/help/about_window.h"
#include "corvana/ui/corvana_links.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/site_scope.h"

#include "corvana/ui/corvana_qml_api.h"

#include <QQuickItem>
#include <QTest>
#include <QQuickView>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

TEST(AboutViewModel, VersionLine) {
    // Without a short version the line says 1.0. The build number follows in brackets unless it
    // equals the version: 2.1 with 210 gives "2.1 (210)", 2.1 with 2.1 gives "2.1" alone. Values
    // that aren't strings are ignored, so the numbers 2.1 and 7 give "Version 1.0".
    const std::vector<std::pair<QVariantMap, QString>> cases = {
        {{}, QStringLiteral("Version 1.0")},
        {{{"CFBundleVersion", "42"}}, QStringLiteral("Version 1.0 (42)")},
        {{{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "2.1"}}, QStringLiteral("Version 2.1")},
        {{{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "210"}}, QStringLiteral("Version 2.1 (210)")},
        {{{"CFBundleShortVersionString", 2.1}, {"CFBundleVersion", 7}}, QStringLiteral("Version 1.0")},
    };
    for (const auto& [info, line] : cases) {
        EXPECT_EQ(AboutViewModel::versionLine(info), line);
    }
}

// Collects the titles and checks on the way that no link is the website, so each call tests this
// under the site and identity in force at that moment.
QStringList linkTitles(const AboutViewModel& model) {
    QStringList titles;
    for (const QVariant& link : model.links()) {
        titles << link.toMap().value(QStringLiteral("title")).toString();
        EXPECT_NE(link.toMap().value(QStringLiteral("url")).toUrl(), corvana::CorvanaLinks::website());
    }
    return titles;
}

TEST(AboutViewModel, TheLinksRowNeverHoldsTheWebsite) {
    // This identity is shared by the whole process, so its values are saved here and put back at
    // the end. The checks in between are EXPECTs; an ASSERT would return early and leave a changed
    // slug for later tests.
    corvana::CorvanaAppIdentity& identity = corvana::CorvanaAppIdentity::shared();
    const QString id = identity.appID();
    const QString name = identity.appName();
    // Built once, before the site is set: links() has to follow the site and the identity at the
    // time of the call.
    AboutViewModel model(QStringLiteral("Orbly"), QStringLiteral("Notch Utility"), {});
    {
        SiteScope site({QUrl(QStringLiteral("https://orbly.example/")), {}, {}});
        // The app's own slug, another one and an empty one must all give the same five titles.
        for (const QString& slug : {QStringLiteral("orbly"), QStringLiteral("corvana"), QString()}) {
            identity.configure(slug, name);
            EXPECT_EQ(linkTitles(model), (QStringList{"Docs", "Guides", "Support", "Terms", "Privacy"}))
                << slug.toStdString();
        }
        // The slug ends up in the documentation's address: orbly gives /docs/orbly.
        identity.configure(QStringLiteral("orbly"), name);
        EXPECT_EQ(model.links().first().toMap().value(QStringLiteral("url")).toUrl(),
                  QUrl(QStringLiteral("https://orbly.example/docs/orbly")));
    }
    // A build without a website: the installed documentation only.
    const QUrl readme = QUrl::fromLocalFile(QStringLiteral("/usr/share/doc/orbly/README.md"));
    SiteScope local({std::nullopt, readme, {}});
    EXPECT_EQ(linkTitles(model), QStringList{"Docs"});
    EXPECT_EQ(model.links().first().toMap().value(QStringLiteral("url")).toUrl(), readme);
    identity.configure(id, name);
}

class AboutViewTest : public ::testing::Test {
protected:
    void SetUp() override { corvana::prepareEngine(qml.engine()); }
    QmlFixture qml;
};

// The visible items of the view's column, top to bottom.
QStringList shownItems(QQuickItem* column) {
    QStringList names;
    for (QQuickItem* child : column->childItems()) {
        // Hidden items and items without an object name are left out, so a spacer or a notice that
        // isn't shown doesn't change the list.
        if (child->isVisible() && !child->objectName().isEmpty()) {
            names << child->objectName();
        }
    }
    return names;
}

TEST_F(AboutViewTest, ShowsTheTableAndEndsWithTheLinksWithoutARightsNotice) {
    AboutViewModel plain(QStringLiteral("Orbly"), QStringLiteral("Notch Utility"),
                         {{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "210"}});
    ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Orbly/App/help/qml/CorvanaAboutView.qml")),
                         {{"model", QVariant::fromValue<QObject*>(&plain)}}))
        << qml.errors().toStdString();
    EXPECT_EQ(qml.find("appName")->property("text").toString(), QStringLiteral("Orbly"));
    EXPECT_EQ(qml.find("descriptor")->property("text").toString(), QStringLiteral("Notch Utility"));
    EXPECT_EQ(qml.find("versionLine")->property("text").toString(), QStringLiteral("Version 2.1 (210)"));
    EXPECT_EQ(qml.findItem("appIcon")->width(), 96);
    // 3 is Image.Error.
    EXPECT_NE(qml.findItem("appIcon")->property("status").toInt(), 3) << "the icon loads";
    QQuickItem* column = qml.findItem("appName")->parentItem();
    // Compares the last two entries alone. A rights notice would stand between them, and this
    // model has none.
    EXPECT_EQ(shownItems(column).mid(shownItems(column).size() - 2),
              (QStringList{"linksRow", "licenseLink"}));
    EXPECT_EQ(qml.root()->property("width").toReal(), 340);
    // The name in the title style, its weight given without losing the style's size and face.
    const QFont name = qml.find("appName")->property("font").value<QFont>();
    const QFont descriptor = qml.find("descriptor")->property("font").value<QFont>();
    // A QFont is sized in pixels or in points, and the unit not in use reads -1, so the one that
    // is set is compared.
    EXPECT_GT(name.pixelSize() > 0 ? name.pixelSize() : name.pointSizeF(),
              descriptor.pixelSize() > 0 ? descriptor.pixelSize() : descriptor.pointSizeF());
    EXPECT_EQ(name.family(), descriptor.family());
    EXPECT_GT(qml.findItem("appName")->height(), qml.findItem("descriptor")->height());
}

TEST_F(AboutViewTest, ARightsNoticeShowsAsPlainTextBelowTheLinks) {
    // The notice carries markup on purpose, to show that its tags are displayed and not
    // interpreted.
    AboutViewModel noted(QStringLiteral("Orbly"), QStringLiteral("Notch Utility"),
                         {{"NSHumanReadableCopyright", "<b>© 2026</b> Corvana"}});
    ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Orbly/App/help/qml/CorvanaAboutView.qml")),
                         {{"model", QVariant::fromValue<QObject*>(&noted)}}))
        << qml.errors().toStdString();
    QObject* copyright = qml.find("copyright");
    EXPECT_TRUE(copyright->property("visible").toBool());
    // The text property returns the raw string in any format, so this alone proves little; the
    // format is checked next.
    EXPECT_EQ(copyright->property("text").toString(), QStringLiteral("<b>© 2026</b> Corvana"));
    EXPECT_EQ(copyright->property("textFormat").toInt(), 0) << "Text.PlainText";
    // Skips the four items above the links and compares all that follows, so an extra item at the
    // end fails as well.
    EXPECT_EQ(shownItems(qml.findItem("appName")->parentItem()).mid(4),
              (QStringList{"linksRow", "copyright", "licenseLink"}));
}

TEST_F(AboutViewTest, ALinkOpensItsPage) {
    SiteScope site({QUrl(QStringLiteral("https://orbly.example/")), {}, {}});
    AboutViewModel model(QStringLiteral("Orbly"), QStringLiteral("Notch Utility"), {});
    const QUrl license = QUrl::fromLocalFile(QStringLiteral("/usr/share/doc/orbly/LICENSE"));
    model.setLicenseURL(license);
    QList<QUrl> opened;
    // Collects the addresses, so the clicks below don't start a browser.
    model.setOpener([&](const QUrl& url) { opened << url; });
    ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Orbly/App/help/qml/CorvanaAboutView.qml")),
                         {{"model", QVariant::fromValue<QObject*>(&model)}}))
        << qml.errors().toStdString();
    QQuickItem* terms = qml.findItem("link_Terms");
    ASSERT_NE(terms, nullptr);
    // The click goes to the window in scene coordinates and takes the normal path to the item, so
    // a link covered by another item would fail here.
    const QPointF centre = terms->mapToScene(QPointF(terms->width() / 2, terms->height() / 2));
    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_EQ(opened, QList<QUrl>{corvana::CorvanaLinks::terms()});
    // The licence line opens the licence text.
    QQuickItem* licence = qml.findItem("licenseLink");
    EXPECT_EQ(licence->property("text").toString(), QStringLiteral("GNU GPL v3 or later"));
    QTest::mouseClick(qml.window(), Qt::LeftButton, {},
                      licence->mapToScene(QPointF(licence->width() / 2, licence->height() / 2)).toPoint());
    // The whole list in order: each click opened one page.
    EXPECT_EQ(opened, (QList<QUrl>{corvana::CorvanaLinks::terms(), license}));
}

TEST(AboutWindow, FixedWidthTitledAndReused) {
    QQmlEngine engine;
    corvana::prepareEngine(engine);
    AboutWindow window(&engine, {{"CFBundleShortVersionString", "2.1"}});
    window.show();
    QQuickView* view = window.view();
    ASSERT_NE(view, nullptr);
    // The root object is null when the QML didn't load.
    ASSERT_NE(view->rootObject(), nullptr) << "the view loads";
    EXPECT_EQ(view->title(), QStringLiteral("About Orbly"));
    EXPECT_EQ(view->width(), AboutWindow::kWidth);
    EXPECT_EQ(view->minimumWidth(), AboutWindow::kWidth);
    EXPECT_EQ(view->maximumWidth(), AboutWindow::kWidth);
    EXPECT_GT(view->height(), 96 + 2 * 28);
    EXPECT_TRUE(view->isVisible());
    // Closing must hide the view and not delete it, because the next show() is expected to bring
    // back the same object.
    view->close();
    window.show();
    EXPECT_EQ(window.view(), view);
    EXPECT_TRUE(view->isVisible());
    // The licence text the app finds: its own beside it, else Debian's.
    EXPECT_TRUE(window.model().licenseURL().isLocalFile());
    // Escape and Ctrl+W close it, as they close every dialog.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_W, Qt::ControlModifier}}) {
        // The key of the round before has closed the view, so it is shown again.
        window.show();
        // Qt matches shortcuts against the active window, so a key sent before the view is active
        // could go unanswered.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view));
        QTest::keyClick(view, key, modifiers);
        EXPECT_FALSE(view->isVisible()) << QKeySequence(key | modifiers).toString().toStdString();
    }
}

}  // namespace
}  // namespace orbly::test
