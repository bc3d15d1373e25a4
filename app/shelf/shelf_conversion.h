#pragma once

#include "app/shelf/shelf_cancel_token.h"
#include "kit/foundation/file_ops.h"
#include "kit/shelf/export_plan.h"
#include "kit/shelf/shelf_action.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orbly {

// Why a conversion gave no result: cancelled, failed, the file system's own error passed
// on unchanged, or an unzip stopped because its output passed `limitBytes`.
struct ShelfConversionError {
    enum class Kind { cancelled, failed, system, tooLarge };

    Kind kind = Kind::failed;
    FileError system;
    std::int64_t limitBytes = 0;

    static ShelfConversionError cancelled() { return {Kind::cancelled, {}}; }
    static ShelfConversionError failed() { return {Kind::failed, {}}; }
    static ShelfConversionError fromFile(FileError error) { return {Kind::system, std::move(error)}; }
    static ShelfConversionError tooLarge(std::int64_t limit) { return {Kind::tooLarge, {}, limit}; }

    bool operator==(const ShelfConversionError&) const = default;
};

template <typename T>
using ShelfConversionExpected = std::expected<T, ShelfConversionError>;

// What a conversion made: at most one output (a file or a folder), the toast's message
// and, for text recognition, the text for the clipboard.
struct ShelfConversionResult {
    QStringList outputs;
    QString message;
    std::optional<QString> clipboardText;

    bool operator==(const ShelfConversionResult&) const = default;
};

// Fraction done, 0…1; called from the conversion's thread.
using ShelfConversionProgress = std::function<void(double)>;

// The picture, PDF, text and media conversions the dispatcher hands work to. Each writes
// its output (a file, or a folder of pages) at `temporary`, a hidden name in the output
// folder that nobody else uses; the dispatcher then gives it its real name without
// replacing anything. An unset one fails its actions.
struct ShelfConverters {
    struct ImageWritten {
        std::int64_t inputBytes = 0;
        std::int64_t outputBytes = 0;
    };
    struct PagesWritten {
        // The output's wanted name ("Images.pdf", "Report.png", the folder "Report Pages").
        std::string name;
        std::int64_t pageCount = 0;
    };

    std::function<ShelfConversionExpected<ImageWritten>(const QString& item, const ImageExportPlan& plan,
                                                        const std::filesystem::path& temporary,
                                                        ShelfCancelToken& token)>
        convertImage;
    // The text in a picture or document; none or empty when there is none.
    std::function<std::optional<QString>(const QString& item, ShelfCancelToken& token)> recognizeFileText;
    std::function<ShelfConversionExpected<PagesWritten>(const QStringList& items,
                                                        const std::filesystem::path& temporary,
                                                        ShelfCancelToken& token,
                                                        const ShelfConversionProgress& progress)>
        makePDF;
    std::function<ShelfConversionExpected<PagesWritten>(const QString& item, const std::filesystem::path& temporary,
                                                        ShelfCancelToken& token,
                                                        const ShelfConversionProgress& progress)>
        exportPDFPages;
    std::function<ShelfConversionExpected<void>(const QString& item, const MediaExportPlan& plan,
                                                const std::filesystem::path& temporary, ShelfCancelToken& token,
                                                const ShelfConversionProgress& progress)>
        exportMedia;
};

// Runs one action on the items (paths, in the runner's order; single-file actions use the
// first) into the output folder, which it makes first (private). Every output takes its
// name without replacing a file: two jobs that want "photo.png" give "photo.png" and
// "photo 2.png". Blocks the calling thread; never call it on the main thread.
ShelfConversionExpected<ShelfConversionResult> performShelfConversion(ShelfAction action, const QStringList& items,
                                                                      const std::filesystem::path& outputDirectory,
                                                                      ShelfCancelToken& token,
                                                                      const ShelfConversionProgress& progress,
                                                                      const ShelfConverters& converters = {});

}  // namespace orbly
