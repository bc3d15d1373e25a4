/*
 * Turns pictures into a JPEG, PNG or HEIC file or into the pages of one PDF, and PDF pages into
 * PNG files. Pictures come in through readPicture, which tries libheif first and Qt otherwise, and
 * gives upright pixels, shrunk when a longest side is asked for. The converters write to the
 * temporary path they are given and return byte counts, or a proposed name with a page count;
 * moving or removing the output is left to the caller. The two PDF converters look at the cancel
 * token before each page.
 */
#include "app/shelf/shelf_image_conversions.h"

#include "app/shelf/shelf_file_moves.h"
#include "app/shelf/shelf_formats.h"
#include "kit/shelf/shelf_output_naming.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>


#include <algorithm>
#include <cmath>
#include <memory>

namespace orbly::ShelfImageConversions {

namespace fs = std::filesystem;

namespace {

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

// A size that cannot be read counts as 0 and does not fail a conversion that is already done.
std::int64_t byteCount(const QString& path) {
    return ShelfFileMoves::fileByteCount(fs::path(path.toStdString())).value_or(0);
}

bool writeHeif(const QImage& source, const fs::path& path, std::optional<double> quality) {
    auto formats = ShelfFormats::functions();
    return formats && (*formats)->writeHeif(source, path, quality);
}

// 4000 × 3000 with a longest side of 1000 gives a factor of 0.25 and 1000 × 750. Very thin
// pictures keep at least one pixel: 5000 × 1 becomes 1000 × 1. The size must not be empty, or the
// factor divides by zero.
QSize scaledToLongest(QSize size, std::int64_t longest) {
    const double factor = static_cast<double>(longest) / std::max(size.width(), size.height());
    return {std::max(1, static_cast<int>(std::lround(size.width() * factor))),
            std::max(1, static_cast<int>(std::lround(size.height() * factor)))};
}

// The picture's resolution in dpi, at least 72; 72 when the file names none (Qt then
// leaves its own default in the image).
double resolutionOf(const QImage& image) {
    // Qt's default is measured once on a blank image. A file that states exactly this value cannot
    // be told from one that states none, and gets 72 as well.
    static const int qtDefault = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    const int perMeter = image.dotsPerMeterX();
    if (perMeter <= 0 || perMeter == qtDefault) {
        return 72;
    }
    // Dots per metre times 0.0254 is dpi: 11811 gives about 300.
    return std::max(72.0, perMeter * 0.0254);
}

// The pixels without the texts Qt read from the file (comments, descriptions), which its
// writers would otherwise copy into the output.
QImage withoutTexts(const QImage& image) {
    // The inner image only borrows the pixels; copy() gives the result its own, so it can outlive
    // `image`. This constructor takes no color table or color space, so both are carried over by
    // hand: without the table an indexed picture would lose its colors.
    QImage plain = QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format()).copy();
    plain.setColorTable(image.colorTable());
    plain.setColorSpace(image.colorSpace());
    return plain;
}

// The formats module when the file may be HEIF (an ISO media file, "ftyp" at byte 4) and
// libheif reads it: Qt 6.4 on Debian has no HEIF plugin. Other pictures leave the module
// closed.
std::optional<const ShelfFormatFunctions*> heifFormats(const QString& path) {
    QFile file(path);
    // read(8).mid(4) is bytes 4 to 7; a shorter file yields fewer and does not match.
    if (!file.open(QIODevice::ReadOnly) || file.read(8).mid(4) != "ftyp") {
        return std::nullopt;
    }
    // When the module cannot be opened, the picture goes on to Qt's reader like one that is not
    // HEIF.
    auto formats = ShelfFormats::functions();
    if (!formats || !(*formats)->isHeif(path)) {
        return std::nullopt;
    }
    return *formats;
}

bool writePNG(const QImage& image, const QString& path) {
    QImageWriter writer(path, "png");
    return writer.write(image);
}

}  // namespace

QImage readPicture(const QString& path, std::optional<std::int64_t> maxSide) {
    if (auto heif = heifFormats(path)) {
        QImage image = (*heif)->readHeif(path);
        // Pictures are only ever made smaller; one already within `maxSide` keeps its size.
        if (!image.isNull() && maxSide && *maxSide < std::max(image.width(), image.height())) {
            image = image.scaled(scaledToLongest(image.size(), *maxSide), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        }
        return image;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Read from the header, so the target size is known before any pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return {};
    }
    // The header's size is before the orientation turns it; the longest side is the same.
    if (maxSide && *maxSide < std::max(size.width(), size.height())) {
        // Set on the reader instead of scaling afterwards, so a decoder that can scale while it
        // reads, as for JPEG, never has to build the full picture.
        reader.setScaledSize(scaledToLongest(size, *maxSide));
    }
    return reader.read();
}

ShelfConversionExpected<ShelfConverters::ImageWritten> convertImage(const QString& item, const ImageExportPlan& plan,
                                                                    const fs::path& temporary) {
    const QImage read = readPicture(item, plan.maxPixelSize);
    if (read.isNull()) {
        return std::unexpected(ShelfConversionError::failed());
    }
    const QImage image = withoutTexts(read);
    bool written = false;
    switch (plan.format) {
    case ImageFormat::jpeg:
    case ImageFormat::png: {
        // The format is named outright, so the ending of the temporary path has no say in it.
        QImageWriter writer(q(temporary), plan.format == ImageFormat::jpeg ? "jpeg" : "png");
        if (plan.quality) {
            writer.setQuality(static_cast<int>(std::lround(*plan.quality * 100)));
        }
        written = writer.write(image);
        break;
    }
    case ImageFormat::heic:
        written = writeHeif(image, temporary, plan.quality);
        break;
    }
    if (!written) {
        return std::unexpected(ShelfConversionError::failed());
    }
    // The output is measured after the writer has left its scope and the file is complete.
    return ShelfConverters::ImageWritten{byteCount(item), byteCount(q(temporary))};
}

ShelfConversionExpected<ShelfConverters::PagesWritten> makePDF(const QStringList& items, const fs::path& temporary,
                                                               ShelfCancelToken& token,
                                                               const ShelfConversionProgress& progress) {
    QPdfWriter writer(q(temporary));
    // At 72 dpi one painter unit is one point, so the sizes below serve for both page and picture.
    writer.setResolution(72);
    writer.setCreator(QString());
    QPainter painter;
    std::int64_t pages = 0;
    const auto n = items.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (token.isCancelled()) {
            break;
        }
        const QImage image = readPicture(items[i]);
        if (image.isNull()) {
            // A picture that cannot be read is left out and gets no page; the PDF fails only when
            // none could be read.
            continue;
        }
        const double resolution = resolutionOf(image);
        // 3000 pixels at 300 dpi become 720 points, 10 inches; at 72 dpi each pixel is one point.
        const QSizeF points(image.width() * 72.0 / resolution, image.height() * 72.0 / resolution);
        // Size and margins apply to the page started next, so they are set before begin() or
        // newPage(). ExactMatch keeps the size from being snapped to a standard paper that is
        // nearly the same.
        writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF());
        // The painter begins only at the first readable picture, because begin() opens the first
        // page and needs its size. The test is on `pages`, not `i`, as earlier items may have been
        // skipped.
        if (pages == 0) {
            if (!painter.begin(&writer)) {
                return std::unexpected(ShelfConversionError::failed());
            }
        } else {
            writer.newPage();
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), points), image);
        ++pages;
        if (progress) {
            progress(static_cast<double>(i + 1) / static_cast<double>(n));
        }
    }
    // Ending the painter finishes the PDF, so it comes before the results are returned, after a
    // cancel too.
    if (painter.isActive()) {
        painter.end();
    }
    if (token.isCancelled()) {
        return std::unexpected(ShelfConversionError::cancelled());
    }
    if (pages == 0) {
        return std::unexpected(ShelfConversionError::failed());
    }
    return ShelfConverters::PagesWritten{(ShelfOutputNaming::baseName(items, QStringLiteral("Images")) +
                                          QStringLiteral(".pdf"))
                                             .toStdString(),
                                         pages};
}

QSize renderedPageSize(QSizeF points) {
    const double longest = std::max(points.width(), points.height());
    // Twice the size in points, that is 144 dpi, with the longest side held to 6000 pixels: 595 ×
    // 842 gives 1190 × 1684, while 4000 × 3000 gets a scale of 1.5 and gives 6000 × 4500.
    const double scale = longest <= 1 ? 2.0 : std::min(2.0, 6000.0 / longest);
    return {std::max(1, static_cast<int>(std::lround(points.width() * scale))),
            std::max(1, static_cast<int>(std::lround(points.height() * scale)))};
}

ShelfConversionExpected<ShelfConverters::PagesWritten> exportPDFPages(const QString& item, const fs::path& temporary,
                                                                      ShelfCancelToken& token,
                                                                      const ShelfConversionProgress& progress) {
    const std::unique_ptr<ShelfPdfDocument> document = ShelfFormats::openPdf(item, true);
    if (!document || document->pageCount() < 1) {
        return std::unexpected(ShelfConversionError::failed());
    }
    const int n = document->pageCount();
    // "a.b.pdf" gives "a.b"; a file named just ".pdf" has an empty base name and keeps its full
    // name.
    const QString stem = QFileInfo(item).completeBaseName().isEmpty() ? QFileInfo(item).fileName()
                                                                      : QFileInfo(item).completeBaseName();
    // A single page is written as a file at `temporary` itself; from two pages on, `temporary`
    // becomes a folder of files.
    const bool folder = n >= 2;
    if (folder) {
        std::error_code error;
        // create_directories also returns false for a folder that is already there, so `temporary`
        // must be a new name.
        if (!fs::create_directories(temporary, error)) {
            FileError failure;
            failure.call = "mkdir";
            failure.errnum = error.value();
            failure.path = temporary.string();
            return std::unexpected(ShelfConversionError::fromFile(std::move(failure)));
        }
    }
    bool wrote = false;
    for (int i = 1; i <= n; ++i) {
        if (token.isCancelled()) {
            return std::unexpected(ShelfConversionError::cancelled());
        }
        // The size in points with the page's rotation applied; an unreadable page is skipped.
        const QSizeF points = document->pageSize(i - 1);
        if (!points.isValid()) {
            continue;
        }
        // isValid() lets a side of 0 through, and the resolutions below divide by both sides.
        if (points.width() <= 0 || points.height() <= 0) {
            return std::unexpected(ShelfConversionError::failed());
        }
        const QSize pixels = renderedPageSize(points);
        // The resolution is worked out from the rounded pixels for each axis, so the page fills
        // the image exactly: 595.3 points round to 1191 pixels, which needs about 144.05 dpi
        // instead of 144.
        const QImage image = document->render(i - 1, 72.0 * pixels.width() / points.width(),
                                              72.0 * pixels.height() / points.height(), QRect(QPoint(0, 0), pixels));
        if (image.isNull()) {
            return std::unexpected(ShelfConversionError::failed());
        }
        // Files carry the page's own number, so a skipped page 2 leaves "Report 1.png" and "Report
        // 3.png".
        const QString destination = folder ? q(temporary / (stem + QStringLiteral(" %1.png").arg(i)).toStdString())
                                           : q(temporary);
        if (!writePNG(image, destination)) {
            return std::unexpected(ShelfConversionError::failed());
        }
        wrote = true;
        if (progress) {
            progress(static_cast<double>(i) / n);
        }
    }
    // The one page was skipped as unreadable, so there is no file at `temporary` to hand over.
    if (!folder && !wrote) {
        return std::unexpected(ShelfConversionError::failed());
    }
    return ShelfConverters::PagesWritten{(folder ? stem + QStringLiteral(" Pages") : stem + QStringLiteral(".png"))
                                             .toStdString(),
                                         n};
}

}  // namespace orbly::ShelfImageConversions
