#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace orbly {

// What the About window shows: name, description, version line, the short Help links
// (never the website), the rights notice from the app's info table and the licence.
class AboutViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString descriptor READ descriptor CONSTANT)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QVariantList links READ links NOTIFY linksChanged)
    Q_PROPERTY(bool hasCopyright READ hasCopyright CONSTANT)
    Q_PROPERTY(QString copyright READ copyright CONSTANT)
    Q_PROPERTY(QUrl iconSource READ iconSource CONSTANT)
    Q_PROPERTY(QString licenseTitle READ licenseTitle CONSTANT)
    Q_PROPERTY(QUrl licenseURL READ licenseURL NOTIFY licenseURLChanged)

public:
    AboutViewModel(QString appName, QString descriptor, QVariantMap info, QObject* parent = nullptr);

    // "Version <short> (<build>)", the build left out when absent or equal; the short
    // version "1.0" when the table has none.
    static QString versionLine(const QVariantMap& info);

    QString appName() const { return appName_; }
    QString descriptor() const { return descriptor_; }
    QString versionLine() const { return versionLine(info_); }
    // [{title, url}] with the shared identity's slug.
    QVariantList links() const;
    bool hasCopyright() const;
    QString copyright() const;
    QUrl iconSource() const;
    // "GNU GPL v3 or later", a link to the licence text installed with the app.
    static QString licenseTitle();
    QUrl licenseURL() const { return licenseURL_; }
    void setLicenseURL(const QUrl& url);

    // Opens a link of the row (QDesktopServices by default).
    Q_INVOKABLE void open(const QUrl& url);
    void setOpener(std::function<void(const QUrl&)> opener) { opener_ = std::move(opener); }

signals:
    void linksChanged();
    void licenseURLChanged();

private:
    QString appName_;
    QString descriptor_;
    QVariantMap info_;
    QUrl licenseURL_;
    std::function<void(const QUrl&)> opener_;
};

}  // namespace orbly
