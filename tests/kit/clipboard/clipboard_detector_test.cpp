/*
 * Checks what ClipboardDetector makes of a copied text: one recognised kind with its payload, or
 * nothing. The fixture builds each detector with a fixed home directory and a fake file lookup, so
 * path results depend on an in-memory set and not on the real disk. A table of short texts covers
 * the kinds and their order of precedence, then separate tests cover the length limits and the
 * number of file lookups. The lookup counter lives in the fixture and is shared by all the
 * detectors it builds.
 */
#include "kit/clipboard/clipboard_detector.h"

#include "clipboard_test_support.h"

#include <gtest/gtest.h>

#include <QSet>

namespace orbly {
namespace {

using SmartKind = ClipboardSmart::Kind;

class ClipboardDetectorTest : public ::testing::Test {
protected:
    ClipboardDetector detector() {
        ClipboardDetector d;
        d.homeDirectory = QStringLiteral("/home/ana");
        // The callback captures the fixture by pointer, so a detector must not outlive the test
        // that asked for it.
        d.fileExists = [this](const QString& path) {
            ++existenceChecks;
            return existing.contains(path);
        };
        return d;
    }

    QSet<QString> existing = {QStringLiteral("/home/ana/notes.txt"), QStringLiteral("/tmp/My File.txt"),
                              QStringLiteral("/tmp/a b.txt"), QStringLiteral("/etc/hosts"), QStringLiteral("/home/ana")};
    int existenceChecks = 0;
};

TEST_F(ClipboardDetectorTest, RecognisesOneKindPerText) {
    const struct {
        const char* name;
        QString text;
        std::optional<ClipboardSmart> expected;
    } cases[] = {
        {"json object with blank lines", QStringLiteral("\n\n  {\"a\": [1, 2]}  \n"), ClipboardSmart{ClipboardSmart::Json{}}},
        {"open array", QStringLiteral("[1, 2"), std::nullopt},
        {"colour", QStringLiteral("  #FFaa00  "),
         ClipboardSmart{ClipboardSmart::Color{ClipboardColor(255, 170, 0, 1, ClipboardColor::Format::hex)}}},
        {"email", QStringLiteral("first.last+tag@mail.example.co.uk"),
         ClipboardSmart{ClipboardSmart::Email{QStringLiteral("first.last+tag@mail.example.co.uk")}}},
        {"email without a dot in the host", QStringLiteral("ana@localhost"), std::nullopt},
        {"email with a leading dot", QStringLiteral(".ana@example.com"), std::nullopt},
        {"date", QStringLiteral("2024-01-15"), std::nullopt},
        {"dotted date", QStringLiteral("15.01.2024"), std::nullopt},
        {"ip address", QStringLiteral("192.168.100.1"), std::nullopt},
        {"decimal", QStringLiteral("3.14159265"), std::nullopt},
        {"seven digits", QStringLiteral("1234567"), std::nullopt},
        {"seven digits after a plus", QStringLiteral("+1234567"), ClipboardSmart{ClipboardSmart::Phone{QStringLiteral("+1234567")}}},
        {"ten digits", QStringLiteral("5551234567"), ClipboardSmart{ClipboardSmart::Phone{QStringLiteral("5551234567")}}},
        {"formatted phone", QStringLiteral("+1 (555) 123-4567"),
         ClipboardSmart{ClipboardSmart::Phone{QStringLiteral("+1 (555) 123-4567")}}},
        {"unclosed parenthesis", QStringLiteral("(555 123-4567"), std::nullopt},
        {"doubled separators", QStringLiteral("555--123-4567"), std::nullopt},
        {"home path", QStringLiteral("~/notes.txt"), ClipboardSmart{ClipboardSmart::Path{QStringLiteral("/home/ana/notes.txt")}}},
        {"home", QStringLiteral("~"), ClipboardSmart{ClipboardSmart::Path{QStringLiteral("/home/ana")}}},
        {"missing home path", QStringLiteral("~/gone.txt"), std::nullopt},
        {"quoted escaped path", QStringLiteral("'/tmp/My\\ File.txt'"),
         ClipboardSmart{ClipboardSmart::Path{QStringLiteral("/tmp/My File.txt")}}},
        {"file url", QStringLiteral("file:///tmp/a%20b.txt"), ClipboardSmart{ClipboardSmart::Path{QStringLiteral("/tmp/a b.txt")}}},
        {"file url of a missing file", QStringLiteral("file:///tmp/missing.txt"), std::nullopt},
        {"dot segments", QStringLiteral("/tmp/../etc//hosts"), ClipboardSmart{ClipboardSmart::Path{QStringLiteral("/etc/hosts")}}},
        {"relative path", QStringLiteral("notes.txt"), std::nullopt},
        {"prompt lines", QStringLiteral("$ git status\nOn branch main\n  $ git push  \n$ \n"),
         ClipboardSmart{ClipboardSmart::Command{QStringLiteral("git status\ngit push"), true}}},
        {"only empty prompts", QStringLiteral("$ \n$ "), std::nullopt},
        {"single command", QStringLiteral("git commit -m fix"),
         ClipboardSmart{ClipboardSmart::Command{QStringLiteral("git commit -m fix"), false}}},
        {"capitalised command", QStringLiteral("Git commit -m fix"), std::nullopt},
        {"sentence", QStringLiteral("git is a version control system."), std::nullopt},
        {"list", QStringLiteral("git, svn and hg"), std::nullopt},
        {"multi-line without prompts", QStringLiteral("git status\ngit push"), std::nullopt},
        {"blank", QStringLiteral(" \n "), std::nullopt},
        {"json before command", QStringLiteral("[\"ls\", \"-la\"]"), ClipboardSmart{ClipboardSmart::Json{}}},
        {"email before command", QStringLiteral("git@github.com"),
         ClipboardSmart{ClipboardSmart::Email{QStringLiteral("git@github.com")}}},
        {"colour before phone", QStringLiteral("#123456"),
         ClipboardSmart{ClipboardSmart::Color{ClipboardColor(0x12, 0x34, 0x56, 1, ClipboardColor::Format::hex)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole optional is compared, so a row checks the payload as well as the kind. The
        // prompt row, for example, must drop the output line "On branch main" and the empty last
        // prompt, join the rest with a newline and set the flag to true.
        EXPECT_EQ(detector().detect(c.text), c.expected);
    }
}

TEST_F(ClipboardDetectorTest, SizeLimits) {
    // A pretty document of 500 KiB is JSON; half of it is nothing at all.
    QString document = QStringLiteral("{\n  \"items\": [\n");
    // The text is pure ASCII, so size() in UTF-16 units equals the size in bytes. The loop stops
    // just after passing 512000.
    while (document.size() < 500 * 1024) {
        document += QStringLiteral("    {\"name\": \"entry\", \"value\": 12345, \"tags\": [\"a\", \"b\"]},\n");
    }
    // Each row above ends in a comma, so the empty object is needed to keep the array valid JSON.
    document += QStringLiteral("    {}\n  ]\n}\n");
    EXPECT_EQ(detector().detect(document), ClipboardSmart{ClipboardSmart::Json{}});
    EXPECT_FALSE(detector().detect(document.left(document.size() / 2)));

    // 60 letters and the 12 of "@example.com" make 72 characters. The shape is that of a normal
    // address, so the length is what rules it out.
    const QString longAddress = QString(60, u'a') + QStringLiteral("@example.com");
    EXPECT_FALSE(detector().detect(longAddress));
    // Also 72 characters: 4 before the spaces, 60 spaces and 8 after them.
    EXPECT_FALSE(detector().detect(QStringLiteral("rgb(") + QString(60, u' ') + QStringLiteral("1, 2, 3)")));
    EXPECT_FALSE(detector().detect(QString(2049, u'x')));

    QString fifty;
    // The lines run from "$ echo 0" to "$ echo 49", each with a newline. Split at newlines, this
    // text and the longer one below both give 51 pieces, so the empty last piece must not count as
    // a line.
    for (int i = 0; i < 50; ++i) {
        fifty += QStringLiteral("$ echo %1\n").arg(i);
    }
    const std::optional<ClipboardSmart> recognised = detector().detect(fifty);
    ASSERT_TRUE(recognised);
    EXPECT_EQ(recognised->kind(), SmartKind::command);
    EXPECT_FALSE(detector().detect(fifty + QStringLiteral("$ echo 50")));
}

TEST_F(ClipboardDetectorTest, TouchesTheFileSystemAtMostOnce) {
    for (const char* text : {"/tmp/missing", "git status", "hello world", "~/notes.txt", "#fff"}) {
        // The counter adds up over all detectors of the fixture, so it starts again for each text.
        existenceChecks = 0;
        detector().detect(QString::fromUtf8(text));
        EXPECT_LE(existenceChecks, 1) << text;
    }
    // This detector is given no lookup callback. Even a path that the fixture lists as existing
    // must then come back as nothing.
    ClipboardDetector without;
    EXPECT_FALSE(without.detect(u"/etc/hosts"));
}

}  // namespace
}  // namespace orbly
