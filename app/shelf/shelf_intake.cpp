#include "app/shelf/shelf_store.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/new_file_placement.h"
#include "kit/shelf/shelf_output_naming.h"
#include "platform/clipboard/system_clipboard.h"

#include <QStringDecoder>

#include <algorithm>

namespace orbly {

namespace {

// The URLs of a "text/uri-list" (comments and blank lines skipped), in list order.
QList<QUrl> uriList(const QByteArray& bytes) {
    QList<QUrl> urls;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QUrl url = QUrl::fromEncoded(line);
        if (url.isValid() && !url.scheme().isEmpty()) {
            urls.append(url);
        }
    }
    return urls;
}

// Firefox writes "text/x-moz-url" in UTF-16 (host order, sometimes with a mark).
QString utf16Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf16);
    return decoder.decode(bytes);
}

// A link's text as dropped: a URL with a scheme, or none.
std::optional<QUrl> linkFromText(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

std::optional<QString> dropText(const DropData& drop) {
    for (const QString& format : {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")}) {
        if (const auto bytes = drop.value(format)) {
            return QString::fromUtf8(*bytes);
        }
    }
    return std::nullopt;
}

QStringList formatNames(const DropData& drop) {
    QStringList names;
    for (const auto& format : drop.formats) {
        names.append(format.first);
    }
    return names;
}

}  // namespace

ShelfPasteboard ShelfPasteboard::fromDrop(const DropData& drop) {
    ShelfPasteboard board;
    if (const auto list = drop.value(QStringLiteral("text/uri-list"))) {
        board.urls = uriList(*list);
        for (const QUrl& url : board.urls) {
            if (url.isLocalFile()) {
                board.fileURLs.append(url);
            }
        }
    }
    if (const auto moz = drop.value(QStringLiteral("text/x-moz-url"))) {
        const QStringList lines = utf16Text(*moz).split(QLatin1Char('\n'));
        if (const auto url = linkFromText(lines.value(0))) {
            board.urls.append(*url);
            const QString title = lines.value(1).trimmed();
            if (!title.isEmpty()) {
                board.urlName = title;
            }
        }
    }
    if (const auto netscape = drop.value(QStringLiteral("_NETSCAPE_URL"))) {
        if (const auto url = linkFromText(QString::fromUtf8(*netscape).section(QLatin1Char('\n'), 0, 0))) {
            board.urls.append(*url);
        }
    }
    board.string = dropText(drop);
    return board;
}

ShelfPasteboard ShelfPasteboard::fromClipboard(platform::SystemClipboard& clipboard) {
    ShelfPasteboard board;
    board.fileURLs = platform::urlsFromObjects(clipboard.urlObjects());
    if (const auto text = clipboard.urlString()) {
        if (const auto url = linkFromText(*text)) {
            board.urls.append(*url);
        }
    }
    board.string = clipboard.string();
    return board;
}

bool AppShelfStore::acceptDrop(const DropData& drop, const std::optional<QUuid>& anchor) {
    // A source that gave no bytes for any of its types (it quit, or did not answer in time)
    // hears a refusal, not a drop taken that added nothing.
    const bool anyBytes = std::any_of(drop.formats.begin(), drop.formats.end(),
                                      [](const auto& format) { return !format.second.isEmpty(); });
    if (!drop.formats.isEmpty() && !anyBytes) {
        qCWarning(lcShelf).noquote() << "a drop brought no data for" << formatNames(drop).join(QStringLiteral(", "));
        return false;
    }
    const ShelfPasteboard board = ShelfPasteboard::fromDrop(drop);
    const std::optional<Uuid> before = fromQUuid(anchor);
    // Files first; the rest of the drop is then ignored.
    if (!board.fileURLs.isEmpty()) {
        add(board.fileURLs, before);
        return true;
    }
    if (!board.urls.isEmpty()) {
        // Only the first link is read; a file's address is parked as the file.
        const QUrl& link = board.urls.front();
        if (link.isLocalFile()) {
            add({link}, before);
        } else {
            writeClipping(ShelfClipping::link(link.toString()), before, std::nullopt);
        }
        return true;
    }
    if (board.string) {
        // Text that is only white space is taken and adds nothing.
        if (const auto clipping = ShelfClipping::classify(*board.string)) {
            writeClipping(*clipping, before, std::nullopt);
        }
        return true;
    }
    return false;
}

bool AppShelfStore::acceptPasteboard(const ShelfPasteboard& board, const std::optional<Uuid>& anchor,
                                     const std::optional<QString>& title) {
    if (!board.fileURLs.isEmpty()) {
        add(board.fileURLs, anchor);
        return true;
    }
    // A first URL that is a file's goes on to the text.
    if (!board.urls.isEmpty() && !board.urls.front().isLocalFile()) {
        writeClipping(ShelfClipping::link(board.urls.front().toString()), anchor, title ? title : board.urlName);
        return true;
    }
    if (board.string) {
        if (const auto clipping = ShelfClipping::classify(*board.string)) {
            writeClipping(*clipping, anchor, std::nullopt);
            return true;
        }
    }
    return false;
}

bool AppShelfStore::acceptClipboard() {
    if (!env_.clipboard) {
        return false;
    }
    return acceptPasteboard(ShelfPasteboard::fromClipboard(*env_.clipboard), std::nullopt, std::nullopt);
}

std::filesystem::path AppShelfStore::outputFolder() const {
    return ShelfOutputNaming::outputFolder(QString::fromStdString(env_.dataFolder.string())).toStdString();
}

void AppShelfStore::writeClipping(const ShelfClipping& clipping, const std::optional<Uuid>& anchor,
                                  const std::optional<QString>& title) {
    const auto bytes = clipping.fileData();
    if (!bytes || env_.dataFolder.empty()) {
        return;
    }
    const QString name = clipping.title(title) + QLatin1Char('.') + clipping.fileExtension();
    QPointer<QObject> self(this);
    env_.clippingQueue->async([self, folder = outputFolder(), name, data = *bytes, anchor,
                               beforePlacing = env_.beforePlacing] {
        // A folder that cannot be made lets the write below fail.
        (void)ensurePrivateDirectory(folder);
        auto temporary =
            writeTemporaryFile(folder, std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        if (temporary && beforePlacing) {
            beforePlacing(folder, name);
        }
        // The first free name, taken only while nothing has it: clippings written at once,
        // or any other file given the same name meanwhile, are all kept.
        auto placed = temporary ? placeExclusively(*temporary, folder, name.toStdString()) : temporary;
        if (!placed) {
            qCWarning(lcShelf).noquote() << "could not write a clipping:"
                                         << QString::fromStdString(placed.error().description());
            return;
        }
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(placed->string()));
        postToMainThread(self, [self, url, anchor] {
            if (auto* store = qobject_cast<AppShelfStore*>(self.data())) {
                store->add(QList<QUrl>{url}, anchor);
            }
        });
    });
}

}  // namespace orbly
