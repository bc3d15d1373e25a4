#include "corvana/ui/corvana_help_menu.h"
#include "corvana/ui/corvana_links.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>

#include <gtest/gtest.h>

using corvana::CorvanaHelpLink;
namespace CorvanaLinks = corvana::CorvanaLinks;

namespace {

// Receives what the desktop would open.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    OpenedLinks() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "record");
    }
    ~OpenedLinks() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;
public slots:
    void record(const QUrl& url) { urls.append(url); }
};

TEST(CorvanaLinks, SlugKeepsLowercaseLettersNumbersAndHyphens) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("...!? "), QStringLiteral("corvana")},
        {QString(), QStringLiteral("corvana")},
        {QStringLiteral("Orbly"), QStringLiteral("orbly")},
        {QStringLiteral("Notch Pro 2"), QStringLiteral("notchpro2")},
        {QStringLiteral("Café_Noir.app"), QStringLiteral("cafénoirapp")},
        {QStringLiteral("ÄRGER-Frei"), QStringLiteral("ärger-frei")},
    };
    for (const auto& [name, slug] : cases) {
        EXPECT_EQ(CorvanaLinks::slug(name), slug) << name.toStdString();
    }
    // A letter a URL cannot carry is percent-encoded as UTF-8.
    EXPECT_EQ(CorvanaLinks::docs(QStringLiteral("Café")).toString(QUrl::FullyEncoded),
              CorvanaLinks::root().toString() + QStringLiteral("docs/caf%C3%A9"));
    EXPECT_EQ(CorvanaLinks::guides(QStringLiteral("Orbly")).fragment(), QStringLiteral("orbly"));
    EXPECT_EQ(CorvanaLinks::appPage(QStringLiteral("orbly")).path(), QStringLiteral("/apps/orbly"));
    EXPECT_EQ(CorvanaLinks::website(), CorvanaLinks::root());
    EXPECT_EQ(CorvanaLinks::root().scheme(), QStringLiteral("https"));
    EXPECT_EQ(CorvanaLinks::root().path(), QStringLiteral("/"));
}

TEST(CorvanaHelpLink, SixLinksWithOneSectionBeforeTheWebsite) {
    const auto links = CorvanaHelpLink::all(QStringLiteral("orbly"), QStringLiteral("Orbly"));
    QStringList titles;
    QStringList starts;
    for (const CorvanaHelpLink& link : links) {
        titles << link.title;
        if (link.startsSection) {
            starts << link.title;
        }
    }
    EXPECT_EQ(titles, (QStringList{"Orbly Documentation", "Orbly Guides", "Contact Support", "Corvana Website",
                                   "Terms of Use", "Privacy Policy"}));
    EXPECT_EQ(starts, QStringList{"Corvana Website"});
    EXPECT_EQ(links[0].url, CorvanaLinks::docs(QStringLiteral("orbly")));
    EXPECT_EQ(links[1].url, CorvanaLinks::guides(QStringLiteral("orbly")));
}

TEST(CorvanaHelpMenu, ItemsFollowTheIdentityAndOpenTheirLinks) {
    corvana::CorvanaAppIdentity& identity = corvana::CorvanaAppIdentity::shared();
    const auto [id, name] = std::pair(identity.appID(), identity.appName());
    ASSERT_EQ(id, QStringLiteral("corvana")) << "the identity starts as the maker's own";
    ASSERT_EQ(name, QStringLiteral("Corvana"));

    QMenu unconfigured;
    corvana::CorvanaHelpMenu::addItems(unconfigured);
    const QList<QAction*> items = unconfigured.actions();
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Corvana Documentation"));
    EXPECT_EQ(items[0]->data().toUrl(), CorvanaLinks::docs(QStringLiteral("corvana")));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Corvana Guides"));
    EXPECT_FALSE(items[0]->isSeparator());
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->text(), QStringLiteral("Corvana Website"));

    OpenedLinks opened;
    items[6]->trigger();
    EXPECT_EQ(opened.urls, QList<QUrl>{CorvanaLinks::privacy()});
    // Data that is not a URL opens nothing, even a text that reads like one.
    corvana::CorvanaHelpMenu::open(QStringLiteral("https://corvana.app/"));
    corvana::CorvanaHelpMenu::open(QVariant());
    EXPECT_EQ(opened.urls.size(), 1);

    identity.configure(QStringLiteral("orbly"), QStringLiteral("Orbly"));
    QMenu configured;
    corvana::CorvanaHelpMenu::addItems(configured);
    EXPECT_EQ(configured.actions()[0]->text(), QStringLiteral("Orbly Documentation"));
    EXPECT_EQ(configured.actions()[1]->data().toUrl(), CorvanaLinks::guides(QStringLiteral("orbly")));
    identity.configure(id, name);
}

TEST(CorvanaAppIdentity, AnnouncesOnlyWhatChanged) {
    corvana::CorvanaAppIdentity identity;
    int ids = 0;
    int names = 0;
    QObject::connect(&identity, &corvana::CorvanaAppIdentity::appIDChanged, [&] { ++ids; });
    QObject::connect(&identity, &corvana::CorvanaAppIdentity::appNameChanged, [&] { ++names; });
    identity.configure(QStringLiteral("corvana"), QStringLiteral("Orbly"));
    EXPECT_EQ(ids, 0);
    EXPECT_EQ(names, 1);
}

}  // namespace

#include "links_test.moc"
