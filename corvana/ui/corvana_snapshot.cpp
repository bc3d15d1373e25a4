/*
 * Renders QML components off screen into PNG files, steered by the settings of the engine's theme
 * store. renderLightAndDark and renderThemed both go through renderImage, which applies the name
 * filter, calls renderToImage for the pixels and writes the file. renderToImage builds a temporary
 * window, lets the scene settle by running events, hides scroll bars and grabs the result. A false
 * or null return covers a filtered name as well as a failure.
 */
#include "corvana/ui/corvana_snapshot.h"

#include "corvana/ui/corvana_environment.h"
#include "corvana/ui/corvana_theme.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/foundation/settings_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>

namespace corvana::CorvanaSnapshot {

namespace {

// The snapshot keys live in the settings of the app whose engine renders.
orbly::SettingsStore& settings(const QQmlEngine* engine) {
    return CorvanaThemeStore::of(engine).settings();
}

// Covers Unicode space separators such as the no-break space, but not line breaks, which
// QString::trimmed() would also strip.
bool isSpaceOrTab(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedSpaces(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start])) {
        ++start;
    }
    while (end > start && isSpaceOrTab(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}

// Runs at least one pass of events even for 0 seconds, since the time is checked after each pass.
// Timers, animations and loaders in the scene advance only while this runs.
void spin(double seconds) {
    QElapsedTimer timer;
    timer.start();
    const qint64 limit = qint64(seconds * 1000);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < limit);
}

// Scroll indicators are not part of a snapshot.
void hideScrollIndicators(QQuickItem* item) {
    if (!item) {
        return;
    }
    // Matching part of the class name also catches types defined in QML, whose generated class
    // names carry a suffix. Opacity 0 hides the item without changing its geometry, so the layout
    // around it stays put.
    const QByteArray className = item->metaObject()->className();
    if (className.contains("ScrollBar") || className.contains("ScrollIndicator")) {
        item->setOpacity(0);
    }
    for (QQuickItem* child : item->childItems()) {
        hideScrollIndicators(child);
    }
}

}  // namespace

std::optional<QString> outputDirectory(const QQmlEngine* engine) {
    const std::optional<QVariant> stored = settings(engine).storedValue(QStringLiteral("CorvanaSnapshots"));
    // A value stored as another type, such as a number, counts as unset and is not converted.
    if (!stored || stored->metaType() != QMetaType::fromType<QString>()) {
        return std::nullopt;
    }
    // cleanPath drops a trailing slash, so exactly one is added back: "out//shots/" becomes
    // "out/shots/".
    return QDir::cleanPath(stored->toString()) + QLatin1Char('/');
}

// "a, b c ,," gives "a" and "b c": inner spaces survive, and a piece of blanks alone is dropped
// after trimming.
QStringList parseNameFilter(const QString& text) {
    QStringList entries;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString entry = trimmedSpaces(piece);
        if (!entry.isEmpty()) {
            entries.append(entry);
        }
    }
    return entries;
}

std::optional<QStringList> nameFilter(const QQmlEngine* engine) {
    const std::optional<QVariant> stored =
        settings(engine).storedValue(QStringLiteral("CorvanaSnapshotsOnly"));
    if (!stored || stored->metaType() != QMetaType::fromType<QString>()) {
        return std::nullopt;
    }
    return parseNameFilter(stored->toString());
}

bool includes(const QString& name, const QQmlEngine* engine) {
    return includes(name, nameFilter(engine));
}

bool includes(const QString& rawName, const std::optional<QStringList>& filter) {
    // No filter and an empty one both let everything through, so a setting of "," selects all
    // snapshots.
    if (!filter || filter->isEmpty()) {
        return true;
    }
    // The scheme suffix is removed before comparing, so the entry "card" selects both "card-light"
    // and "card-dark".
    QString name = rawName;
    if (name.endsWith(QLatin1String("-light"))) {
        name.chop(6);
    }
    if (name.endsWith(QLatin1String("-dark"))) {
        name.chop(5);
    }
    for (const QString& entry : *filter) {
        // A trailing "*" makes the entry a prefix: "card*" matches "cardList", and "*" alone
        // matches every name. A "*" elsewhere is compared literally.
        if (entry.endsWith(QLatin1Char('*'))) {
            if (name.startsWith(entry.left(entry.size() - 1))) {
                return true;
            }
        } else if (entry == name) {
            return true;
        }
    }
    return false;
}

QImage renderToImage(QQmlComponent& component, const QVariantMap& properties, bool dark,
                     double width, double height, double settleSeconds,
                     const std::optional<QString>& themeID, bool* capturedByWindow) {
    // Cleared first so that the early returns below leave it false.
    if (capturedByWindow) {
        *capturedByWindow = false;
    }
    // A component that is still loading is not ready either, so callers must wait for it before
    // rendering.
    if (!component.isReady() || width <= 0 || height <= 0) {
        return {};
    }
    const QSize size(int(std::lround(width)), int(std::lround(height)));
    QQuickWindow window;
    window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                    Qt::WindowStaysOnBottomHint);
    window.resize(size);
    QQuickItem* root = window.contentItem();
    // The environment is set on the content item before the component's item is attached below it,
    // so the scheme and theme are in place by then.
    CorvanaEnvironment* environment = CorvanaEnvironment::of(root);
    environment->setDark(dark);
    if (themeID) {
        environment->setThemeID(*themeID);
    }
    // The backdrop is the desktop colour for the scheme even when a theme is given; it shows
    // wherever the component paints nothing.
    window.setColor(platformColor(ThemeColorToken::background, dark));

    QObject* created = component.createWithInitialProperties(properties);
    auto* item = qobject_cast<QQuickItem*>(created);
    if (!item) {
        delete created;
        return {};
    }
    // setParentItem sets only the visual parent, not the owner, so this pointer has to delete the
    // item.
    std::unique_ptr<QQuickItem> owned(item);
    item->setParentItem(root);
    // The view in a frame of exactly width × height, centred.
    item->setX((width - item->width()) / 2);
    // A 300-wide item in a 400-wide frame sits at x = 50; a 500-wide one sits at -50 and is
    // cropped equally on both sides.
    item->setY((height - item->height()) / 2);
    // An item without a size of its own in either direction fills the whole frame instead.
    if (item->width() <= 0 || item->height() <= 0) {
        item->setSize(QSizeF(width, height));
        item->setPosition(QPointF(0, 0));
    }

    const bool active = settings(component.engine()).boolValue(QStringLiteral("CorvanaSnapshotsActive"));
    if (active) {
        window.show();
        window.requestActivate();
    }
    spin(settleSeconds);
    // Done after settling so that bars created meanwhile are found too. The short second spin
    // gives the scene time to take up the change before the grab.
    hideScrollIndicators(root);
    spin(0.1);

    QImage image = window.grabWindow();
    // A grab of 10 pixels or less on either side counts as no capture and leads to the fallback.
    const bool kept = image.width() > 10 && image.height() > 10;
    if (capturedByWindow) {
        *capturedByWindow = kept;
    }
    if (!kept) {
        // Fall back to grabbing the content item.
        QSharedPointer<QQuickItemGrabResult> result = root->grabToImage(size);
        if (result) {
            QEventLoop loop;
            QObject::connect(result.data(), &QQuickItemGrabResult::ready, &loop, &QEventLoop::quit);
            // The grab finishes asynchronously, so a local loop waits for it. The timer ends the
            // wait after two seconds, and an image that has not arrived is then null.
            QTimer::singleShot(2000, &loop, &QEventLoop::quit);
            loop.exec();
            image = result->image();
        }
    }
    if (active) {
        window.hide();
    }
    // The item goes before the window whose content item it hangs on.
    owned.reset();
    if (image.isNull()) {
        return {};
    }
    // On a display with scale factor 2 a 400 × 300 window is grabbed as 800 × 600, and this brings
    // it back to the requested pixels.
    if (image.size() != size) {
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool renderImage(QQmlComponent& component, const QVariantMap& properties,
                 const QString& filePath, bool dark, const QString& title, double width,
                 double height, double settleSeconds, const std::optional<QString>& themeID) {
    Q_UNUSED(title);  // No window frame is captured, so the title never shows.
    const QFileInfo file(filePath);
    // Checked before rendering, so a skipped name costs no settle time. completeBaseName strips
    // only the last extension: "card.v2-dark.png" is tested as "card.v2-dark".
    if (!includes(file.completeBaseName(), component.engine())) {
        return false;
    }
    bool capturedByWindow = false;
    const QImage image = renderToImage(component, properties, dark, width, height,
                                       settleSeconds, themeID, &capturedByWindow);
    // Written before the null check, so failed captures are reported too. "windowserver" tells
    // whether the window grab was kept or the fallback was needed.
    if (qEnvironmentVariableIsSet("CORVANA_SNAPSHOT_DEBUG")) {
        const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
        const QByteArray line = "snapshot " + file.fileName().toUtf8() + ": active=" +
                                (active ? "true" : "false") + " windowserver=" +
                                (capturedByWindow ? "true" : "false") + "\n";
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        std::fflush(stderr);
    }
    if (image.isNull()) {
        return false;
    }
    if (!QDir().mkpath(file.absolutePath())) {
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves an earlier picture intact.
    QSaveFile out(file.absoluteFilePath());
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (!image.save(&out, "PNG")) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

void renderLightAndDark(QQmlComponent& component, const QVariantMap& properties,
                        const QString& name, const QString& folder, const QString& title,
                        double width, double height) {
    // The two renders are independent: the dark one is attempted even when the light one fails.
    const QDir dir(folder);
    renderImage(component, properties, dir.filePath(name + QStringLiteral("-light.png")), false,
                title, width, height);
    renderImage(component, properties, dir.filePath(name + QStringLiteral("-dark.png")), true,
                title, width, height);
}

void renderThemed(QQmlComponent& component, const QVariantMap& properties,
                  const QString& name, const QString& themeID, const QString& folder,
                  const QString& title, double width, double height) {
    // An unknown identifier yields the Default theme, which is why theme.id and not themeID is
    // passed on below. The reference stays valid because the built-in list is never changed.
    const CorvanaTheme& theme = CorvanaTheme::lookup(themeID);
    CorvanaThemeStore::publish(theme);
    // Dark is used only when the theme has no light palette: Midnight renders dark, while Paper
    // and Rosé Pine, which has both, render light.
    const bool dark = !theme.light.has_value();
    renderImage(component, properties, QDir(folder).filePath(name + QStringLiteral(".png")),
                dark, title, width, height, defaultSettleSeconds, theme.id);
    // Publishes the theme of the engine's own store again, so the snapshot's theme does not stay
    // published after the render.
    CorvanaThemeStore::publish(CorvanaThemeStore::of(component.engine()).theme());
}

void finish() {
    QCoreApplication::quit();
}

}  // namespace corvana::CorvanaSnapshot
