/*
 * Drives whole picture and PDF conversions through performShelfConversion with the app's
 * converters and judges them by the files, messages and progress they leave. Inputs are made on
 * the spot by ImageMagick, qpdf and Qt's PDF writer, so those programs and pdfinfo have to be on
 * the path. Each test works in its own temporary folder, reading mostly from "in" and writing to
 * "Shelf Output". Helpers build a source, convert() runs one action and records its progress, and
 * the remaining helpers measure the outputs.
 */
#include "app/shelf/shelf_app_converters.h"
#include "app/shelf/shelf_conversion.h"
#include "tests/support/temp_dir.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fstream>

namespace orbly::test {
namespace {

namespace fs = std::filesystem;

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Runs a fixture or inspection tool; its standard output. Fails the test when it fails.
QString tool(const QString& program, const QStringList& arguments) {
    // The checks here are EXPECTs, so a failing tool marks the test failed but still returns
    // whatever it printed, and the caller carries on with that.
    QProcess process;
    process.start(program, arguments);
    // Waits up to two minutes. The wait also returns false when the program could not be started,
    // so a tool that is not installed shows up here by name.
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A picture from ImageMagick: a plain canvas of the size, then any extra options.
fs::path picture(const fs::path& path, const QString& size, const QStringList& options = {}) {
    // ImageMagick does not create folders. A test that draws its source straight into the output
    // folder also gets that folder made here.
    fs::create_directories(path.parent_path());
    // The options stand between the generated image and the output path because ImageMagick
    // applies operators such as -set to images it has already read.
    tool(QStringLiteral("convert"),
         QStringList{QStringLiteral("-size"), size, QStringLiteral("gradient:red-blue")} + options + QStringList{q(path)});
    return path;
}

// A JPEG of `width` × `height` stored pixels tagged to be shown turned a quarter clockwise
// (orientation 6): upright it is `height` × `width`.
fs::path turnedJpeg(const fs::path& path, int width, int height) {
    picture(path, QStringLiteral("%1x%2").arg(width).arg(height));
    std::ifstream in(path, std::ios::binary);
    // The whole file is held in memory first, since the same path is truncated and rewritten
    // below.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // APP1 "Exif": a big-endian TIFF header and one IFD entry, Orientation (0x0112) = 6.
    const std::string tiff("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    // The explicit lengths matter: both pieces contain zero bytes, and building the strings from a
    // plain literal would stop at the first one.
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker: 6 + 26 + 2 = 34, written
    // high byte first as 0x00 0x22.
    const auto length = static_cast<int>(payload.size() + 2);
    const std::string segment = std::string("\xFF\xE1") + static_cast<char>(length >> 8) +
                                static_cast<char>(length & 0xFF) + payload;
    // Offset 2 is just behind the two-byte start-of-image marker, which has to stay first in the
    // file.
    bytes.insert(2, segment);
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // the path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

// Decodes the whole picture and applies its orientation tag, so the size is the one a viewer would
// show. A file that cannot be decoded gives 0 × 0 and fails the comparison.
QSize pixelSize(const fs::path& path) {
    QImageReader reader(q(path));
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    return image.size();
}

// The page sizes in points that pdfinfo reports, in page order.
QList<QSizeF> pdfPageSizes(const fs::path& path) {
    // Given a page range, pdfinfo prints one numbered "Page N size" line for each page, which is
    // the form the pattern needs. Pages after the hundredth would not be listed.
    const QString out = tool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                         QStringLiteral("-l"), QStringLiteral("100"), q(path)});
    QList<QSizeF> sizes;
    static const QRegularExpression line(QStringLiteral("Page +\\d+ size: +([\\d.]+) x ([\\d.]+) pts"));
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto match = it.next();
        sizes.append(QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()));
    }
    return sizes;
}

// A PDF of the given page sizes in points, drawn by Qt.
fs::path pdf(const fs::path& path, const QList<QSizeF>& pages) {
    fs::create_directories(path.parent_path());
    QPdfWriter writer(q(path));
    // At 72 dots per inch one painter unit is one point, so the square drawn on each page is 50
    // points wide.
    writer.setResolution(72);
    QPainter painter;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // A new page size applies to the next page started, so it is set before begin() for the
        // first page and before newPage() for later ones. ExactMatch keeps an odd size from
        // snapping to a nearby standard one.
        writer.setPageSize(QPageSize(pages[i], QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF());
        if (i == 0) {
            painter.begin(&writer);
        } else {
            writer.newPage();
        }
        painter.fillRect(QRectF(10, 10, 50, 50), Qt::black);
    }
    painter.end();
    return path;
}

// What one conversion returned, beside the progress values in the order they arrived.
struct Outcome {
    ShelfConversionExpected<ShelfConversionResult> result;
    QList<double> progress;
};

// Runs one action with a token that is not cancelled. The progress callback refers to locals of
// this function, so it may be called only while performShelfConversion is running.
Outcome convert(ShelfAction action, const QStringList& items, const fs::path& output) {
    ShelfCancelToken token;
    // The result starts as a failure only to have a value; the call below overwrites it.
    Outcome run{std::unexpected(ShelfConversionError::failed()), {}};
    QMutex lock;
    run.result = performShelfConversion(
        action, items, output, token,
        [&](double value) {
            // The lock lets the callback append from whichever thread reports progress.
            QMutexLocker locked(&lock);
            run.progress.append(value);
        },
        shelfAppConverters());
    return run;
}

// Names in the folder, hidden ones too, sorted.
QStringList namesIn(const fs::path& folder) {
    // Iterating a folder that does not exist throws, so a test expecting an empty list also relies
    // on the folder having been created. Directory order is unspecified, hence the sort.
    QStringList names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.append(QString::fromStdString(entry.path().filename().string()));
    }
    names.sort();
    return names;
}

// Gives each test a fresh temporary folder. in() and out() only build paths; neither creates its
// folder.
class ShelfImageConversionTest : public ::testing::Test {
protected:
    orbly::testing::TempDir dir;
    fs::path in() const { return dir.path() / "in"; }
    fs::path out() const { return dir.path() / "Shelf Output"; }
};

TEST_F(ShelfImageConversionTest, PicturesComeOutUprightAndScaledDownOnly) {
    struct Case {
        const char* name;
        ShelfAction action;
        QString size;
        QStringList options;
        QString outputName;
        QSize expected;
    };
    // Compressing limits the longer side to 2560: 4000 × 3000 is scaled by 0.64 to 2560 × 1920,
    // while 1000 × 800 stays as it is. The plain JPEG conversion keeps 1200 × 3000 although it is
    // taller than that limit.
    const QList<Case> cases = {
        // Stored 300 × 200 and tagged to be turned a quarter: upright it is 200 × 300.
        {"photo.png", ShelfAction::compressImage, QStringLiteral("4000x3000"), {},
         QStringLiteral("photo (compressed).jpg"), QSize(2560, 1920)},
        {"small.png", ShelfAction::compressImage, QStringLiteral("1000x800"), {},
         QStringLiteral("small (compressed).jpg"), QSize(1000, 800)},
        {"tall.png", ShelfAction::convertToJPEG, QStringLiteral("1200x3000"), {}, QStringLiteral("tall.jpg"),
         QSize(1200, 3000)},
    };
    {
        // Stored 300 × 200 and tagged to be turned a quarter: upright it is 200 × 300.
        const Outcome run = convert(ShelfAction::convertToPNG, {q(turnedJpeg(in() / "turned.jpg", 300, 200))}, out());
        ASSERT_TRUE(run.result.has_value());
        EXPECT_EQ(QFileInfo(run.result->outputs[0]).fileName(), QStringLiteral("turned.png"));
        // This reader does not apply orientation, so 200 × 300 proves the pixels themselves were
        // turned, not just tagged.
        QImageReader plain(run.result->outputs[0]);
        EXPECT_EQ(plain.size(), QSize(200, 300));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = picture(in() / c.name, c.size, c.options);
        const Outcome run = convert(c.action, {q(source)}, out());
        ASSERT_TRUE(run.result.has_value());
        ASSERT_EQ(run.result->outputs.size(), 1);
        EXPECT_EQ(QFileInfo(run.result->outputs[0]).fileName(), c.outputName);
        EXPECT_EQ(pixelSize(run.result->outputs[0].toStdString()), c.expected);
        // Converting a single picture reports no progress, unlike the PDF actions, which report by
        // picture or page.
        EXPECT_TRUE(run.progress.isEmpty());
    }
    // Only the outputs are left: no hidden names.
    EXPECT_EQ(namesIn(out()), (QStringList{QStringLiteral("photo (compressed).jpg"),
                                           QStringLiteral("small (compressed).jpg"), QStringLiteral("tall.jpg"),
                                           QStringLiteral("turned.png")}));
}

TEST_F(ShelfImageConversionTest, JpegQualityAndMetadataFollowThePlan) {
    // A camera picture with a comment and a location: the output carries neither, and the
    // compressed one is written at a lower quality than the JPEG conversion.
    const fs::path source = picture(in() / "camera.jpg", QStringLiteral("800x600"),
                                    {QStringLiteral("-set"), QStringLiteral("comment"), QStringLiteral("secret place"),
                                     QStringLiteral("-quality"), QStringLiteral("100")});
    const Outcome compressed = convert(ShelfAction::compressImage, {q(source)}, out());
    const Outcome converted = convert(ShelfAction::convertToJPEG, {q(source)}, out());
    // Both results must hold a value before their outputs are read below.
    ASSERT_TRUE(compressed.result && converted.result);
    const auto quality = [](const QString& path) {
        // Prints the estimated JPEG quality, a bar, then the comment. "72|" therefore means
        // quality 72 and no comment left.
        return tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%Q|%c"), path});
    };
    EXPECT_EQ(quality(compressed.result->outputs[0]), QStringLiteral("72|"));
    EXPECT_EQ(quality(converted.result->outputs[0]), QStringLiteral("90|"));
    EXPECT_TRUE(compressed.result->message.startsWith(QStringLiteral("Compressed \u00B7 ")));
    EXPECT_TRUE(converted.result->message.startsWith(QStringLiteral("Converted to JPEG \u00B7 ")));
}

// The source already holds the name the output would take, so the result moves on to "photo 2.png"
// and the source keeps its modification time.
TEST_F(ShelfImageConversionTest, ASourceInTheOutputFolderIsNeverReplaced) {
    const fs::path source = picture(out() / "photo.png", QStringLiteral("64x48"));
    const auto before = fs::last_write_time(source);
    const Outcome run = convert(ShelfAction::convertToPNG, {q(source)}, out());
    ASSERT_TRUE(run.result.has_value());
    EXPECT_EQ(QFileInfo(run.result->outputs[0]).fileName(), QStringLiteral("photo 2.png"));
    EXPECT_EQ(fs::last_write_time(source), before);
}

TEST_F(ShelfImageConversionTest, HeicRoundTripKeepsTheSize) {
    // Both sides are odd on purpose: a codec that pads to even sizes without cropping would come
    // back as 322 × 242.
    const fs::path source = picture(in() / "shot.png", QStringLiteral("321x241"));
    const Outcome toHeic = convert(ShelfAction::convertToHEIC, {q(source)}, out());
    ASSERT_TRUE(toHeic.result.has_value());
    const QString heic = toHeic.result->outputs[0];
    EXPECT_EQ(QFileInfo(heic).fileName(), QStringLiteral("shot.heic"));
    std::ifstream file(heic.toStdString(), std::ios::binary);
    // Zero-filled to 12 bytes, so a shorter file fails the comparison below. The first four bytes
    // are the box size and are skipped.
    std::string head(12, '\0');
    file.read(head.data(), 12);
    // An HEVC-coded HEIF file: its first box names the brand "heic".
    EXPECT_EQ(head.substr(4), "ftypheic");

    const Outcome back = convert(ShelfAction::convertToPNG, {heic}, dir.path() / "back");
    ASSERT_TRUE(back.result.has_value());
    EXPECT_EQ(pixelSize(back.result->outputs[0].toStdString()), QSize(321, 241));
}

TEST_F(ShelfImageConversionTest, AnUnreadablePictureFailsAndLeavesNothing) {
    fs::create_directories(in());
    // The extension promises a JPEG but the content is text, so the failure has to come from
    // decoding.
    std::ofstream(in() / "broken.jpg") << "not a picture";
    const Outcome run = convert(ShelfAction::convertToPNG, {q(in() / "broken.jpg")}, out());
    ASSERT_FALSE(run.result.has_value());
    EXPECT_EQ(run.result.error(), ShelfConversionError::failed());
    EXPECT_TRUE(namesIn(out()).isEmpty());
}

TEST_F(ShelfImageConversionTest, PdfSkipsUnreadablePicturesAndSizesPagesByResolution) {
    fs::create_directories(in());
    std::ofstream(in() / "broken.png") << "not a picture";
    // 144 pixels per inch is two pixels per point, so this picture should fill a page of 1440 ×
    // 900 points.
    const fs::path screenshot = picture(in() / "screenshot.png", QStringLiteral("2880x1800"),
                                        {QStringLiteral("-units"), QStringLiteral("PixelsPerInch"),
                                         QStringLiteral("-density"), QStringLiteral("144")});
    const fs::path turned = turnedJpeg(in() / "turned.jpg", 300, 200);
    const Outcome run = convert(ShelfAction::imagesToPDF, {q(in() / "broken.png"), q(screenshot), q(turned)}, out());
    ASSERT_TRUE(run.result.has_value());
    EXPECT_EQ(QFileInfo(run.result->outputs[0]).fileName(), QStringLiteral("Images.pdf"));
    EXPECT_EQ(run.result->message, QStringLiteral("Made PDF \u00B7 2 pages"));
    // Progress counts places in the input list, not pages made. The unreadable first picture
    // reports nothing, then the second gives 2/3 and the third 1, while the message counts only
    // the 2 pages written.
    EXPECT_EQ(run.progress, (QList<double>{2.0 / 3.0, 1.0}));
    // The turned picture is measured upright, at one point per pixel: 200 × 300, not the stored
    // 300 × 200.
    EXPECT_EQ(pdfPageSizes(run.result->outputs[0].toStdString()), (QList<QSizeF>{QSizeF(1440, 900), QSizeF(200, 300)}));

    // With a single input the PDF takes that picture's name instead of "Images".
    const Outcome one = convert(ShelfAction::imagesToPDF, {q(turned)}, out());
    ASSERT_TRUE(one.result.has_value());
    EXPECT_EQ(QFileInfo(one.result->outputs[0]).fileName(), QStringLiteral("turned.pdf"));
    EXPECT_EQ(one.result->message, QStringLiteral("Made PDF \u00B7 1 page"));
}

TEST_F(ShelfImageConversionTest, PdfOfNothingReadableOrCancelledLeavesNoFile) {
    fs::create_directories(in());
    std::ofstream(in() / "broken.png") << "not a picture";
    const Outcome broken = convert(ShelfAction::imagesToPDF, {q(in() / "broken.png")}, out());
    ASSERT_FALSE(broken.result.has_value());
    EXPECT_EQ(broken.result.error(), ShelfConversionError::failed());

    const fs::path good = picture(in() / "a.png", QStringLiteral("40x30"));
    // convert() makes its own token, so the cancelled case calls performShelfConversion directly
    // with one cancelled beforehand. The folder check at the end covers both runs.
    ShelfCancelToken token;
    token.cancel();
    const auto cancelled =
        performShelfConversion(ShelfAction::imagesToPDF, {q(good)}, out(), token, {}, shelfAppConverters());
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error(), ShelfConversionError::cancelled());
    EXPECT_TRUE(namesIn(out()).isEmpty());
}

TEST_F(ShelfImageConversionTest, PdfPagesBecomePngFilesAtTheirRenderedSize) {
    const fs::path report = pdf(in() / "Report.pdf", {QSizeF(200, 100), QSizeF(300, 150), QSizeF(100, 100)});
    const Outcome three = convert(ShelfAction::pdfToPNGs, {q(report)}, out());
    ASSERT_TRUE(three.result.has_value());
    // Several pages go into a folder of their own, which is the one output reported; a single page
    // becomes a file directly in the output folder, as the cases further down show.
    const fs::path folder = three.result->outputs[0].toStdString();
    EXPECT_EQ(folder.filename(), "Report Pages");
    EXPECT_EQ(namesIn(folder), (QStringList{QStringLiteral("Report 1.png"), QStringLiteral("Report 2.png"),
                                           QStringLiteral("Report 3.png")}));
    // Pages are drawn at two pixels per point: 300 × 150 points gives 600 × 300.
    EXPECT_EQ(pixelSize(folder / "Report 2.png"), QSize(600, 300));
    EXPECT_EQ(three.progress, (QList<double>{1.0 / 3.0, 2.0 / 3.0, 1.0}));
    EXPECT_EQ(three.result->message, QStringLiteral("Exported 3 pages as PNG"));

    // Again: the folder's name is taken.
    const Outcome again = convert(ShelfAction::pdfToPNGs, {q(report)}, out());
    ASSERT_TRUE(again.result.has_value());
    EXPECT_EQ(QFileInfo(again.result->outputs[0]).fileName(), QStringLiteral("Report Pages 2"));

    struct Case {
        const char* name;
        QSizeF points;
        bool turn;
        QSize expected;
    };
    // Letter is turned first, so 792 × 612 points doubles to 1584 × 1224. Doubling Poster would
    // make it 6740 tall; the longer side stops at 6000 instead, and the width becomes 2384 × 6000
    // / 3370 ≈ 4244.5, rounded up to 4245.
    const QList<Case> cases = {
        {"Letter.pdf", QSizeF(612, 792), true, QSize(1584, 1224)},
        {"Poster.pdf", QSizeF(2384, 3370), false, QSize(4245, 6000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path source = pdf(in() / c.name, {c.points});
        if (c.turn) {
            // qpdf writes to a second file, which is then renamed over the first, so the output
            // name still comes from the original one.
            const fs::path turned = in() / (std::string("turned-") + c.name);
            tool(QStringLiteral("qpdf"), {QStringLiteral("--rotate=+90:1"), q(source), q(turned)});
            source = in() / c.name;
            fs::rename(turned, source);
        }
        const Outcome run = convert(ShelfAction::pdfToPNGs, {q(source)}, out());
        ASSERT_TRUE(run.result.has_value());
        EXPECT_EQ(QFileInfo(run.result->outputs[0]).fileName(),
                  QFileInfo(q(source)).completeBaseName() + QStringLiteral(".png"));
        EXPECT_EQ(pixelSize(run.result->outputs[0].toStdString()), c.expected);
        EXPECT_EQ(run.result->message, QStringLiteral("Exported 1 page as PNG"));
        EXPECT_EQ(run.progress, QList<double>{1.0});
    }
}

TEST_F(ShelfImageConversionTest, ALockedPdfFailsBeforeWriting) {
    const fs::path plain = pdf(in() / "plain.pdf", {QSizeF(100, 100), QSizeF(100, 100)});
    const fs::path locked = in() / "Locked.pdf";
    // The document now needs a password to open, and the conversion is given none.
    tool(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
                                  QStringLiteral("256"), QStringLiteral("--"), q(plain), q(locked)});
    const Outcome run = convert(ShelfAction::pdfToPNGs, {q(locked)}, out());
    ASSERT_FALSE(run.result.has_value());
    EXPECT_EQ(run.result.error(), ShelfConversionError::failed());
    // No progress and an empty folder together show that the failure came before the first page
    // was exported, with no page folder left behind.
    EXPECT_TRUE(run.progress.isEmpty());
    EXPECT_TRUE(namesIn(out()).isEmpty());
}

}  // namespace
}  // namespace orbly::test
