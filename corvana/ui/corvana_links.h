#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace corvana {

// Who the app is, for the kit's links: set once at launch, "corvana"/"Corvana" before.
class CorvanaAppIdentity : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString appID READ appID NOTIFY appIDChanged)
    Q_PROPERTY(QString appName READ appName NOTIFY appNameChanged)
public:
    static CorvanaAppIdentity& shared();

    // Observers hear only of a value that changed.
    void configure(const QString& appID, const QString& appName);
    QString appID() const { return appID_; }
    QString appName() const { return appName_; }

signals:
    void appIDChanged();
    void appNameChanged();

private:
    QString appID_ = QStringLiteral("corvana");
    QString appName_ = QStringLiteral("Corvana");
};

// Where the app's links lead: the website its build names (none by default: the kit
// names no host of its own) and, for a build without one, the documentation installed
// with the app.
struct CorvanaSite {
    // The site's root, an https URL whose path ends in "/"; none without a website.
    std::optional<QUrl> website;
    // What Documentation and Guides open without a website (local files); empty: nothing.
    QUrl documentation;
    QUrl guides;

    bool operator==(const CorvanaSite&) const = default;
};

// The website and the app's pages on it.
namespace CorvanaLinks {

// Set once at launch, before the menus and the About view are built. A website that is not
// an https URL with a host counts as none.
void configure(CorvanaSite site);
// The root of a website as the links use it (no query or fragment, the path ending in
// "/"), or none when it is not an https URL with a host.
std::optional<QUrl> websiteRoot(const QUrl& url);
const CorvanaSite& site();
bool hasWebsite();

// The site's links; empty URLs without a website.
QUrl root();
QUrl website();
QUrl support();
QUrl terms();
QUrl privacy();
// Lowercase Unicode letters, numbers and "-" of `name`; "corvana" when none is left.
QString slug(const QString& name);
// The app's pages on the site; without one, docs and guides are the installed
// documentation and the app page is empty.
QUrl docs(const QString& name);
QUrl guides(const QString& name);
QUrl appPage(const QString& name);

}  // namespace CorvanaLinks

// One Help entry.
struct CorvanaHelpLink {
    QString title;
    QString shortTitle;
    QUrl url;
    // A separator goes before it.
    bool startsSection = false;

    bool operator==(const CorvanaHelpLink&) const = default;

    // Docs, guides, support, then (a new section) website, terms and privacy. Without a
    // website only docs and guides, each where the installed documentation has it.
    static std::vector<CorvanaHelpLink> all(const QString& appID, const QString& appName);
};

}  // namespace corvana
