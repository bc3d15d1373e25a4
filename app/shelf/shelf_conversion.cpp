/*
 * Runs one action as one branch of a switch: the branch has a converter write at a hidden
 * temporary name, moves the result to its final name and composes the message. Zip and unzip go to
 * the archive code, which names its own output, and recognized text is written straight to a new
 * file, so these use no temporary name here. An error from a converter goes back to the caller
 * unchanged, after the temporary is removed. The output folder and the first item are settled
 * before the switch because its branches rely on both.
 */
#include "app/shelf/shelf_conversion.h"

#include "app/shelf/shelf_archive.h"
#include "app/shelf/shelf_file_moves.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/new_file_placement.h"
#include "kit/foundation/text.h"
#include "kit/foundation/uuid.h"
#include "kit/shelf/byte_delta.h"
#include "kit/shelf/shelf_output_naming.h"

#include <QFileInfo>

namespace orbly {

namespace fs = std::filesystem;

namespace {

fs::path pathOf(const QString& path) { return fs::path(path.toStdString()); }

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

// The name of an output made from `source`: its name without the last extension, the
// suffix in parentheses, the new extension.
std::string outputName(const QString& source, const std::optional<QString>& suffix, const QString& extension) {
    QString stem = QFileInfo(source).fileName();
    const QString oldExtension = ShelfOutputNaming::pathExtension(stem);
    if (!oldExtension.isEmpty()) {
        // The extra 1 is the dot: "photo.png" loses 4 characters and leaves "photo".
        stem.chop(oldExtension.size() + 1);
    }
    // When the extension was the whole name, nothing is left to build on; the full name then
    // serves as the stem, so that an output never starts with the suffix or the dot.
    if (stem.isEmpty()) {
        stem = QFileInfo(source).fileName();
    }
    if (suffix) {
        stem += QStringLiteral(" (") + *suffix + QLatin1Char(')');
    }
    return (stem + QLatin1Char('.') + extension).toStdString();
}

// A hidden name in the output folder for a converter to write at.
fs::path temporaryIn(const fs::path& folder, const QString& extension) {
    // A new UUID for each call keeps jobs that share the output folder from writing at the same
    // path. An empty extension adds no dot, as in the PDF and page exports.
    std::string name = ".convert-" + Uuid::random().toString();
    if (!extension.isEmpty()) {
        name += "." + extension.toStdString();
    }
    return folder / name;
}

// Gives a finished temporary its real name. On failure it removes the temporary itself, so a
// caller only has to return the error. The returned path may carry a number that `name` lacks
// ("photo 2.png"), so callers must use it and not rebuild the path from the name.
ShelfConversionExpected<QString> place(const fs::path& temporary, const fs::path& folder, const std::string& name) {
    auto placed = ShelfFileMoves::placeWithoutReplacing(temporary, folder, name);
    if (!placed) {
        ShelfFileMoves::removeQuietly(temporary);
        return std::unexpected(ShelfConversionError::fromFile(placed.error()));
    }
    return QString::fromStdString(placed->string());
}

QString sizeChange(std::int64_t before, std::int64_t after) { return ByteDelta::text(before, after); }

}  // namespace

ShelfConversionExpected<ShelfConversionResult> performShelfConversion(ShelfAction action, const QStringList& items,
                                                                      const fs::path& outputDirectory,
                                                                      ShelfCancelToken& token,
                                                                      const ShelfConversionProgress& progress,
                                                                      const ShelfConverters& converters) {
    // Done before the items are looked at, so a call with an empty list still makes the folder.
    if (auto made = ensurePrivateDirectory(outputDirectory); !made) {
        return std::unexpected(ShelfConversionError::fromFile(made.error().error));
    }
    // `front()` on an empty list is undefined behaviour, so this test must stay ahead of it.
    if (items.isEmpty()) {
        return std::unexpected(ShelfConversionError::failed());
    }
    const QString& first = items.front();
    ShelfConversionResult result;

    switch (action) {
    case ShelfAction::compressImage:
    case ShelfAction::convertToJPEG:
    case ShelfAction::convertToPNG:
    case ShelfAction::convertToHEIC: {
        const auto plan = ImageExportPlan::plan(action);
        // Both tests come before `*plan` is read and the converter is called: calling an empty
        // `std::function` would throw instead of returning an error.
        if (!plan || !converters.convertImage) {
            return std::unexpected(ShelfConversionError::failed());
        }
        const QString extension = ImageFormats::fileExtension(plan->format);
        const fs::path temporary = temporaryIn(outputDirectory, extension);
        auto written = converters.convertImage(first, *plan, temporary, token);
        if (!written) {
            // The converter may have stopped half way, so whatever it left at the hidden name
            // goes. If it wrote nothing, removing a missing path does no harm.
            ShelfFileMoves::removeQuietly(temporary);
            return std::unexpected(written.error());
        }
        auto output = place(temporary, outputDirectory, outputName(first, plan->suffix, extension));
        if (!output) {
            return std::unexpected(output.error());
        }
        result.outputs = {*output};
        const QString head = action == ShelfAction::compressImage
                                 ? L10n::string(QStringLiteral("Compressed"))
                                 : L10n::format(QStringLiteral("Converted to %@"), {ImageFormats::title(plan->format)});
        // Both sizes are the converter's own counts, while the media branch has to ask the file
        // system for them.
        result.message = head + QStringLiteral(" \u00B7 ") + sizeChange(written->inputBytes, written->outputBytes);
        break;
    }
    case ShelfAction::extractText: {
        QString text;
        if (converters.recognizeFileText) {
            text = converters.recognizeFileText(first, token).value_or(QString());
        }
        // An unset recognizer, no result and an empty text all end here. The action still
        // succeeds, with a message but no output and no clipboard text.
        if (text.isEmpty()) {
            result.message = L10n::format(QStringLiteral("No text found in %@"), {fileName(first)});
            break;
        }
        const QByteArray bytes = text.toUtf8();
        // A text file that can't be written does not fail the action: `outputs` stays empty, and
        // the text still reaches the caller through `clipboardText`.
        if (auto written = writeNewFile(outputDirectory, outputName(first, QStringLiteral("text"), QStringLiteral("txt")),
                                        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) {
            result.outputs = {QString::fromStdString(written->string())};
        }
        // Counts graphemes, not bytes: an "e" with a combining accent takes 3 bytes in UTF-8 but
        // is one character to the reader.
        const auto count = static_cast<qlonglong>(text::graphemeCount(std::string_view(bytes.constData(), bytes.size())));
        result.message = L10n::format(QStringLiteral("Copied %@ characters"), {L10n::bundle()->locale().toString(count)});
        // Only handed back to the caller; this function does not touch the clipboard.
        result.clipboardText = text;
        break;
    }
    case ShelfAction::imagesToPDF:
    case ShelfAction::pdfToPNGs: {
        // `pdf` picks the direction throughout the branch: making a PDF takes all the items,
        // exporting pages takes only the first. Just the converter for the chosen direction has to
        // be set.
        const bool pdf = action == ShelfAction::imagesToPDF;
        if ((pdf && !converters.makePDF) || (!pdf && !converters.exportPDFPages)) {
            return std::unexpected(ShelfConversionError::failed());
        }
        // No extension, because an export may write a single file or a folder of pages, and only
        // the converter knows which. It reports the wanted name, extension included, in
        // `written->name`.
        const fs::path temporary = temporaryIn(outputDirectory, {});
        auto written = pdf ? converters.makePDF(items, temporary, token, progress)
                           : converters.exportPDFPages(first, temporary, token, progress);
        if (!written) {
            ShelfFileMoves::removeQuietly(temporary);
            return std::unexpected(written.error());
        }
        auto output = place(temporary, outputDirectory, written->name);
        if (!output) {
            return std::unexpected(output.error());
        }
        result.outputs = {*output};
        const qlonglong pages = written->pageCount;
        if (pdf) {
            result.message = pages == 1 ? L10n::string(QStringLiteral("Made PDF \u00B7 1 page"))
                                        : L10n::format(QStringLiteral("Made PDF \u00B7 %lld pages"), {pages});
        } else {
            result.message = pages == 1 ? L10n::string(QStringLiteral("Exported 1 page as PNG"))
                                        : L10n::format(QStringLiteral("Exported %lld pages as PNG"), {pages});
        }
        break;
    }
    case ShelfAction::videoToMP4:
    case ShelfAction::videoToHEVC:
    case ShelfAction::videoToAudio:
    case ShelfAction::audioToAAC:
    case ShelfAction::audioToWAV:
    case ShelfAction::audioToAIFF: {
        const auto plan = MediaExportPlan::plan(action);
        if (!plan || !converters.exportMedia) {
            return std::unexpected(ShelfConversionError::failed());
        }
        const fs::path temporary = temporaryIn(outputDirectory, plan->fileExtension);
        if (auto written = converters.exportMedia(first, *plan, temporary, token, progress); !written) {
            ShelfFileMoves::removeQuietly(temporary);
            return std::unexpected(written.error());
        }
        auto output = place(temporary, outputDirectory, outputName(first, plan->suffix, plan->fileExtension));
        if (!output) {
            return std::unexpected(output.error());
        }
        result.outputs = {*output};
        // Read after the move and at the path `place` returned, since nothing is left at the
        // temporary name. A size that can't be read counts as 0, so it never fails a conversion
        // that is already done.
        const auto before = ShelfFileMoves::fileByteCount(pathOf(first)).value_or(0);
        const auto after = ShelfFileMoves::fileByteCount(pathOf(*output)).value_or(0);
        result.message = L10n::format(QStringLiteral("Converted to %@ \u00B7 %@"),
                                      {plan->formatTitle, sizeChange(before, after)});
        break;
    }
    case ShelfAction::zip: {
        auto archive = ShelfArchive::zipItems(items, outputDirectory, token);
        if (!archive) {
            return std::unexpected(archive.error());
        }
        result.outputs = {QString::fromStdString(archive->string())};
        // The count is of the items handed in, so a folder counts as one however much it holds.
        // The size stays optional and is empty when the archive can't be read.
        result.message = ByteDelta::summary(L10n::string(QStringLiteral("Zipped")), items.size(),
                                            ShelfFileMoves::fileByteCount(*archive));
        break;
    }
    case ShelfAction::unzip: {
        auto output = ShelfArchive::unzipArchive(first, outputDirectory, token);
        if (!output) {
            return std::unexpected(output.error());
        }
        result.outputs = {QString::fromStdString(output->string())};
        // Names the archive, not the output, which may be called after the archive's single
        // top-level entry.
        result.message = L10n::format(QStringLiteral("Unzipped %@"), {fileName(first)});
        break;
    }
    // These actions make no file here, so asking for one is reported as a failure and not as a
    // success without outputs.
    case ShelfAction::copyPath:
    case ShelfAction::reveal:
    case ShelfAction::airDrop:
    case ShelfAction::share:
        return std::unexpected(ShelfConversionError::failed());
    }
    return result;
}

}  // namespace orbly
