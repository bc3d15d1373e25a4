#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// What the shelf offers on its files; the raw value is the case name.
enum class ShelfAction {
    compressImage,
    convertToJPEG,
    convertToPNG,
    convertToHEIC,
    extractText,
    imagesToPDF,
    pdfToPNGs,
    videoToMP4,
    videoToHEVC,
    videoToAudio,
    audioToAAC,
    audioToWAV,
    audioToAIFF,
    zip,
    unzip,
    copyPath,
    reveal,
    airDrop,
    share,
};

inline constexpr std::array<ShelfAction, 19> kAllShelfActions = {
    ShelfAction::compressImage, ShelfAction::convertToJPEG, ShelfAction::convertToPNG, ShelfAction::convertToHEIC,
    ShelfAction::extractText,   ShelfAction::imagesToPDF,   ShelfAction::pdfToPNGs,    ShelfAction::videoToMP4,
    ShelfAction::videoToHEVC,   ShelfAction::videoToAudio,  ShelfAction::audioToAAC,   ShelfAction::audioToWAV,
    ShelfAction::audioToAIFF,   ShelfAction::zip,           ShelfAction::unzip,        ShelfAction::copyPath,
    ShelfAction::reveal,        ShelfAction::airDrop,       ShelfAction::share,
};

QString toString(ShelfAction action);
// Exact, case-sensitive raw value; nothing for any other text.
std::optional<ShelfAction> shelfActionFromString(QStringView rawValue);

namespace ShelfActions {

// Localised, except "AirDrop".
QString title(ShelfAction action);
// The arrow labels ("→ JPEG") are not localised; the others are the title.
QString shortTitle(ShelfAction action);
// A system symbol name for the symbol catalogue.
QString symbolName(ShelfAction action);
// Produces or unpacks files (everything but copyPath, reveal, airDrop, share).
bool isConversion(ShelfAction action);
// Makes one output from all selected files (imagesToPDF, zip).
bool combinesItems(ShelfAction action);
// Converted by a media export (videoToMP4 … audioToAIFF).
bool usesMediaExport(ShelfAction action);

}  // namespace ShelfActions

// The coarse kind of a shelf path, by its extension.
enum class ShelfFileKind { image, pdf, video, audio, archive, folder, other };

namespace ShelfFileKinds {

// A directory is a folder when its name has no extension (a package otherwise); a file
// goes by its lower-cased extension.
ShelfFileKind classify(QStringView path, bool isDirectory);

}  // namespace ShelfFileKinds

// Which actions a file, a selection and a context menu offer.
namespace ShelfActionPlanner {

struct Entry {
    QString path;
    bool isDirectory = false;

    bool operator==(const Entry&) const = default;
};

// What one file offers; never empty.
QList<ShelfAction> actions(QStringView path, bool isDirectory);
// The conversions every selected file offers, in the first file's order, without text
// extraction, ending in zip; one file's own actions for a single item.
QList<ShelfAction> commonActions(const QList<Entry>& items);
// The context menu: the actions, then copyPath, reveal, airDrop, share.
QList<ShelfAction> menuActions(QStringView path, bool isDirectory);
// Empty for an empty selection.
QList<ShelfAction> menuActions(const QList<Entry>& items);
// The text Copy Path puts on the clipboard: one path per line, no final line feed.
QString pathsText(const QStringList& paths);

}  // namespace ShelfActionPlanner

}  // namespace orbly
