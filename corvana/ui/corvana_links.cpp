/*
 * Holds the app's identity and builds its web links. configure() stores one site for the whole
 * process, after its website has been checked and normalised, and the link functions then append
 * fixed paths and slugs to that root. Without a website, docs and guides fall back to the
 * configured URLs and the other links are empty, so the Help list keeps just the entries that lead
 * somewhere.
 */
#include "corvana/ui/corvana_links.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

namespace corvana {

CorvanaAppIdentity& CorvanaAppIdentity::shared() {
    static auto* identity = new CorvanaAppIdentity();
    return *identity;
}

void CorvanaAppIdentity::configure(const QString& appID, const QString& appName) {
    // Each value is compared and announced on its own. When both change, appIDChanged goes out
    // while the name is still the old one.
    if (appID != appID_) {
        appID_ = appID;
        emit appIDChanged();
    }
    if (appName != appName_) {
        appName_ = appName;
        emit appNameChanged();
    }
}

namespace CorvanaLinks {

namespace {

CorvanaSite& configured() {
    static CorvanaSite site;
    return site;
}

QString rootText() {
    return configured().website ? configured().website->toString() : QString();
}

// The root's text with a path of our own appended; empty without a website.
QUrl onSite(const QString& path) {
    return hasWebsite() ? QUrl(rootText() + path, QUrl::StrictMode) : QUrl();
}

// As onSite, the slug percent-encoded as UTF-8.
QUrl under(const QString& fixed, const QString& slugText) {
    return onSite(fixed + QString::fromLatin1(QUrl::toPercentEncoding(slugText)));
}

}  // namespace

// Accepts only a valid https URL with a host. The query and fragment go because paths are appended
// to the root's text and would otherwise land behind them; the trailing slash turns a path of
// "/kit" into "/kit/", so that adding "support" gives "/kit/support".
std::optional<QUrl> websiteRoot(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() ||
        url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    QUrl root = url;
    root.setQuery(QString());
    root.setFragment(QString());
    if (!root.path().endsWith(QLatin1Char('/'))) {
        root.setPath(root.path() + QLatin1Char('/'));
    }
    return root;
}

// A website that websiteRoot() rejects becomes empty, so hasWebsite() is false and the local
// fallbacks apply.
void configure(CorvanaSite site) {
    if (site.website) {
        site.website = websiteRoot(*site.website);
    }
    configured() = std::move(site);
}

const CorvanaSite& site() {
    return configured();
}

bool hasWebsite() {
    return configured().website.has_value();
}

QUrl root() {
    return configured().website.value_or(QUrl());
}

QUrl website() {
    return root();
}

QUrl support() {
    return onSite(QStringLiteral("support"));
}

QUrl terms() {
    return onSite(QStringLiteral("terms"));
}

QUrl privacy() {
    return onSite(QStringLiteral("privacy"));
}

// Keeps letters, numbers and hyphens and drops the rest, spaces included: "My App 2" becomes
// "myapp2". nextCodePoint() moves `i` on, so a surrogate pair is copied whole. A name with nothing
// left gives "corvana".
QString slug(const QString& name) {
    const QString lower = orbly::text::lowercased(name);
    QString result;
    for (qsizetype i = 0; i < lower.size();) {
        const qsizetype start = i;
        const char32_t c = orbly::text::nextCodePoint(lower, i);
        if (orbly::text::isLetter(c) || orbly::text::isNumber(c) || c == U'-') {
            result += QStringView(lower).mid(start, i - start);
        }
    }
    return result.isEmpty() ? QStringLiteral("corvana") : result;
}

QUrl docs(const QString& name) {
    return hasWebsite() ? under(QStringLiteral("docs/"), slug(name)) : configured().documentation;
}

// The slug lands in the fragment, so every app shares one guides page.
QUrl guides(const QString& name) {
    return hasWebsite() ? under(QStringLiteral("guides#"), slug(name)) : configured().guides;
}

QUrl appPage(const QString& name) {
    return under(QStringLiteral("apps/"), slug(name));
}

}  // namespace CorvanaLinks

std::vector<CorvanaHelpLink> CorvanaHelpLink::all(const QString& appID, const QString& appName) {
    // Titles use the app's name, while the links are built from its ID.
    if (!CorvanaLinks::hasWebsite()) {
        // Support, the site itself, terms and privacy only a site can serve.
        std::vector<CorvanaHelpLink> local;
        if (const QUrl docs = CorvanaLinks::docs(appID); !docs.isEmpty()) {
            local.push_back({appName + QStringLiteral(" Documentation"), QStringLiteral("Docs"), docs, false});
        }
        if (const QUrl guides = CorvanaLinks::guides(appID); !guides.isEmpty()) {
            local.push_back({appName + QStringLiteral(" Guides"), QStringLiteral("Guides"), guides, false});
        }
        return local;
    }
    return {
        {appName + QStringLiteral(" Documentation"), QStringLiteral("Docs"), CorvanaLinks::docs(appID), false},
        {appName + QStringLiteral(" Guides"), QStringLiteral("Guides"), CorvanaLinks::guides(appID), false},
        {QStringLiteral("Contact Support"), QStringLiteral("Support"), CorvanaLinks::support(), false},
        {QStringLiteral("Corvana Website"), QStringLiteral("Website"), CorvanaLinks::website(), true},
        {QStringLiteral("Terms of Use"), QStringLiteral("Terms"), CorvanaLinks::terms(), false},
        {QStringLiteral("Privacy Policy"), QStringLiteral("Privacy"), CorvanaLinks::privacy(), false},
    };
}

}  // namespace corvana
