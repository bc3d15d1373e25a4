#pragma once

#include "app/shelf/shelf_conversion.h"

#include <QImage>

namespace orbly::ShelfImageConversions {

// One picture re-encoded at `temporary` (JPEG and PNG through Qt, HEIC through libheif),
// upright, scaled down to the plan's longest side, without the source's metadata.
ShelfConversionExpected<ShelfConverters::ImageWritten> convertImage(const QString& item, const ImageExportPlan& plan,
                                                                    const std::filesystem::path& temporary);

// The pictures as one PDF at `temporary`, one page each, sized by their resolution;
// unreadable pictures are skipped.
ShelfConversionExpected<ShelfConverters::PagesWritten> makePDF(const QStringList& items,
                                                               const std::filesystem::path& temporary,
                                                               ShelfCancelToken& token,
                                                               const ShelfConversionProgress& progress);

// A PDF's pages as PNG: a one-page document gives a file at `temporary`, a longer one a
// folder there holding "<stem> 1.png" … .
ShelfConversionExpected<ShelfConverters::PagesWritten> exportPDFPages(const QString& item,
                                                                      const std::filesystem::path& temporary,
                                                                      ShelfCancelToken& token,
                                                                      const ShelfConversionProgress& progress);

// The pixel size a page of `points` (already turned by its rotation) renders at: twice
// its size, or its longest side at 6000 pixels for a larger page.
QSize renderedPageSize(QSizeF points);

// Reads a picture upright; its longest side at most `maxSide` when given (scaled down
// only). A null image when it cannot be read.
QImage readPicture(const QString& path, std::optional<std::int64_t> maxSide = std::nullopt);

}  // namespace orbly::ShelfImageConversions
