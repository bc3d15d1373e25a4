/*
 * Turns the app's info table and the shared identity's links into the strings and rows the About
 * window shows. The table is fixed at construction, while links() asks the identity again on each
 * call and linksChanged tells QML when to do so. Opening goes through a replaceable function.
 */
#include "app/help/about_view_model.h"

#include "corvana/ui/corvana_links.h"

#include <QDesktopServices>

namespace orbly {

namespace {

const QString copyrightKey = QStringLiteral("NSHumanReadableCopyright");

// Tests the stored type, not whether it converts: a build held as the number 12 counts as absent.
bool isString(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

}  // namespace

AboutViewModel::AboutViewModel(QString appName, QString descriptor, QVariantMap info, QObject* parent)
    : QObject(parent), appName_(std::move(appName)), descriptor_(std::move(descriptor)), info_(std::move(info)) {
    opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // links() builds its row from the app ID, so a new ID makes the old row stale.
    connect(&corvana::CorvanaAppIdentity::shared(), &corvana::CorvanaAppIdentity::appIDChanged, this,
            &AboutViewModel::linksChanged);
}

QString AboutViewModel::versionLine(const QVariantMap& info) {
    const QVariant shortEntry = info.value(QStringLiteral("CFBundleShortVersionString"));
    const QString shortVersion = isString(shortEntry) ? shortEntry.toString() : QStringLiteral("1.0");
    const QVariant build = info.value(QStringLiteral("CFBundleVersion"));
    // Compared after the fallback: "1.2" with build "34" gives "Version 1.2 (34)", while a lone
    // build "1.0" gives just "Version 1.0".
    if (isString(build) && build.toString() != shortVersion) {
        return QStringLiteral("Version ") + shortVersion + QStringLiteral(" (") + build.toString() + QLatin1Char(')');
    }
    return QStringLiteral("Version ") + shortVersion;
}

QVariantList AboutViewModel::links() const {
    QVariantList row;
    const QUrl website = corvana::CorvanaLinks::website();
    for (const auto& link : corvana::CorvanaHelpLink::all(corvana::CorvanaAppIdentity::shared().appID(), appName_)) {
        if (link.url == website) {
            continue;
        }
        row.append(QVariantMap{{QStringLiteral("title"), link.shortTitle}, {QStringLiteral("url"), link.url}});
    }
    return row;
}

bool AboutViewModel::hasCopyright() const {
    // An empty string still counts as a notice.
    return isString(info_.value(copyrightKey));
}

QString AboutViewModel::copyright() const {
    return hasCopyright() ? info_.value(copyrightKey).toString() : QString();
}

QUrl AboutViewModel::iconSource() const {
    return QUrl(QStringLiteral("qrc:/Orbly/App/shell/app.corvana.orbly.svg"));
}

QString AboutViewModel::licenseTitle() {
    return QStringLiteral("GNU GPL v3 or later");
}

void AboutViewModel::setLicenseURL(const QUrl& url) {
    if (url != licenseURL_) {
        licenseURL_ = url;
        emit licenseURLChanged();
    }
}

void AboutViewModel::open(const QUrl& url) {
    // An empty URL is invalid too, and an empty opener turns the call into a no-op.
    if (opener_ && url.isValid()) {
        opener_(url);
    }
}

}  // namespace orbly
