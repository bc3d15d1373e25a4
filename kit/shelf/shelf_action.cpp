/*
 * Describes each shelf action in one table and works out which actions suit a file or a selection.
 * A path is classified by its lower-cased extension, the kind selects a list of actions, and a
 * selection keeps what its files' lists share. Menus add the general file actions to that result.
 * The table and two of the range tests depend on the order of the `ShelfAction` cases, so the enum
 * and the table must change together. All shared data is constant, and every function computes its
 * answer afresh.
 */
#include "kit/shelf/shelf_action.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"
#include "kit/shelf/shelf_output_naming.h"

#include <QSet>

#include <algorithm>
#include <cstddef>
#include <initializer_list>

namespace orbly {
namespace {

// Texts are pointers to string literals, so a row owns nothing and the table can be built at
// compile time.
struct ActionRow {
    ShelfAction action;
    const char16_t* rawValue;
    // The English title is also the key for the localisation lookup, so changing it here changes
    // the key as well.
    const char16_t* title;
    // Null: the short title is the title.
    const char16_t* arrowLabel;
    const char16_t* symbol;
};

// Row n must describe the enum case with value n, because `row` indexes instead of searching:
// copyPath has value 15 and is the sixteenth row. A row out of place would give an action another
// one's texts.
constexpr std::array<ActionRow, 19> kActions{{
    {ShelfAction::compressImage, u"compressImage", u"Compress", nullptr, u"arrow.down.right.and.arrow.up.left"},
    {ShelfAction::convertToJPEG, u"convertToJPEG", u"Convert to JPEG", u"\u2192 JPEG", u"arrow.triangle.2.circlepath"},
    {ShelfAction::convertToPNG, u"convertToPNG", u"Convert to PNG", u"\u2192 PNG", u"arrow.triangle.2.circlepath"},
    {ShelfAction::convertToHEIC, u"convertToHEIC", u"Convert to HEIC", u"\u2192 HEIC", u"arrow.triangle.2.circlepath"},
    {ShelfAction::extractText, u"extractText", u"Copy Text (OCR)", nullptr, u"text.viewfinder"},
    {ShelfAction::imagesToPDF, u"imagesToPDF", u"Make PDF", nullptr, u"doc.richtext"},
    {ShelfAction::pdfToPNGs, u"pdfToPNGs", u"Export Pages as PNG", u"\u2192 PNGs", u"photo.on.rectangle"},
    {ShelfAction::videoToMP4, u"videoToMP4", u"Convert to MP4", u"\u2192 MP4", u"film"},
    {ShelfAction::videoToHEVC, u"videoToHEVC", u"Convert to HEVC", u"\u2192 HEVC", u"film"},
    {ShelfAction::videoToAudio, u"videoToAudio", u"Extract Audio", u"\u2192 M4A", u"waveform"},
    {ShelfAction::audioToAAC, u"audioToAAC", u"Convert to AAC", u"\u2192 AAC", u"waveform"},
    {ShelfAction::audioToWAV, u"audioToWAV", u"Convert to WAV", u"\u2192 WAV", u"waveform"},
    {ShelfAction::audioToAIFF, u"audioToAIFF", u"Convert to AIFF", u"\u2192 AIFF", u"waveform"},
    {ShelfAction::zip, u"zip", u"Zip", nullptr, u"doc.zipper"},
    {ShelfAction::unzip, u"unzip", u"Unzip", nullptr, u"arrow.up.bin"},
    {ShelfAction::copyPath, u"copyPath", u"Copy Path", nullptr, u"link"},
    {ShelfAction::reveal, u"reveal", u"Show in File Manager", nullptr, u"folder"},
    {ShelfAction::airDrop, u"airDrop", u"AirDrop", nullptr, u"dot.radiowaves.left.and.right"},
    {ShelfAction::share, u"share", u"Share\u2026", nullptr, u"square.and.arrow.up"},
}};

// The case value is used as the index without a range check, so `action` must be one of the
// declared cases.
const ActionRow& row(ShelfAction action) {
    return kActions[static_cast<std::size_t>(action)];
}

// Built once, thread-safely, and shared read-only.
const QSet<QString>& extensionSet(ShelfFileKind kind) {
    // Entries are lower case and without the dot, matching what `lowerExtension` returns. No
    // extension appears in two sets, so the order in which `classify` tries the kinds does not
    // affect the result.
    static const QSet<QString> images{
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("gif"),
        QStringLiteral("bmp"),  QStringLiteral("webp"), QStringLiteral("jp2"), QStringLiteral("avif"),
    };
    static const QSet<QString> pdfs{QStringLiteral("pdf")};
    // The containers ffmpeg reads; ".ogg" is nearly always sound, ".ogv" the film form.
    static const QSet<QString> videos{
        QStringLiteral("mov"),  QStringLiteral("mp4"), QStringLiteral("m4v"),  QStringLiteral("3gp"),
        QStringLiteral("3g2"),  QStringLiteral("qt"),  QStringLiteral("mkv"),  QStringLiteral("webm"),
        QStringLiteral("avi"),  QStringLiteral("wmv"), QStringLiteral("asf"),  QStringLiteral("flv"),
        QStringLiteral("f4v"),  QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("m2v"),
        QStringLiteral("ts"),   QStringLiteral("mts"), QStringLiteral("m2ts"), QStringLiteral("vob"),
        QStringLiteral("ogv"),  QStringLiteral("mxf"), QStringLiteral("dv"),
    };
    static const QSet<QString> audio{
        QStringLiteral("mp3"),  QStringLiteral("m4a"),  QStringLiteral("aac"),  QStringLiteral("wav"),
        QStringLiteral("wave"), QStringLiteral("aif"),  QStringLiteral("aiff"), QStringLiteral("aifc"),
        QStringLiteral("caf"),  QStringLiteral("flac"), QStringLiteral("m4b"),  QStringLiteral("ogg"),
        QStringLiteral("oga"),  QStringLiteral("opus"), QStringLiteral("mka"),  QStringLiteral("wma"),
        QStringLiteral("ac3"),  QStringLiteral("eac3"), QStringLiteral("amr"),  QStringLiteral("ape"),
        QStringLiteral("wv"),   QStringLiteral("spx"),  QStringLiteral("mp2"),  QStringLiteral("au"),
    };
    static const QSet<QString> archives{QStringLiteral("zip")};
    // Folders and other files have no extensions of their own; a static empty set lets the
    // function return a reference for them too.
    static const QSet<QString> none;
    switch (kind) {
    case ShelfFileKind::image: return images;
    case ShelfFileKind::pdf: return pdfs;
    case ShelfFileKind::video: return videos;
    case ShelfFileKind::audio: return audio;
    case ShelfFileKind::archive: return archives;
    case ShelfFileKind::folder:
    case ShelfFileKind::other: break;
    }
    return none;
}

// Lower-casing here lets "PHOTO.JPG" match the "jpg" entry, since set lookups and comparisons
// below are case-sensitive.
QString lowerExtension(QStringView path) {
    return text::lowercased(ShelfOutputNaming::pathExtension(path));
}

bool isOneOf(const QString& extension, std::initializer_list<const char16_t*> values) {
    return std::any_of(values.begin(), values.end(), [&](const char16_t* value) { return extension == QStringView(value); });
}

// Listed in menu order; both `menuActions` forms append this same list, so a change here reaches
// single files and selections alike.
constexpr std::array<ShelfAction, 4> kFileActions{ShelfAction::copyPath, ShelfAction::reveal, ShelfAction::airDrop,
                                                  ShelfAction::share};

}  // namespace

QString toString(ShelfAction action) {
    return QString::fromUtf16(row(action).rawValue);
}

std::optional<ShelfAction> shelfActionFromString(QStringView rawValue) {
    // Searches the same table that `toString` reads, so each raw value converts back to its own
    // action.
    for (const ActionRow& entry : kActions) {
        if (rawValue == QStringView(entry.rawValue)) {
            return entry.action;
        }
    }
    return std::nullopt;
}

namespace ShelfActions {

QString title(ShelfAction action) {
    const QString english = QString::fromUtf16(row(action).title);
    return action == ShelfAction::airDrop ? english : L10n::string(english);
}

QString shortTitle(ShelfAction action) {
    // An arrow label wins over everything else. Text extraction has none but gets its own shorter
    // wording, and the remaining actions fall through to the full title.
    if (const char16_t* label = row(action).arrowLabel) {
        return QString::fromUtf16(label);
    }
    if (action == ShelfAction::extractText) {
        return L10n::string(QStringLiteral("Copy Text"));
    }
    return title(action);
}

QString symbolName(ShelfAction action) {
    return QString::fromUtf16(row(action).symbol);
}

bool isConversion(ShelfAction action) {
    // Relies on enum order: unzip is the last conversion. A new conversion must be declared before
    // it, and a new general file action after it, or this answer is wrong.
    return action <= ShelfAction::unzip;
}

bool combinesItems(ShelfAction action) {
    return action == ShelfAction::imagesToPDF || action == ShelfAction::zip;
}

bool usesMediaExport(ShelfAction action) {
    // Covers the unbroken run of enum values 7 to 12. A case inserted inside that run would count
    // as a media export without any change here.
    return action >= ShelfAction::videoToMP4 && action <= ShelfAction::audioToAIFF;
}

}  // namespace ShelfActions

namespace ShelfFileKinds {

ShelfFileKind classify(QStringView path, bool isDirectory) {
    const QString extension = lowerExtension(path);
    // Directories are settled before the extension sets are consulted, so a directory named
    // "old.zip" is classed as other and is offered zip, not unzip.
    if (isDirectory) {
        return extension.isEmpty() ? ShelfFileKind::folder : ShelfFileKind::other;
    }
    for (const ShelfFileKind kind : {ShelfFileKind::image, ShelfFileKind::pdf, ShelfFileKind::video,
                                     ShelfFileKind::audio, ShelfFileKind::archive}) {
        if (extensionSet(kind).contains(extension)) {
            return kind;
        }
    }
    // A file without an extension also ends here, because the empty text is in none of the sets.
    return ShelfFileKind::other;
}

}  // namespace ShelfFileKinds

namespace ShelfActionPlanner {

QList<ShelfAction> actions(QStringView path, bool isDirectory) {
    const QString extension = lowerExtension(path);
    QList<ShelfAction> list;
    // Items are appended in the order they are offered, and a conversion to the format a file
    // already has is left out. For "a.png" this gives compress, JPEG, HEIC, text extraction, PDF
    // and zip.
    switch (ShelfFileKinds::classify(path, isDirectory)) {
    case ShelfFileKind::image:
        list.append(ShelfAction::compressImage);
        if (!isOneOf(extension, {u"jpg", u"jpeg"})) {
            list.append(ShelfAction::convertToJPEG);
        }
        if (extension != u"png") {
            list.append(ShelfAction::convertToPNG);
        }
        if (!isOneOf(extension, {u"heic", u"heif"})) {
            list.append(ShelfAction::convertToHEIC);
        }
        list.append({ShelfAction::extractText, ShelfAction::imagesToPDF, ShelfAction::zip});
        break;
    case ShelfFileKind::pdf:
        list.append({ShelfAction::pdfToPNGs, ShelfAction::zip});
        break;
    case ShelfFileKind::video:
        // Only the "mp4" extension hides this conversion; a "mov" or "m4v" file still gets it.
        // HEVC is offered in either case, as it names a codec and not a container.
        if (extension != u"mp4") {
            list.append(ShelfAction::videoToMP4);
        }
        list.append({ShelfAction::videoToHEVC, ShelfAction::videoToAudio, ShelfAction::zip});
        break;
    case ShelfFileKind::audio:
        if (!isOneOf(extension, {u"m4a", u"aac", u"m4b"})) {
            list.append(ShelfAction::audioToAAC);
        }
        if (!isOneOf(extension, {u"wav", u"wave"})) {
            list.append(ShelfAction::audioToWAV);
        }
        if (!isOneOf(extension, {u"aif", u"aiff", u"aifc"})) {
            list.append(ShelfAction::audioToAIFF);
        }
        list.append(ShelfAction::zip);
        break;
    case ShelfFileKind::archive:
        // Archives are the one kind not offered zip, which matters when `commonActions` compares
        // lists.
        list.append(ShelfAction::unzip);
        break;
    case ShelfFileKind::folder:
    case ShelfFileKind::other:
        list.append(ShelfAction::zip);
        break;
    }
    return list;
}

QList<ShelfAction> commonActions(const QList<Entry>& items) {
    if (items.isEmpty()) {
        return {};
    }
    // The first file's list sets the order, and later files can only take actions away. For
    // "a.png" and "b.jpg", JPEG and PNG drop out because each is missing from one list; the result
    // is compress, HEIC, PDF and zip.
    QList<ShelfAction> common = actions(items.first().path, items.first().isDirectory);
    if (items.size() == 1) {
        return common;
    }
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QList<ShelfAction> other = actions(items[i].path, items[i].isDirectory);
        common.removeIf([&](ShelfAction action) { return !other.contains(action); });
    }
    // Zip is taken out and put back so that it appears exactly once, at the end, even when an
    // archive in the selection removed it. Two zip files therefore offer unzip, then zip.
    common.removeIf([](ShelfAction action) { return action == ShelfAction::extractText || action == ShelfAction::zip; });
    common.append(ShelfAction::zip);
    return common;
}

QList<ShelfAction> menuActions(QStringView path, bool isDirectory) {
    QList<ShelfAction> list = actions(path, isDirectory);
    list.append(QList<ShelfAction>(kFileActions.cbegin(), kFileActions.cend()));
    return list;
}

QList<ShelfAction> menuActions(const QList<Entry>& items) {
    // Without this early return, an empty selection would still receive the four general file
    // actions appended below.
    if (items.isEmpty()) {
        return {};
    }
    QList<ShelfAction> list = commonActions(items);
    list.append(QList<ShelfAction>(kFileActions.cbegin(), kFileActions.cend()));
    return list;
}

QString pathsText(const QStringList& paths) {
    return paths.join(u'\n');
}

}  // namespace ShelfActionPlanner

}  // namespace orbly
