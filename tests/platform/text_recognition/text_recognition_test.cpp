#include "platform/text_recognition/text_recognition.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_picture.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>

namespace orbly::test {
namespace {

namespace fs = std::filesystem;
using platform::TextRecognitionOptions;
using Level = TextRecognitionOptions::Level;

const QString kHelper = QStringLiteral(ORBLY_TEXT_RECOGNIZER);

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

using testing::textPicture;

QByteArray fileBytes(const fs::path& path) {
    QFile file(q(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

class TextRecognitionTest : public ::testing::Test {
protected:
    orbly::testing::TempDir dir;
};

// Both levels read a file or bytes; lines come in reading order joined by one line feed.
TEST_F(TextRecognitionTest, BothLevelsReadTheLinesOfAFileOrOfBytes) {
    // A name that starts with a dash is a file, never an option of the helper.
    const fs::path picture = textPicture(dir.path() / "-scan.png",
                                         {QStringLiteral("Shelf reading works"), QStringLiteral("Second line here")});
    const QString expected = QStringLiteral("Shelf reading works\nSecond line here");
    for (const Level level : {Level::fast, Level::accurate}) {
        SCOPED_TRACE(level == Level::fast ? "fast" : "accurate");
        EXPECT_EQ(platform::recognizeImageFile(q(picture), {.level = level}, kHelper), expected);
        EXPECT_EQ(platform::recognizeImageBytes(fileBytes(picture), {.level = level}, kHelper), expected);
    }
}

// No text is empty text; no picture, no helper or a failing helper is nothing at all.
TEST_F(TextRecognitionTest, NoTextIsEmptyAndFailuresAreNothing) {
    const fs::path blank = textPicture(dir.path() / "blank.png", {});
    fs::create_directories(dir.path() / "in");
    std::ofstream(dir.path() / "in" / "broken.png") << "not a picture";
    const fs::path failing = dir.path() / "failing";
    std::ofstream(failing) << "#!/bin/sh\nprintf 'half a line'\nexit 4\n";
    fs::permissions(failing, fs::perms::owner_all);

    struct Case {
        const char* name;
        QString file;
        QString helper;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"a blank picture", q(blank), kHelper, QString()},
        {"a file that is no picture", q(dir.path() / "in" / "broken.png"), kHelper, std::nullopt},
        {"a missing file", q(dir.path() / "in" / "gone.png"), kHelper, std::nullopt},
        {"no helper", q(blank), q(dir.path() / "no-such-helper"), std::nullopt},
        {"a helper that fails after printing", q(blank), q(failing), std::nullopt},
    };
    for (const Level level : {Level::fast, Level::accurate}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (level == Level::fast ? " (fast)" : " (accurate)"));
            EXPECT_EQ(platform::recognizeImageFile(c.file, {.level = level}, c.helper), c.expected);
        }
    }
}

// The fast level trims what the helper prints; the accurate one keeps it as read.
TEST_F(TextRecognitionTest, OnlyTheFastLevelTrims) {
    const fs::path padded = dir.path() / "padded";
    std::ofstream(padded) << "#!/bin/sh\ncat >/dev/null\nprintf '  two\\nlines \\n'\n";
    fs::permissions(padded, fs::perms::owner_all);
    EXPECT_EQ(platform::recognizeImageBytes("x", {.level = Level::fast}, q(padded)), QStringLiteral("two\nlines"));
    EXPECT_EQ(platform::recognizeImageBytes("x", {.level = Level::accurate}, q(padded)),
              QStringLiteral("  two\nlines \n"));
}

}  // namespace
}  // namespace orbly::test
