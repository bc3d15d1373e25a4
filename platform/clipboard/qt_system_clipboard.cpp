#include "platform/clipboard/qt_system_clipboard.h"

#include "kit/foundation/log_categories.h"
#include "platform/permissions/x11_extension_probes.h"

#include <QGuiApplication>
#include <QMimeData>

namespace orbly::platform {

QtSystemClipboard::QtSystemClipboard(QClipboard* clipboard, bool xfixes, QObject* parent)
    : SystemClipboard(parent), clipboard_(clipboard), available_(clipboard && xfixes) {
    if (!clipboard_) {
        return;
    }
    connect(clipboard_, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard) {
            return;
        }
        ++count_;
        Q_EMIT changed();
    });
}

std::unique_ptr<QtSystemClipboard> QtSystemClipboard::create() {
    bool xfixes = false;
    if (QGuiApplication::platformName() == u"xcb") {
        xfixes = x11DisplayOffers({}, X11Extension::xFixes);
        if (!xfixes) {
            qCInfo(lcClipboard) << "The X server offers no XFIXES: the clipboard history cannot follow copies";
        }
    } else {
        qCInfo(lcClipboard) << "No X11 display: the clipboard history cannot follow copies";
    }
    return std::make_unique<QtSystemClipboard>(QGuiApplication::clipboard(), xfixes);
}

const QMimeData* QtSystemClipboard::mime() const {
    return clipboard_ ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
}

bool QtSystemClipboard::ownsContents() const {
    return clipboard_ && clipboard_->ownsClipboard();
}

QStringList QtSystemClipboard::types() {
    const QMimeData* data = mime();
    if (!data) {
        return {};
    }
    return ClipboardTypes::identifiers(data->formats(), [data](const QString& format) { return data->data(format); });
}

std::optional<QString> QtSystemClipboard::string() {
    const QMimeData* data = mime();
    if (!data || !data->hasText()) {
        return std::nullopt;
    }
    return data->text();
}

std::optional<QString> QtSystemClipboard::urlString() {
    const QMimeData* data = mime();
    if (!data || !data->hasFormat(ClipboardTypes::uriList.toString())) {
        return std::nullopt;
    }
    for (const QUrl& url : ClipboardTypes::parseURIList(data->data(ClipboardTypes::uriList.toString()))) {
        if (!url.isLocalFile()) {
            return url.toString();
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> QtSystemClipboard::data(QStringView type) {
    const QMimeData* data = mime();
    const QString format = ClipboardTypes::mimeForImage(type);
    if (!data || format.isEmpty() || !data->hasFormat(format)) {
        return std::nullopt;
    }
    return data->data(format);
}

std::optional<QList<QUrl>> QtSystemClipboard::urlObjects() {
    const QMimeData* data = mime();
    if (!data) {
        return std::nullopt;
    }
    if (data->hasFormat(ClipboardTypes::uriList.toString())) {
        return ClipboardTypes::parseURIList(data->data(ClipboardTypes::uriList.toString()));
    }
    if (data->hasFormat(ClipboardTypes::gnomeFiles.toString())) {
        return ClipboardTypes::parseGnomeFiles(data->data(ClipboardTypes::gnomeFiles.toString()));
    }
    return std::nullopt;
}

void QtSystemClipboard::writeText(const QString& text, bool concealed, bool transient) {
    if (clipboard_) {
        clipboard_->setMimeData(ClipboardTypes::mimeForText(text, concealed, transient), QClipboard::Clipboard);
    }
}

void QtSystemClipboard::writeCode(const QString& code) {
    if (clipboard_) {
        clipboard_->setMimeData(ClipboardTypes::mimeForCode(code), QClipboard::Clipboard);
    }
}

void QtSystemClipboard::writeURL(const QString& link) {
    if (clipboard_) {
        clipboard_->setMimeData(ClipboardTypes::mimeForURL(link), QClipboard::Clipboard);
    }
}

void QtSystemClipboard::writeImage(QStringView type, const QByteArray& bytes) {
    if (clipboard_) {
        clipboard_->setMimeData(ClipboardTypes::mimeForImage(type, bytes), QClipboard::Clipboard);
    }
}

void QtSystemClipboard::writeFiles(const QStringList& paths) {
    if (clipboard_) {
        clipboard_->setMimeData(ClipboardTypes::mimeForFiles(paths), QClipboard::Clipboard);
    }
}

std::optional<ClipboardSnapshot> QtSystemClipboard::snapshot() {
    const QMimeData* data = mime();
    if (!data) {
        return ClipboardSnapshot{};
    }
    // Qt names the owner's targets by their atoms (the text targets as "text/plain").
    return ClipboardTypes::snapshotOf(data->formats(), [data](const QString& format) { return data->data(format); });
}

void QtSystemClipboard::restore(const ClipboardSnapshot& snapshot) {
    if (!clipboard_) {
        return;
    }
    if (snapshot.formats.isEmpty()) {
        clipboard_->clear(QClipboard::Clipboard);
        return;
    }
    clipboard_->setMimeData(ClipboardTypes::mimeForSnapshot(snapshot), QClipboard::Clipboard);
}

void QtSystemClipboard::clear() {
    if (clipboard_) {
        clipboard_->clear(QClipboard::Clipboard);
    }
}

}  // namespace orbly::platform
