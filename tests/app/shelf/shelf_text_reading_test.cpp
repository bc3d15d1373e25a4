/*
 * Runs text extraction from a picture file to its result: textPicture writes a PNG with known
 * lines, performShelfConversion turns it into text through the recognizer helper named at build
 * time, and the clipboard text, message and saved file are compared with what was drawn. A second
 * test feeds pictures that yield no text.
 */
#include "app/shelf/shelf_conversion.h"
#include "platform/text_recognition/text_recognition.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_picture.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orbly::test {
namespace {

namespace fs = std::filesystem;

const QString kHelper = QStringLiteral(ORBLY_TEXT_RECOGNIZER);

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

using testing::textPicture;

ShelfConverters readingConverters() {
    ShelfConverters converters;
    // The token is ignored, so a recognition once begun runs to its end.
    converters.recognizeFileText = [](const QString& item, ShelfCancelToken&) {
        return platform::recognizeImageFile(item, {.level = platform::TextRecognitionOptions::Level::accurate}, kHelper);
    };
    return converters;
}

class ShelfTextReadingTest : public ::testing::Test {
protected:
    orbly::testing::TempDir dir;
};

TEST_F(ShelfTextReadingTest, LinesComeInReadingOrderJoinedByOneLineFeed) {
    const fs::path picture =
        textPicture(dir.path() / "scan.png", {QStringLiteral("Shelf reading works"), QStringLiteral("Second line here")});
    ShelfCancelToken token;
    const auto result = performShelfConversion(ShelfAction::extractText, {q(picture)}, dir.path() / "out", token, {},
                                               readingConverters());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->clipboardText, QStringLiteral("Shelf reading works\nSecond line here"));
    // The line feed counts as a character: 19 + 1 + 16 = 36.
    EXPECT_EQ(result->message, QStringLiteral("Copied 36 characters"));
    ASSERT_EQ(result->outputs.size(), 1);
    EXPECT_EQ(QFileInfo(result->outputs[0]).fileName(), QStringLiteral("scan (text).txt"));
    std::ifstream file(result->outputs[0].toStdString());
    std::stringstream text;
    text << file.rdbuf();
    // The file ends with the last letter; no line feed is added after it.
    EXPECT_EQ(text.str(), "Shelf reading works\nSecond line here");
}

TEST_F(ShelfTextReadingTest, NoTextOrNoPictureGivesTheNoTextMessage) {
    const fs::path blank = textPicture(dir.path() / "blank.png", {});
    fs::create_directories(dir.path() / "in");
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the conversion reads them.
    std::ofstream(dir.path() / "in" / "broken.png") << "not a picture";

    for (const fs::path& item : {blank, dir.path() / "in" / "broken.png"}) {
        ShelfCancelToken token;
        const auto result =
            performShelfConversion(ShelfAction::extractText, {q(item)}, dir.path() / "out", token, {}, readingConverters());
        // A picture that cannot be read still counts as a result, just like a blank one, so the
        // message carries the outcome.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->message, QStringLiteral("No text found in ") + QFileInfo(q(item)).fileName());
        EXPECT_TRUE(result->outputs.isEmpty());
        // No value rather than an empty string: a caller can tell that there is nothing to copy.
        EXPECT_EQ(result->clipboardText, std::nullopt);
    }
}

}  // namespace
}  // namespace orbly::test
