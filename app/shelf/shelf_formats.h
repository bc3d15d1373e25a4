#pragma once

#include "app/shelf/shelf_conversion.h"
#include "app/shelf/shelf_media_export.h"

#include <QImage>
#include <QRect>
#include <QSizeF>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The shelf's file formats on the system's libraries (libarchive, poppler, libheif,
// libavformat), in the module lib/orbly/orbly-shelf-formats.so, which the app opens the
// first time a shelf item needs one of them, so that a session that never zips, previews a
// PDF or converts a picture or a film never maps them.
namespace orbly {

// A PDF document, read by poppler; any thread, one at a time.
class ShelfPdfDocument {
public:
    virtual ~ShelfPdfDocument() = default;
    virtual int pageCount() const = 0;
    // In points, the page's rotation applied; empty when the page cannot be read.
    virtual QSizeF pageSize(int index) const = 0;
    // The page at that resolution, the part in `pixels` (all of it when null); a null
    // image when it cannot be drawn.
    virtual QImage render(int index, double xDpi, double yDpi, QRect pixels = {}) const = 0;
};

// What the module does. Errors are the conversions' own.
struct ShelfFormatFunctions {
    // A zip of (path, name at the root) pairs at `temporary` (which must not exist); stops
    // when `cancelled` says so, between entries and every 1 MiB.
    ShelfConversionExpected<void> (*writeZip)(const std::vector<std::pair<std::filesystem::path, std::string>>& roots,
                                              const std::filesystem::path& temporary,
                                              const std::function<bool()>& cancelled);
    // Extracts a zip into `staging` (an existing folder), refusing any entry that would
    // land outside it; stops with `tooLarge` once more than `limit` bytes would be written.
    ShelfConversionExpected<void> (*extractZip)(const QString& archive, const std::filesystem::path& staging,
                                                const std::function<bool()>& cancelled, std::int64_t limit);
    std::optional<ShelfMediaExport::MediaSource> (*probeMedia)(const QString& path);
    // Whether libheif reads the file, and the picture it holds, upright (null when not).
    bool (*isHeif)(const QString& path);
    QImage (*readHeif)(const QString& path);
    // The picture as HEIC (HEVC) at `path`; `quality` from 0 to 1, the encoder's default
    // when none.
    bool (*writeHeif)(const QImage& image, const std::filesystem::path& path, std::optional<double> quality);
    // The document, or null when it cannot be read or is locked. `forExport` draws on
    // white paper with smoothed shapes and text.
    ShelfPdfDocument* (*openPdf)(const QString& path, bool forExport);
};

namespace ShelfFormats {

// The module's functions, opened on the first call; a sentence for a person when the
// module cannot be opened (tried again on the next call). Any thread.
std::expected<const ShelfFormatFunctions*, QString> functions();

// The PDF document, or null (also when the module is missing).
std::unique_ptr<ShelfPdfDocument> openPdf(const QString& path, bool forExport);

}  // namespace ShelfFormats

}  // namespace orbly
