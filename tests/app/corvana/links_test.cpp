/*
 * Checks the web addresses built from the configured site, the help links and menu made from them,
 * and the change signals of the app identity. The site in force comes from a SiteScope, which each
 * test that uses links creates before asking for one. In the menu test OpenedLinks stands in for
 * the desktop, so that a triggered item leaves its URL in a list. That test also changes the
 * identity shared by the process and has to put it back.
 */
#include "corvana/ui/corvana_help_menu.h"
#include "corvana/ui/corvana_links.h"
#include "tests/support/site_scope.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>

#include <gtest/gtest.h>

using corvana::CorvanaHelpLink;
using corvana::CorvanaSite;
namespace CorvanaLinks = corvana::CorvanaLinks;
using orbly::test::SiteScope;

namespace {

// Receives what the desktop would open.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    // The handler is called by its name, so record must be a slot and the class needs its
    // meta-object. Only https and file are caught; a URL of another scheme would still go to the
    // desktop.
    OpenedLinks() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "record");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "record");
    }
    // The handlers are registered for the whole process, so they must go before this object does,
    // or the next opened link would call a destroyed receiver.
    ~OpenedLinks() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
    QList<QUrl> urls;
public slots:
    void record(const QUrl& url) { urls.append(url); }
};

// The site and the two installed documents, in the order in which SiteScope takes them.
const QUrl site(QStringLiteral("https://orbly.example/"));
const QUrl readme = QUrl::fromLocalFile(QStringLiteral("/usr/share/doc/orbly/README.md"));
const QUrl gallery = QUrl::fromLocalFile(QStringLiteral("/usr/share/doc/orbly/docs/screenshots/README.md"));

// Puts the section flag into the text, so one list comparison covers titles, order and separators:
// a link that starts a section reads "| Corvana Website".
QStringList titles(const std::vector<CorvanaHelpLink>& links) {
    QStringList result;
    for (const CorvanaHelpLink& link : links) {
        result << (link.startsSection ? QStringLiteral("| ") : QString()) + link.title;
    }
    return result;
}

TEST(CorvanaLinks, SlugKeepsLowercaseLettersNumbersAndHyphens) {
    SiteScope scope({site, {}, {}});
    // Letters are lowercased and kept, also beyond ASCII; spaces, dots and underscores are
    // dropped, not replaced, so "Notch Pro 2" becomes "notchpro2". A name with nothing left falls
    // back to "corvana", so a slug is never empty in these cases.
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
              QStringLiteral("https://orbly.example/docs/caf%C3%A9"));
    // The guides share one page, so the slug goes into the fragment, while documentation and app
    // pages carry it in the path.
    EXPECT_EQ(CorvanaLinks::guides(QStringLiteral("Orbly")).fragment(), QStringLiteral("orbly"));
    EXPECT_EQ(CorvanaLinks::appPage(QStringLiteral("orbly")).path(), QStringLiteral("/apps/orbly"));
    EXPECT_EQ(CorvanaLinks::website(), site);
    EXPECT_EQ(CorvanaLinks::support(), QUrl(QStringLiteral("https://orbly.example/support")));
}

TEST(CorvanaLinks, TheSiteIsTheBuildsOwnOrNone) {
    struct Case {
        const char* name;
        CorvanaSite site;
        // No value means that the address must be refused: hasWebsite() is then false and root()
        // empty.
        std::optional<QString> root;
    };
    const Case cases[] = {
        {"the kit names no host of its own", {}, std::nullopt},
        {"a path gets its closing slash", {QUrl(QStringLiteral("https://example.org/orbly")), {}, {}},
         QStringLiteral("https://example.org/orbly/")},
        {"query and fragment go", {QUrl(QStringLiteral("https://example.org/?a=1#b")), {}, {}},
         QStringLiteral("https://example.org/")},
        {"http is no site", {QUrl(QStringLiteral("http://example.org/")), {}, {}}, std::nullopt},
        {"no host is no site", {QUrl(QStringLiteral("https:///docs")), {}, {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SiteScope scope(c.site);
        EXPECT_EQ(CorvanaLinks::hasWebsite(), c.root.has_value()) << c.name;
        EXPECT_EQ(CorvanaLinks::root().toString(), c.root.value_or(QString())) << c.name;
        // Without a root the links must be empty, not relative addresses such as "/support".
        if (!c.root) {
            EXPECT_TRUE(CorvanaLinks::support().isEmpty()) << c.name;
            EXPECT_TRUE(CorvanaLinks::appPage(QStringLiteral("orbly")).isEmpty()) << c.name;
        }
    }
}

TEST(CorvanaHelpLink, SixLinksOnASiteAndOnlyTheInstalledDocumentationWithout) {
    struct Case {
        const char* name;
        CorvanaSite site;
        QStringList titles;
        QList<QUrl> urls;
    };
    // With a site the web pages win, although the readme and gallery are set too. Without one the
    // readme and gallery take over the documentation and guides links, each only if present, and
    // the pages that exist only on the web drop out.
    const Case cases[] = {
        {"a site",
         {site, readme, gallery},
         {"Orbly Documentation", "Orbly Guides", "Contact Support", "| Corvana Website", "Terms of Use",
          "Privacy Policy"},
         {QUrl(QStringLiteral("https://orbly.example/docs/orbly")),
          QUrl(QStringLiteral("https://orbly.example/guides#orbly")), QUrl(QStringLiteral("https://orbly.example/support")),
          site, QUrl(QStringLiteral("https://orbly.example/terms")), QUrl(QStringLiteral("https://orbly.example/privacy"))}},
        {"no site", {std::nullopt, readme, gallery}, {"Orbly Documentation", "Orbly Guides"}, {readme, gallery}},
        {"no site, no guides", {std::nullopt, readme, {}}, {"Orbly Documentation"}, {readme}},
        {"nothing at all", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SiteScope scope(c.site);
        const auto links = CorvanaHelpLink::all(QStringLiteral("orbly"), QStringLiteral("Orbly"));
        EXPECT_EQ(titles(links), c.titles) << c.name;
        QList<QUrl> urls;
        for (const CorvanaHelpLink& link : links) {
            urls << link.url;
        }
        EXPECT_EQ(urls, c.urls) << c.name;
    }
}

TEST(CorvanaHelpMenu, ItemsFollowTheIdentityAndOpenTheirLinks) {
    SiteScope scope({site, {}, {}});
    corvana::CorvanaAppIdentity& identity = corvana::CorvanaAppIdentity::shared();
    // The pair holds copies of both strings, so they keep the starting values through the
    // configure() call below and can restore them at the end.
    const auto [id, name] = std::pair(identity.appID(), identity.appName());
    ASSERT_EQ(id, QStringLiteral("corvana")) << "the identity starts as the maker's own";
    ASSERT_EQ(name, QStringLiteral("Corvana"));

    QMenu unconfigured;
    corvana::CorvanaHelpMenu::addItems(unconfigured);
    const QList<QAction*> items = unconfigured.actions();
    // Six links and one separator. The separator comes before the website link, at index 3, which
    // moves that link to 4 and the privacy policy to 6.
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Corvana Documentation"));
    EXPECT_EQ(items[0]->data().toUrl(), CorvanaLinks::docs(QStringLiteral("corvana")));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Corvana Guides"));
    EXPECT_FALSE(items[0]->isSeparator());
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->text(), QStringLiteral("Corvana Website"));

    // Created before the first trigger, as from here on links are recorded instead of opened.
    OpenedLinks opened;
    items[6]->trigger();
    EXPECT_EQ(opened.urls, QList<QUrl>{CorvanaLinks::privacy()});
    // Data that is not a URL opens nothing, even a text that reads like one.
    corvana::CorvanaHelpMenu::open(QStringLiteral("https://orbly.example/"));
    corvana::CorvanaHelpMenu::open(QVariant());
    // Still only the privacy link: neither the string nor the empty variant added anything.
    EXPECT_EQ(opened.urls.size(), 1);

    identity.configure(QStringLiteral("orbly"), QStringLiteral("Orbly"));
    // A new menu, because the titles and addresses are taken from the identity when the items are
    // added.
    QMenu configured;
    corvana::CorvanaHelpMenu::addItems(configured);
    EXPECT_EQ(configured.actions()[0]->text(), QStringLiteral("Orbly Documentation"));
    EXPECT_EQ(configured.actions()[1]->data().toUrl(), CorvanaLinks::guides(QStringLiteral("orbly")));

    // Without a site: the installed documentation, no separator.
    SiteScope local({std::nullopt, readme, gallery});
    QMenu offline;
    corvana::CorvanaHelpMenu::addItems(offline);
    ASSERT_EQ(offline.actions().size(), 2);
    EXPECT_FALSE(offline.actions()[1]->isSeparator());
    // The readme is a file URL, so this goes through the second of the two registered handlers.
    offline.actions()[0]->trigger();
    EXPECT_EQ(opened.urls.last(), readme);
    // The identity is shared by the process; left as it is, it would break the starting check
    // above when the tests are repeated in one run.
    identity.configure(id, name);
}

TEST(CorvanaAppIdentity, AnnouncesOnlyWhatChanged) {
    corvana::CorvanaAppIdentity identity;
    int ids = 0;
    int names = 0;
    QObject::connect(&identity, &corvana::CorvanaAppIdentity::appIDChanged, [&] { ++ids; });
    QObject::connect(&identity, &corvana::CorvanaAppIdentity::appNameChanged, [&] { ++names; });
    // The id equals the one the object starts with, so only the name may be announced. The object
    // is local, which leaves the shared identity alone.
    identity.configure(QStringLiteral("corvana"), QStringLiteral("Orbly"));
    EXPECT_EQ(ids, 0);
    EXPECT_EQ(names, 1);
}

}  // namespace

#include "links_test.moc"
