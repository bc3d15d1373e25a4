#include "app/help/about_view_model.h"
#include "app/help/about_window.h"
#include "corvana/ui/corvana_links.h"
#include "tests/support/qml_test_helper.h"

#include "corvana/ui/corvana_qml_api.h"

#include <QQuickItem>
#include <QTest>
#include <QQuickView>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

TEST(AboutViewModel, VersionLine) {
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

QStringList linkTitles(const AboutViewModel& model) {
    QStringList titles;
    for (const QVariant& link : model.links()) {
        titles << link.toMap().value(QStringLiteral("title")).toString();
        EXPECT_NE(link.toMap().value(QStringLiteral("url")).toUrl(), corvana::CorvanaLinks::website());
    }
    return titles;
}

TEST(AboutViewModel, TheLinksRowNeverHoldsTheWebsite) {
    corvana::CorvanaAppIdentity& identity = corvana::CorvanaAppIdentity::shared();
    const QString id = identity.appID();
    const QString name = identity.appName();
    AboutViewModel model(QStringLiteral("Orbly"), QStringLiteral("Notch Utility"), {});
    for (const QString& slug : {QStringLiteral("orbly"), QStringLiteral("corvana"), QString()}) {
        identity.configure(slug, name);
        EXPECT_EQ(linkTitles(model), (QStringList{"Docs", "Guides", "Support", "Terms", "Privacy"})) << slug.toStdString();
    }
    identity.configure(QStringLiteral("orbly"), name);
    EXPECT_EQ(model.links().first().toMap().value(QStringLiteral("url")).toUrl(),
              corvana::CorvanaLinks::docs(QStringLiteral("orbly")));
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
    EXPECT_NE(qml.findItem("appIcon")->property("status").toInt(), 3) << "the icon loads";
    QQuickItem* column = qml.findItem("appName")->parentItem();
    EXPECT_EQ(shownItems(column).last(), QStringLiteral("linksRow"));
    EXPECT_EQ(qml.root()->property("width").toReal(), 340);
}

TEST_F(AboutViewTest, ARightsNoticeShowsAsPlainTextBelowTheLinks) {
    AboutViewModel noted(QStringLiteral("Orbly"), QStringLiteral("Notch Utility"),
                         {{"NSHumanReadableCopyright", "<b>© 2026</b> Corvana"}});
    ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Orbly/App/help/qml/CorvanaAboutView.qml")),
                         {{"model", QVariant::fromValue<QObject*>(&noted)}}))
        << qml.errors().toStdString();
    QObject* copyright = qml.find("copyright");
    EXPECT_TRUE(copyright->property("visible").toBool());
    EXPECT_EQ(copyright->property("text").toString(), QStringLiteral("<b>© 2026</b> Corvana"));
    EXPECT_EQ(copyright->property("textFormat").toInt(), 0) << "Text.PlainText";
    EXPECT_EQ(shownItems(qml.findItem("appName")->parentItem()).last(), QStringLiteral("copyright"));
}

TEST_F(AboutViewTest, ALinkOpensItsPage) {
    AboutViewModel model(QStringLiteral("Orbly"), QStringLiteral("Notch Utility"), {});
    QList<QUrl> opened;
    model.setOpener([&](const QUrl& url) { opened << url; });
    ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Orbly/App/help/qml/CorvanaAboutView.qml")),
                         {{"model", QVariant::fromValue<QObject*>(&model)}}))
        << qml.errors().toStdString();
    QQuickItem* terms = qml.findItem("link_Terms");
    ASSERT_NE(terms, nullptr);
    const QPointF centre = terms->mapToScene(QPointF(terms->width() / 2, terms->height() / 2));
    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_EQ(opened, QList<QUrl>{corvana::CorvanaLinks::terms()});
}

TEST(AboutWindow, FixedWidthTitledAndReused) {
    QQmlEngine engine;
    corvana::prepareEngine(engine);
    AboutWindow window(&engine, {{"CFBundleShortVersionString", "2.1"}});
    window.show();
    QQuickView* view = window.view();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->rootObject(), nullptr) << "the view loads";
    EXPECT_EQ(view->title(), QStringLiteral("About Orbly"));
    EXPECT_EQ(view->width(), AboutWindow::kWidth);
    EXPECT_EQ(view->minimumWidth(), AboutWindow::kWidth);
    EXPECT_EQ(view->maximumWidth(), AboutWindow::kWidth);
    EXPECT_GT(view->height(), 96 + 2 * 28);
    EXPECT_TRUE(view->isVisible());
    view->close();
    window.show();
    EXPECT_EQ(window.view(), view);
    EXPECT_TRUE(view->isVisible());
}

}  // namespace
}  // namespace orbly::test
