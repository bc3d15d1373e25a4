/*
 * Translates clipboard formats both ways and keeps a clipboard in memory for tests. Offered format
 * names go through one function that turns them into type identifiers, fetching bytes only where
 * the name alone does not decide; the builders go the other way and fill a QMimeData for each kind
 * of write. A snapshot is a bounded copy of formats and bytes, which a builder can turn back into
 * clipboard data. In the in-memory clipboard, the CLIPBOARD writes funnel through one private step
 * that moves the count and signals, while PRIMARY has its own text and ownership flag and touches
 * neither.
 */
#include "platform/clipboard/system_clipboard.h"

#include "kit/clipboard/clipboard_policy.h"

#include <QMimeData>

#include <algorithm>

namespace orbly::platform {

namespace UTI = ClipboardPolicy::UTI;

QList<QUrl> urlsFromObjects(const std::optional<QList<QUrl>>& objects) {
    if (!objects || objects->isEmpty()) {
        return {};
    }
    if (!std::all_of(objects->begin(), objects->end(), [](const QUrl& url) { return url.isLocalFile(); })) {
        return {};
    }
    return *objects;
}

namespace ClipboardTypes {

namespace {

struct ImageType {
    QStringView identifier;
    QStringView mime;
};

// Both directions walk this table, so a new row makes an image type readable and writable at once.
constexpr ImageType kImageTypes[] = {
    {UTI::png, u"image/png"},
    {UTI::tiff, u"image/tiff"},
    {UTI::jpeg, u"image/jpeg"},
};

bool isTextFormat(const QString& format) {
    return format == u"text/plain" || format == u"text/plain;charset=utf-8" || format == u"UTF8_STRING" ||
           format == u"STRING" || format == u"TEXT";
}

bool isWebOrMail(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// Keeps the first occurrence and its place. An owner offering UTF8_STRING, STRING and TEXT yields
// a single plain text identifier.
void append(QStringList& list, QStringView identifier) {
    if (!list.contains(identifier)) {
        list.append(identifier.toString());
    }
}

}  // namespace

QString mimeForImage(QStringView type) {
    for (const ImageType& image : kImageTypes) {
        if (image.identifier == type) {
            return image.mime.toString();
        }
    }
    return {};
}

QList<QUrl> parseURIList(const QByteArray& list) {
    QList<QUrl> urls;
    for (QByteArray line : list.split('\n')) {
        // Trimming also removes the carriage return left by splitting CRLF lines at the line feed.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        // An entry that does not parse strictly is dropped alone; the entries around it are kept.
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid()) {
            urls.append(url);
        }
    }
    return urls;
}

QList<QUrl> parseGnomeFiles(const QByteArray& list) {
    const QList<QByteArray> lines = list.split('\n');
    if (lines.isEmpty()) {
        return {};
    }
    const QByteArray verb = lines.first().trimmed();
    if (verb != "copy" && verb != "cut") {
        return {};
    }
    return parseURIList(lines.mid(1).join('\n'));
}

// The result follows the order of the formats. Formats that match no branch are left out without
// being read.
QStringList identifiers(const QStringList& formats, const std::function<QByteArray(const QString&)>& read) {
    QStringList types;
    for (const QString& format : formats) {
        if (isTextFormat(format)) {
            append(types, UTI::utf8PlainText);
        } else if (format == uriList) {
            // One list can add both identifiers when it mixes files and web links. A URL with
            // another scheme, such as ftp, adds nothing.
            for (const QUrl& url : parseURIList(read(format))) {
                if (url.isLocalFile()) {
                    append(types, UTI::fileURL);
                } else if (isWebOrMail(url)) {
                    append(types, UTI::url);
                }
            }
        } else if (format == gnomeFiles) {
            if (!parseGnomeFiles(read(format)).isEmpty()) {
                append(types, UTI::fileURL);
            }
        } else if (format == passwordHint) {
            // The presence of the hint is not enough: only the value "secret" marks the contents
            // as concealed.
            if (read(format).trimmed() == "secret") {
                append(types, concealed);
            }
        } else if (format.startsWith(u"org.nspasteboard.")) {
            // These markers count by name alone, so their bytes are not fetched. The concealed
            // marker may arrive here as well as through the hint, and append keeps just one.
            append(types, format);
        } else {
            for (const ImageType& image : kImageTypes) {
                if (format == image.mime) {
                    append(types, image.identifier);
                }
            }
        }
    }
    return types;
}

// The returned object has no parent, so whoever receives it must take ownership; the same holds
// for the other builders.
QMimeData* mimeForText(const QString& text, bool isConcealed, bool isTransient) {
    auto* mime = new QMimeData;
    mime->setText(text);
    if (isConcealed) {
        // The marker says everything by being there, hence the empty data. The hint needs its
        // value, which is also what identifiers looks for.
        mime->setData(concealed.toString(), QByteArray());
        mime->setData(passwordHint.toString(), QByteArrayLiteral("secret"));
    }
    if (isTransient) {
        mime->setData(transient.toString(), QByteArray());
    }
    return mime;
}

QMimeData* mimeForCode(const QString& code) {
    return mimeForText(code, true, true);
}

QMimeData* mimeForSnapshot(const ClipboardSnapshot& snapshot) {
    auto* mime = new QMimeData;
    for (const auto& [format, bytes] : snapshot.formats) {
        mime->setData(format, bytes);
    }
    // Set after the formats, so a transient marker already in the snapshot ends up with empty data
    // rather than its saved bytes.
    mime->setData(transient.toString(), QByteArray());
    return mime;
}

bool isProtocolTarget(QStringView format) {
    // Qt also lists its own alias of any image the owner offers, read as a second copy.
    static constexpr QStringView kTargets[] = {u"TARGETS",         u"MULTIPLE",         u"TIMESTAMP",
                                               u"SAVE_TARGETS",    u"DELETE",           u"INSERT_SELECTION",
                                               u"INSERT_PROPERTY", u"_QT_SELECTION",    u"CLIPBOARD_MANAGER",
                                               u"application/x-qt-image"};
    return std::find(std::begin(kTargets), std::end(kTargets), format) != std::end(kTargets);
}

// All or nothing: once the running total passes the limit, what was gathered is discarded, so a
// partial copy is never returned. With a limit of 10, formats of 6 and 4 bytes fit exactly, and
// one more byte gives nothing. A format whose read comes back empty is still kept, with no bytes.
std::optional<ClipboardSnapshot> snapshotOf(const QStringList& formats,
                                            const std::function<QByteArray(const QString&)>& read,
                                            qsizetype limit) {
    ClipboardSnapshot snapshot;
    qsizetype total = 0;
    for (const QString& format : formats) {
        if (isProtocolTarget(format)) {
            continue;
        }
        const QByteArray bytes = read(format);
        // Added before the duplicate check, so a format listed twice counts twice towards the
        // limit though it is stored once.
        total += bytes.size();
        if (total > limit) {
            return std::nullopt;
        }
        // A format listed twice keeps its last bytes.
        const auto same = std::find_if(snapshot.formats.begin(), snapshot.formats.end(),
                                       [&](const auto& entry) { return entry.first == format; });
        if (same != snapshot.formats.end()) {
            same->second = bytes;
        } else {
            snapshot.formats.append({format, bytes});
        }
    }
    return snapshot;
}

QMimeData* mimeForURL(const QString& link) {
    auto* mime = new QMimeData;
    mime->setText(link);
    mime->setData(uriList.toString(), link.toUtf8() + "\r\n");
    return mime;
}

QMimeData* mimeForImage(QStringView type, const QByteArray& bytes) {
    // The type has to be one from the image table, since any other has no MIME name to store the
    // bytes under.
    auto* mime = new QMimeData;
    mime->setData(mimeForImage(type), bytes);
    return mime;
}

QMimeData* mimeForFiles(const QStringList& paths) {
    auto* mime = new QMimeData;
    QByteArray list;
    QByteArray gnome = "copy";
    for (const QString& path : paths) {
        const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
        list += url + "\r\n";
        gnome += "\n" + url;
    }
    mime->setData(uriList.toString(), list);
    mime->setData(gnomeFiles.toString(), gnome);
    return mime;
}

}  // namespace ClipboardTypes

QStringList FakeSystemClipboard::types() {
    ++typeReads;
    return contents_.types;
}

std::optional<QString> FakeSystemClipboard::string() {
    return contents_.string;
}

std::optional<QByteArray> FakeSystemClipboard::data(QStringView type) {
    for (const auto& [name, bytes] : contents_.data) {
        if (name == type) {
            return bytes;
        }
    }
    return std::nullopt;
}

// The signal goes last, so a listener called directly already sees the new contents, ownership and
// count.
void FakeSystemClipboard::own(Contents contents) {
    ++writes;
    contents_ = std::move(contents);
    owned_ = true;
    ++count_;
    Q_EMIT changed();
}

void FakeSystemClipboard::writeText(const QString& text, bool concealed, bool transient) {
    Contents contents;
    contents.types = {UTI::utf8PlainText.toString()};
    if (concealed) {
        contents.types.append(ClipboardTypes::concealed.toString());
    }
    if (transient) {
        contents.types.append(ClipboardTypes::transient.toString());
    }
    contents.string = text;
    own(std::move(contents));
}

void FakeSystemClipboard::writeCode(const QString& code) {
    Contents contents;
    contents.types = {UTI::utf8PlainText.toString(), ClipboardTypes::concealed.toString(),
                      ClipboardTypes::transient.toString()};
    contents.string = code;
    own(std::move(contents));
}

void FakeSystemClipboard::writeURL(const QString& link) {
    Contents contents;
    contents.types = {UTI::utf8PlainText.toString(), UTI::url.toString()};
    contents.string = link;
    contents.urlString = link;
    own(std::move(contents));
}

void FakeSystemClipboard::writeImage(QStringView type, const QByteArray& bytes) {
    Contents contents;
    contents.types = {type.toString()};
    contents.data = {{type.toString(), bytes}};
    own(std::move(contents));
}

void FakeSystemClipboard::writeFiles(const QStringList& paths) {
    Contents contents;
    contents.types = {UTI::fileURL.toString()};
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    contents.urlObjects = urls;
    own(std::move(contents));
}

void FakeSystemClipboard::clear() {
    own({});
    // own() marks the contents as held by the app, so the flag can only be dropped after it.
    // Clearing still counts as a write and a change.
    owned_ = false;
}

// Builds the format list from the text, first, and then the data entries. The type list, URL
// string and URL objects are not part of the copy.
std::optional<ClipboardSnapshot> FakeSystemClipboard::snapshot() {
    QStringList formats;
    if (contents_.string) {
        formats.append(QStringLiteral("text/plain"));
    }
    for (const auto& [name, bytes] : contents_.data) {
        formats.append(name);
    }
    return ClipboardTypes::snapshotOf(
        formats,
        [this](const QString& format) {
            if (format == u"text/plain" && contents_.string) {
                return contents_.string->toUtf8();
            }
            return data(format).value_or(QByteArray());
        },
        snapshotLimit);
}

void FakeSystemClipboard::restore(const ClipboardSnapshot& snapshot) {
    Contents contents;
    for (const auto& [format, bytes] : snapshot.formats) {
        if (format == u"text/plain") {
            contents.string = QString::fromUtf8(bytes);
            contents.types.append(UTI::utf8PlainText.toString());
        } else {
            // Names go back unchanged, so an image that writeImage stored as "public.png" returns
            // under that same type.
            contents.data.append({format, bytes});
            contents.types.append(format);
        }
    }
    contents.types.append(ClipboardTypes::transient.toString());
    own(std::move(contents));
}

void FakeSystemClipboard::writePrimaryText(const QString& text, bool, bool) {
    primary_ = text;
    primaryOwned_ = true;
}

// With nothing selected this is a present but empty snapshot, which restorePrimary takes as giving
// the selection up.
std::optional<ClipboardSnapshot> FakeSystemClipboard::primarySnapshot() {
    ClipboardSnapshot snapshot;
    if (primary_) {
        snapshot.formats.append({QStringLiteral("text/plain"), primary_->toUtf8()});
    }
    return snapshot;
}

void FakeSystemClipboard::restorePrimary(const ClipboardSnapshot& snapshot) {
    primary_.reset();
    for (const auto& [format, bytes] : snapshot.formats) {
        if (format == u"text/plain") {
            primary_ = QString::fromUtf8(bytes);
        }
    }
    primaryOwned_ = primary_.has_value();
}

std::int64_t FakeSystemClipboard::readsBy(std::uint32_t window) const {
    const auto found = reads_.find(window);
    return found == reads_.end() ? 0 : found->second;
}

// Ownership is dropped even when the text equals what the app wrote, as it would be when another
// program takes the selection.
void FakeSystemClipboard::setPrimary(std::optional<QString> text) {
    primary_ = std::move(text);
    primaryOwned_ = false;
}

// Differs from own() in two ways: the app does not hold the contents, and `writes` stays as it
// was.
void FakeSystemClipboard::setContents(Contents contents) {
    contents_ = std::move(contents);
    owned_ = false;
    ++count_;
    Q_EMIT changed();
}

}  // namespace orbly::platform
