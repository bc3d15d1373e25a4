/*
 * Works out where the website, documentation, guides and licence links lead, from the info table
 * and from files on disk. configure() ties it together: it takes the installed documentation
 * folder, lets site() gather the links and hands them to the UI kit.
 */
#include "app/shell/app_links.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace orbly::AppLinks {

namespace {

QUrl existingFile(const QString& path) {
    return QFileInfo(path).isFile() ? QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()) : QUrl();
}

}  // namespace

QString documentationFolder() {
    // With the program in /usr/bin this gives /usr/share/doc/orbly; cleanPath folds the ".." as
    // text, without looking at the disk.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/orbly"));
}

std::optional<QUrl> website(const QVariantMap& info) {
    const QVariant entry = info.value(QLatin1String(kWebsiteEntry));
    // A missing entry comes back as an invalid variant, so it ends here too.
    if (entry.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return corvana::CorvanaLinks::websiteRoot(QUrl(entry.toString().trimmed(), QUrl::StrictMode));
}

corvana::CorvanaSite site(const QVariantMap& info, const QString& folder) {
    corvana::CorvanaSite result;
    result.website = website(info);
    result.documentation = existingFile(folder + QStringLiteral("/README.md"));
    result.guides = existingFile(folder + QStringLiteral("/docs/screenshots/README.md"));
    return result;
}

QUrl licenseURL(const QString& folder) {
    if (const QUrl own = existingFile(folder + QStringLiteral("/LICENSE")); !own.isEmpty()) {
        return own;
    }
    return existingFile(QStringLiteral("/usr/share/common-licenses/GPL-3"));
}

void configure(const QVariantMap& info) {
    corvana::CorvanaLinks::configure(site(info, documentationFolder()));
}

}  // namespace orbly::AppLinks
