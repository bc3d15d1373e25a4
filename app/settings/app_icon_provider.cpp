#include "app/settings/app_icon_provider.h"

#include <QFileInfo>
#include <QIcon>
#include <QQmlEngine>
#include <QUrl>

namespace orbly {

AppIconProvider::AppIconProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}

void AppIconProvider::install(QQmlEngine& engine) {
    if (!engine.imageProvider(QString::fromLatin1(providerID))) {
        engine.addImageProvider(QString::fromLatin1(providerID), new AppIconProvider);
    }
}

namespace {

const QString kGenericIcon = QStringLiteral("application-x-executable");

bool available(const QString& icon) {
    if (icon.isEmpty()) {
        return false;
    }
    if (QFileInfo(icon).isAbsolute()) {
        return QFileInfo(icon).isFile();
    }
    return QIcon::hasThemeIcon(icon);
}

}  // namespace

QString AppIconProvider::source(const QString& icon) {
    const QString found = available(icon) ? icon : available(kGenericIcon) ? kGenericIcon : QString();
    if (found.isEmpty()) {
        return {};
    }
    return QStringLiteral("image://%1/").arg(QLatin1String(providerID)) + QString::fromLatin1(QUrl::toPercentEncoding(found));
}

QPixmap AppIconProvider::requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) {
    const QString icon = QUrl::fromPercentEncoding(id.toLatin1());
    const QSize wanted = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(32, 32);
    QIcon found;
    if (QFileInfo(icon).isAbsolute()) {
        found = QIcon(icon);
    } else {
        found = QIcon::fromTheme(icon);
    }
    QPixmap pixmap = found.pixmap(wanted);
    if (size) {
        *size = pixmap.size();
    }
    return pixmap;
}

}  // namespace orbly
