#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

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

// The maker's website and the app's pages on it.
namespace CorvanaLinks {

QUrl root();
QUrl website();
QUrl support();
QUrl terms();
QUrl privacy();
// Lowercase Unicode letters, numbers and "-" of `name`; "corvana" when none is left.
QString slug(const QString& name);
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

    // Docs, guides, support, then (a new section) website, terms and privacy.
    static std::vector<CorvanaHelpLink> all(const QString& appID, const QString& appName);
};

}  // namespace corvana
