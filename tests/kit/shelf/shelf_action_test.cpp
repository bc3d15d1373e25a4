/*
 * Checks what can be done with files on the shelf and what the results are called. A path is
 * classified by its extension, the kind decides the actions, and a selection keeps those its files
 * share. An action then maps to an image or media export plan, and the naming helpers find a free
 * output path for the result. Further tests decide which old outputs may be cleared away and how
 * size changes are put into words.
 */
#include "kit/shelf/byte_delta.h"
#include "kit/shelf/export_plan.h"
#include "kit/shelf/shelf_action.h"
#include "kit/shelf/shelf_output_naming.h"

#include "shelf_test_support.h"

#include <QSet>

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

using A = ShelfAction;
using Entry = ShelfActionPlanner::Entry;

class ShelfActionTest : public ::testing::Test {
protected:
    void SetUp() override { testing::useEnglishTexts(); }
};

// The count and both ends are fixed, so adding or moving an action has to be done here as well.
// The loop walks the whole list to check that names survive a round trip and that usesMediaExport
// agrees with there being a media plan.
TEST_F(ShelfActionTest, VocabularyKeepsItsOrderNamesAndTexts) {
    ASSERT_EQ(kAllShelfActions.size(), 19u);
    EXPECT_EQ(kAllShelfActions.front(), A::compressImage);
    EXPECT_EQ(kAllShelfActions.back(), A::share);
    for (const ShelfAction action : kAllShelfActions) {
        EXPECT_EQ(shelfActionFromString(toString(action)), action);
        EXPECT_EQ(ShelfActions::usesMediaExport(action), MediaExportPlan::plan(action).has_value()) << toString(action).toStdString();
        EXPECT_FALSE(ShelfActions::title(action).isEmpty());
    }
    // Names are matched with case, and an unknown name gives nothing rather than some default.
    EXPECT_FALSE(shelfActionFromString(u"Zip"));
    EXPECT_FALSE(shelfActionFromString(u"showInFinder"));

    const struct {
        ShelfAction action;
        const char16_t* title;
        const char16_t* shortTitle;
        const char16_t* symbol;
        bool conversion;
        // True where several inputs go into one output, as with a PDF or an archive.
        bool combines;
    } rows[] = {
        {A::compressImage, u"Compress", u"Compress", u"arrow.down.right.and.arrow.up.left", true, false},
        {A::convertToJPEG, u"Convert to JPEG", u"\u2192 JPEG", u"arrow.triangle.2.circlepath", true, false},
        {A::extractText, u"Copy Text (OCR)", u"Copy Text", u"text.viewfinder", true, false},
        {A::imagesToPDF, u"Make PDF", u"Make PDF", u"doc.richtext", true, true},
        {A::videoToAudio, u"Extract Audio", u"\u2192 M4A", u"waveform", true, false},
        {A::zip, u"Zip", u"Zip", u"doc.zipper", true, true},
        {A::unzip, u"Unzip", u"Unzip", u"arrow.up.bin", true, false},
        {A::reveal, u"Show in File Manager", u"Show in File Manager", u"folder", false, false},
        {A::airDrop, u"AirDrop", u"AirDrop", u"dot.radiowaves.left.and.right", false, false},
        {A::share, u"Share\u2026", u"Share\u2026", u"square.and.arrow.up", false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ShelfActions::title(row.action), row.title);
        EXPECT_EQ(ShelfActions::shortTitle(row.action), row.shortTitle);
        EXPECT_EQ(ShelfActions::symbolName(row.action), row.symbol);
        EXPECT_EQ(ShelfActions::isConversion(row.action), row.conversion) << toString(row.action).toStdString();
        EXPECT_EQ(ShelfActions::combinesItems(row.action), row.combines) << toString(row.action).toStdString();
    }
}

// Extensions are matched without regard to case, and a file is not offered the format it already
// has: a JPG gets no JPEG conversion and an mp4 no MP4 one. HEIC and HEIF count as the same
// format. An archive offers unzip instead of zip, but a directory with that extension is treated
// as a package and can just be zipped.
TEST_F(ShelfActionTest, EachFileOffersWhatItsKindAllows) {
    const struct {
        const char* path;
        bool isDirectory;
        ShelfFileKind kind;
        // Compared as a list, so the order of the actions is part of the expectation.
        QList<ShelfAction> actions;
    } cases[] = {
        {"/p/Photo.JPG", false, ShelfFileKind::image,
         {A::compressImage, A::convertToPNG, A::convertToHEIC, A::extractText, A::imagesToPDF, A::zip}},
        {"/p/IMG.HEIC", false, ShelfFileKind::image,
         {A::compressImage, A::convertToJPEG, A::convertToPNG, A::extractText, A::imagesToPDF, A::zip}},
        {"/p/a.heif", false, ShelfFileKind::image,
         {A::compressImage, A::convertToJPEG, A::convertToPNG, A::extractText, A::imagesToPDF, A::zip}},
        {"/p/b.tif", false, ShelfFileKind::image,
         {A::compressImage, A::convertToJPEG, A::convertToPNG, A::convertToHEIC, A::extractText, A::imagesToPDF,
          A::zip}},
        {"/p/doc.pdf", false, ShelfFileKind::pdf, {A::pdfToPNGs, A::zip}},
        {"/p/clip.mp4", false, ShelfFileKind::video, {A::videoToHEVC, A::videoToAudio, A::zip}},
        {"/p/clip.mov", false, ShelfFileKind::video, {A::videoToMP4, A::videoToHEVC, A::videoToAudio, A::zip}},
        {"/p/song.flac", false, ShelfFileKind::audio, {A::audioToAAC, A::audioToWAV, A::audioToAIFF, A::zip}},
        {"/p/x.m4b", false, ShelfFileKind::audio, {A::audioToWAV, A::audioToAIFF, A::zip}},
        {"/p/x.caf", false, ShelfFileKind::audio, {A::audioToAAC, A::audioToWAV, A::audioToAIFF, A::zip}},
        // Containers ffmpeg reads beyond the QuickTime family.
        {"/p/film.MKV", false, ShelfFileKind::video, {A::videoToMP4, A::videoToHEVC, A::videoToAudio, A::zip}},
        {"/p/clip.webm", false, ShelfFileKind::video, {A::videoToMP4, A::videoToHEVC, A::videoToAudio, A::zip}},
        {"/p/talk.ogg", false, ShelfFileKind::audio, {A::audioToAAC, A::audioToWAV, A::audioToAIFF, A::zip}},
        {"/p/voice.opus", false, ShelfFileKind::audio, {A::audioToAAC, A::audioToWAV, A::audioToAIFF, A::zip}},
        {"/p/Archive.zip", false, ShelfFileKind::archive, {A::unzip}},
        {"/p/Archive.zip", true, ShelfFileKind::other, {A::zip}},  // a package
        {"/p/Folder", true, ShelfFileKind::folder, {A::zip}},
        {"/p/README", false, ShelfFileKind::other, {A::zip}},
        {"/p.d/.png", false, ShelfFileKind::other, {A::zip}},  // a hidden name, not an extension
        {"/p/x.png ", false, ShelfFileKind::other, {A::zip}},  // no trimming
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShelfFileKinds::classify(QString::fromUtf8(c.path), c.isDirectory), c.kind) << c.path;
        EXPECT_EQ(ShelfActionPlanner::actions(QString::fromUtf8(c.path), c.isDirectory), c.actions) << c.path;
    }
}

// A selection gets the actions its files have in common, with two adjustments for more than one
// file. Copying text is dropped, although png and jpeg both offer it alone, and zip is added,
// although a single archive does not offer it. So two archives give unzip and zip.
TEST_F(ShelfActionTest, SelectionsOfferWhatEveryFileOffers) {
    const Entry png{QStringLiteral("/p/a.png"), false};
    const Entry jpeg{QStringLiteral("/p/b.jpeg"), false};
    const Entry zip1{QStringLiteral("/p/a.zip"), false};
    const Entry zip2{QStringLiteral("/p/b.zip"), false};
    const Entry folder{QStringLiteral("/p/dir"), true};
    const Entry pdf{QStringLiteral("/p/c.pdf"), false};
    const Entry song{QStringLiteral("/p/d.mp3"), false};
    const struct {
        QList<Entry> items;
        QList<ShelfAction> common;
    } cases[] = {
        {{}, {}},
        {{png}, {A::compressImage, A::convertToJPEG, A::convertToHEIC, A::extractText, A::imagesToPDF, A::zip}},
        {{png, jpeg}, {A::compressImage, A::convertToHEIC, A::imagesToPDF, A::zip}},
        {{zip1}, {A::unzip}},
        {{zip1, zip2}, {A::unzip, A::zip}},
        {{png, folder}, {A::zip}},
        {{pdf, song}, {A::zip}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShelfActionPlanner::commonActions(c.items), c.common) << c.items.size();
    }
    const QList<ShelfAction> fileActions = {A::copyPath, A::reveal, A::airDrop, A::share};
    // A png has six actions of its own, so what follows index 5 must be the general file actions.
    EXPECT_EQ(ShelfActionPlanner::menuActions(png.path, false).mid(6), fileActions);
    EXPECT_EQ(ShelfActionPlanner::menuActions(QList<Entry>{zip1, zip2}), (QList<ShelfAction>{A::unzip, A::zip} + fileActions));
    // An empty selection gets no menu at all, not even the general file actions.
    EXPECT_TRUE(ShelfActionPlanner::menuActions(QList<Entry>{}).isEmpty());

    // Paths are joined by line breaks and not quoted, so a space stays as it is.
    EXPECT_EQ(ShelfActionPlanner::pathsText({QStringLiteral("/a b/c")}), u"/a b/c");
    EXPECT_EQ(ShelfActionPlanner::pathsText({QStringLiteral("/a"), QStringLiteral("/b")}), u"/a\n/b");
    EXPECT_EQ(ShelfActionPlanner::pathsText({}), u"");
}

// Image and media plans divide the actions between them: asking one for an action of the other
// kind gives nothing, and zip has no image plan.
TEST_F(ShelfActionTest, ExportPlansFollowTheAction) {
    EXPECT_EQ(ImageExportPlan::plan(A::compressImage),
              (ImageExportPlan{ImageFormat::jpeg, 0.72, 2560, QStringLiteral("compressed")}));
    EXPECT_EQ(ImageExportPlan::plan(A::convertToPNG), (ImageExportPlan{ImageFormat::png, {}, {}, {}}));
    EXPECT_EQ(ImageExportPlan::plan(A::convertToHEIC)->quality, 0.8);
    EXPECT_FALSE(ImageExportPlan::plan(A::zip));
    EXPECT_FALSE(MediaExportPlan::plan(A::compressImage));
    EXPECT_FALSE(ShelfActions::usesMediaExport(A::extractText));

    // The limit applies to the longer side, so 4000 by 3000 becomes 2560 and so does 2561 by 10.
    // An empty result means the size is left alone: the image already fits, at 2560 exactly as
    // well, or the plan has no limit, as for plain JPEG conversion.
    const ImageExportPlan compress = *ImageExportPlan::plan(A::compressImage);
    EXPECT_EQ(compress.targetPixelSize(4000, 3000), 2560);
    EXPECT_EQ(compress.targetPixelSize(2561, 10), 2560);
    EXPECT_FALSE(compress.targetPixelSize(2560, 1440));
    EXPECT_FALSE(compress.targetPixelSize(2560, 2560));
    EXPECT_FALSE(ImageExportPlan::plan(A::convertToJPEG)->targetPixelSize(100000, 100000));

    const auto hevc = MediaExportPlan::plan(A::videoToHEVC);
    // Ends the test before the pointer-style reads below if there is no plan.
    ASSERT_TRUE(hevc);
    EXPECT_EQ(hevc->method, MediaExportPlan::Method::exportSession(QStringLiteral("AVAssetExportPresetHEVCHighestQuality")));
    EXPECT_EQ(hevc->fileType, u"com.apple.quicktime-movie");
    EXPECT_EQ(hevc->fileExtension, u"mov");
    EXPECT_EQ(hevc->suffix, QStringLiteral("HEVC"));
    EXPECT_EQ(MediaExportPlan::plan(A::audioToAAC)->formatTitle, u"AAC");
    // WAV and AIFF share one method and differ in its flag.
    EXPECT_EQ(MediaExportPlan::plan(A::audioToWAV)->method, MediaExportPlan::Method::linearPCM(false));
    EXPECT_EQ(MediaExportPlan::plan(A::audioToAIFF)->method, MediaExportPlan::Method::linearPCM(true));
    EXPECT_EQ(MediaExportPlan::plan(A::audioToAIFF)->fileExtension, u"aiff");

    for (const ImageFormat format : kAllImageFormats) {
        EXPECT_EQ(imageFormatFromString(toString(format)), format);
    }
    EXPECT_EQ(ImageFormats::fileExtension(ImageFormat::jpeg), u"jpg");
    EXPECT_EQ(ImageFormats::typeIdentifier(ImageFormat::heic), u"public.heic");
    EXPECT_EQ(ImageFormats::title(ImageFormat::png), u"PNG");
    // The file extension is jpg, but that is not the format's own name, so it is not recognised.
    EXPECT_FALSE(imageFormatFromString(u"jpg"));
}

TEST_F(ShelfActionTest, OutputNamesAvoidTakenNamesAndTheSource) {
    QSet<QString> taken{QStringLiteral("/out/Photo (compressed).jpg"), QStringLiteral("/out/x.png"),
                        QStringLiteral("/out/x 2.png")};
    // Records each path the naming code asks about, which lets the test check the questions as
    // well as the answer.
    QStringList asked;
    const auto exists = [&](const QString& path) {
        asked.append(path);
        return taken.contains(path);
    };
    // The counter goes after the suffix, and counting starts at 2.
    EXPECT_EQ(ShelfOutputNaming::outputURL(QStringLiteral("/x/Photo.png"), QStringLiteral("compressed"),
                                           QStringLiteral("jpg"), QStringLiteral("/out"), exists),
              u"/out/Photo (compressed) 2.jpg");
    // Both x.png and x 2.png are taken, so the search goes on to 3. The slash at the end of the
    // folder is not doubled.
    EXPECT_EQ(ShelfOutputNaming::outputURL(QStringLiteral("/in/x.heic"), std::nullopt, QStringLiteral("png"),
                                           QStringLiteral("/out/"), exists),
              u"/out/x 3.png");
    // An empty suffix is not the same as none: it still gets its parentheses. Just the last
    // extension is removed, so a.tar remains.
    EXPECT_EQ(ShelfOutputNaming::outputURL(QStringLiteral("/in/a.tar.gz"), QString(), QStringLiteral("zip"),
                                           QStringLiteral("/out"), exists),
              u"/out/a.tar ().zip");
    // The source itself is taken without asking.
    asked.clear();
    // The source path is cleaned before it is compared, so "/out/./song.wav" is recognised as the
    // first candidate and that name is skipped.
    EXPECT_EQ(ShelfOutputNaming::outputURL(QStringLiteral("/out/./song.wav"), std::nullopt, QStringLiteral("wav"),
                                           QStringLiteral("/out"), exists),
              u"/out/song 2.wav");
    EXPECT_EQ(asked, QStringList{QStringLiteral("/out/song 2.wav")});
    const QString crowded = ShelfOutputNaming::outputURL(QStringLiteral("/in/a.png"), std::nullopt,
                                                         QStringLiteral("jpg"), QStringLiteral("/out"),
                                                         [](const QString&) { return true; });
    // When every name is taken the search must still end. It falls back to a tail of 36
    // characters, the length of a UUID without braces: 7 for "/out/a ", then 36, then 4 for
    // ".jpg".
    EXPECT_TRUE(crowded.startsWith(u"/out/a ") && crowded.endsWith(u".jpg") && crowded.size() == 7 + 36 + 4)
        << crowded.toStdString();

    // One file lends its name without the last extension, and a hidden name is kept whole. With no
    // file, or with several, the fallback is used.
    EXPECT_EQ(ShelfOutputNaming::baseName({QStringLiteral("/a/report.final.pdf")}, QStringLiteral("Archive")),
              u"report.final");
    EXPECT_EQ(ShelfOutputNaming::baseName({QStringLiteral("/a/.profile")}, QStringLiteral("Archive")), u".profile");
    EXPECT_EQ(ShelfOutputNaming::baseName({QStringLiteral("/a"), QStringLiteral("/b")}, QStringLiteral("Archive")),
              u"Archive");
    EXPECT_EQ(ShelfOutputNaming::baseName({}, QStringLiteral("Archive")), u"Archive");

    // 250 letters and ".pdf": 196 letters keep the extension.
    EXPECT_EQ(ShelfOutputNaming::sanitize(QString(250, u'a') + QStringLiteral(".pdf"), QString()), QString(196, u'a') + QStringLiteral(".pdf"));
    // Control characters are replaced one by one, so a carriage return and a line feed give two
    // hyphens.
    EXPECT_EQ(ShelfOutputNaming::sanitize(u"a\r\nb", QString()), u"a--b");
    EXPECT_EQ(ShelfOutputNaming::sanitize(u"\tx", QString()), u"-x");
    // A dot in a folder name does not count as the start of an extension.
    EXPECT_EQ(ShelfOutputNaming::pathExtension(u"/a.b/c"), u"");
    EXPECT_EQ(ShelfOutputNaming::pathExtension(u"/a/c.Tar.GZ"), u"GZ");
}

TEST_F(ShelfActionTest, StaleOutputsAreOldAndUnkept) {
    constexpr double now = 1767607200;
    // Seven days of 86400 seconds; the age at which an output may go.
    constexpr double week = 604800;
    const QString folder = QStringLiteral("/data/Orbly/Shelf Output/");
    // An output has to be older than the limit, so exactly a week is kept and one second more is
    // not. An entry also stays when a path to keep lies inside it. That test must respect the
    // folder boundary, or "Photos" would protect "Photos 2" as well. A date that is not a number
    // cannot be compared as older, so that entry stays.
    const QList<ShelfOutputNaming::OutputEntry> entries = {
        {folder + QStringLiteral("exactly a week.jpg"), now - week},
        {folder + QStringLiteral("a second older.jpg"), now - week - 1},
        {folder + QStringLiteral("kept.jpg"), now - 10 * week},
        {folder + QStringLiteral("Photos"), now - 10 * week},    // holds a parked file
        {folder + QStringLiteral("Photos 2"), now - 10 * week},  // only its name starts the same
        {folder + QStringLiteral("new.png"), now},
        {folder + QStringLiteral("unknown date"), std::nan("")},
    };
    const QSet<QString> keep{folder + QStringLiteral("kept.jpg"), folder + QStringLiteral("Photos/a.jpg")};
    // The stale paths come back in the order of the entries.
    EXPECT_EQ(ShelfOutputNaming::staleOutputs(entries, keep, now, week),
              (QStringList{folder + QStringLiteral("a second older.jpg"), folder + QStringLiteral("Photos 2")}));
}

// Percentages are rounded with halves away from zero: 8 to 5 is 37.5 down and reads 38, and 200 to
// 199 is 0.5 down and reads 1. A change that rounds to nothing gets the plus-minus sign, as does
// no change. Without a positive starting size there is no percentage. Units are decimal, so 1000
// bytes are 1 KB.
TEST_F(ShelfActionTest, ByteDeltaTexts) {
    const struct {
        std::int64_t before;
        std::int64_t after;
        const char16_t* text;
    } cases[] = {
        {0, 1200000, u"0 bytes \u2192 1.2 MB"},
        {-5, 3, u"-5 bytes \u2192 3 bytes"},
        {100, 150, u"100 bytes \u2192 150 bytes (+50 %)"},
        {200, 199, u"200 bytes \u2192 199 bytes (\u22121 %)"},
        {8, 5, u"8 bytes \u2192 5 bytes (\u221238 %)"},
        {1000, 999, u"1 KB \u2192 999 bytes (\u00B10 %)"},
        {2400000, 1100000, u"2.4 MB \u2192 1.1 MB (\u221254 %)"},
        {800000, 800000, u"800 KB \u2192 800 KB (\u00B10 %)"},
        // Beyond 64 bits the percentage stands at the limit.
        {1, std::numeric_limits<std::int64_t>::max(), u"1 byte \u2192 9.22 EB (+9223372036854775807 %)"},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
         u"9.22 EB \u2192 -9.22 EB (\u2212200 %)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ByteDelta::text(c.before, c.after), QString::fromUtf16(c.text)) << c.before << " " << c.after;
    }
    // The size is left out when it is unknown, but a known size of zero is still shown. One item
    // takes the singular, none takes the plural.
    EXPECT_EQ(ByteDelta::summary(QStringLiteral("Zipped"), 3, 1200000), u"Zipped 3 items \u00B7 1.2 MB");
    EXPECT_EQ(ByteDelta::summary(QStringLiteral("Zipped"), 1, std::nullopt), u"Zipped 1 item");
    EXPECT_EQ(ByteDelta::summary(QStringLiteral("Made"), 0, 0), u"Made 0 items \u00B7 0 bytes");
}

}  // namespace
}  // namespace orbly
