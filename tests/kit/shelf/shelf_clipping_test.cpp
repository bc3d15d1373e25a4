/*
 * Pins how dropped text becomes a link or text clipping, how a clipping gets its title and file
 * bytes, and which new captures are staged on the shelf. Most tests are tables: a row holds an
 * input with its expected answer, and a loop sends the rows through one function. Clippings come
 * from classify or are built directly with link and text, then title, fileData and readWebloc are
 * checked on them. The screenshot tests pass the setting, home folder and clock as arguments, so
 * the machine does not affect them. Only the round-trip test needs a temporary folder and a Python
 * interpreter.
 */
#include "kit/shelf/screenshot_staging.h"
#include "kit/shelf/shelf_clipping.h"

#include "shelf_test_support.h"
#include "tests/kit/agents/agents_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::TempDir;

// Takes UTF-8 so that the tables can hold plain literals. An empty result means the text held
// nothing to clip.
std::optional<ShelfClipping> classify(const char* text) {
    return ShelfClipping::classify(QString::fromUtf8(text));
}

// A link needs the whole trimmed text to be one URL that parses and has an accepted scheme, plus a
// host for the web ones. Whatever fails this but is not blank is still kept, as text: "file:" and
// "javascript:" URLs are not refused, they just never become links.
TEST(ShelfClipping, ClassifiesLinksAndText) {
    const struct {
        const char* dropped;
        // No kind means the drop yields no clipping at all, as for the empty and the blank text.
        std::optional<ShelfClipping::Kind> kind;
        const char* value;  // the payload; null: the dropped text itself
    } cases[] = {
        {" \n\t ", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
        {"  https://example.org/a\n", ShelfClipping::Kind::link, "https://example.org/a"},
        {"HTTPS://WWW.Example.org", ShelfClipping::Kind::link, "HTTPS://WWW.Example.org"},
        {"https://example.org next", ShelfClipping::Kind::text, nullptr},
        {"https://example.org\u00A0x", ShelfClipping::Kind::text, nullptr},  // no-break space
        {"example.org", ShelfClipping::Kind::text, nullptr},
        {"https:/path", ShelfClipping::Kind::text, nullptr},  // no host
        {"mailto:someone@example.org", ShelfClipping::Kind::link, "mailto:someone@example.org"},
        {"ftp://files.example.org/pub", ShelfClipping::Kind::link, "ftp://files.example.org/pub"},
        {"file:///etc/passwd", ShelfClipping::Kind::text, nullptr},
        {"javascript:alert(1)", ShelfClipping::Kind::text, nullptr},
        {"https://exa<mple.org", ShelfClipping::Kind::text, nullptr},  // does not parse
        {"\n\nfirst\n", ShelfClipping::Kind::text, nullptr},
    };
    for (const auto& c : cases) {
        const auto clipping = classify(c.dropped);
        // Compared before the kind is read. ASSERT ends the test on a mismatch, so after the check
        // below both optionals are known to hold a value.
        ASSERT_EQ(clipping.has_value(), c.kind.has_value()) << c.dropped;
        if (!clipping) {
            continue;
        }
        EXPECT_EQ(clipping->kind, *c.kind) << c.dropped;
        // A link loses the blanks around it but is otherwise kept as typed, upper case included.
        // Text keeps its blanks too, so "\n\nfirst\n" must come back with all three line breaks.
        EXPECT_EQ(clipping->value, QString::fromUtf8(c.value ? c.value : c.dropped)) << c.dropped;
    }
    EXPECT_EQ(classify("https://x.org")->fileExtension(), u"webloc");
    EXPECT_EQ(classify("x y")->fileExtension(), u"txt");
    // A text file keeps the text exactly, line breaks included.
    EXPECT_EQ(classify("\n\nfirst\n")->fileData(), QByteArray("\n\nfirst\n"));
}

TEST(ShelfClipping, TitlesNameTheLinkOrTheFirstLine) {
    // This text and the next two are 60 characters long, over the 48 that a title keeps. With no
    // space to cut at, the first 48 stay and an ellipsis follows.
    const QString sixty(60, u'a');
    // A cut at 48 would fall among the b's, so the title goes back to the space and keeps the 30
    // a's.
    const QString thirtyThenSpace = QString(30, u'a') + u' ' + QString(29, u'b');
    // Here the space comes so early that cutting there would lose most of the title. The cut stays
    // at 48: 10 a's, the space and 37 b's.
    const QString tenThenSpace = QString(10, u'a') + u' ' + QString(49, u'b');
    const struct {
        ShelfClipping clipping;
        // A page title replaces the one derived from the URL, after the same clean-up. If the
        // clean-up leaves nothing, as with " ... ", the URL is used after all.
        std::optional<QString> pageTitle;
        QString title;
    } cases[] = {
        {ShelfClipping::link(QStringLiteral("https://www.example.org/docs/page.html")), {},
         QStringLiteral("example.org \u2013 page")},
        {ShelfClipping::link(QStringLiteral("https://www.example.org")), {}, QStringLiteral("example.org")},
        {ShelfClipping::link(QStringLiteral("https://www.example.org/")), {}, QStringLiteral("example.org")},
        // "www." goes only as written; QUrl would have lower-cased it.
        {ShelfClipping::link(QStringLiteral("HTTPS://WWW.Example.org/My%20Notes.final.txt?x=1")), {},
         QStringLiteral("WWW.Example.org \u2013 My Notes.final")},
        {ShelfClipping::link(QStringLiteral("https://example.org/a:b")), {}, QStringLiteral("example.org \u2013 a-b")},
        {ShelfClipping::link(QStringLiteral("https://example.org/x")), QStringLiteral("  Release notes: 2.0\n"),
         QStringLiteral("Release notes- 2.0")},
        {ShelfClipping::link(QStringLiteral("https://example.org/x")), QStringLiteral(" ... "),
         QStringLiteral("example.org \u2013 x")},
        {ShelfClipping::link(QStringLiteral("mailto:someone@example.org")), {}, QStringLiteral("someone@example.org")},
        {ShelfClipping::link(QStringLiteral("MAILTO:someone@example.org")), {},
         QStringLiteral("MAILTO-someone@example.org")},
        {ShelfClipping::link(QStringLiteral("mailto:")), {}, QStringLiteral("Link")},  // never a hidden ".webloc"
        {ShelfClipping::link(QStringLiteral("news:")), {}, QStringLiteral("Link")},
        {ShelfClipping::text(QStringLiteral("\n\n  Shopping/list: milk\r\neggs")), {},
         QStringLiteral("Shopping-list- milk")},
        {ShelfClipping::text(QStringLiteral("...  \n second")), {}, QStringLiteral("Text")},
        {ShelfClipping::text(QStringLiteral(". . x")), {}, QStringLiteral(". x")},
        {ShelfClipping::text(QString()), {}, QStringLiteral("Text")},
        {ShelfClipping::text(sixty), {}, QString(48, u'a') + u'\u2026'},
        {ShelfClipping::text(thirtyThenSpace), {}, QString(30, u'a') + u'\u2026'},
        {ShelfClipping::text(tenThenSpace), {}, QString(10, u'a') + u' ' + QString(37, u'b') + u'\u2026'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.clipping.title(c.pageTitle), c.title) << c.clipping.value.toStdString();
    }
}

// Runs of blanks, including the zero-width space and the line separator, shrink to one space and
// vanish at the ends. A leading run of dots goes as well, but a dot that follows the next space
// stays.
TEST(ShelfClipping, SanitizedTitleCollapsesAndCuts) {
    const struct {
        QString text;
        // The most characters kept, not counting the ellipsis. Zero and negative limits leave the
        // ellipsis alone. In the emoji row each thumb takes four UTF-16 units, so a limit of 2
        // keeps eight units; counting units instead would split the first thumb.
        std::int64_t limit;
        QString result;
    } cases[] = {
        {QStringLiteral("  a \t b\u200B\u2028c  "), 48, QStringLiteral("a b c")},
        {QStringLiteral("..hidden"), 48, QStringLiteral("hidden")},
        {QStringLiteral(". . x"), 48, QStringLiteral(". x")},
        {QStringLiteral("\u3000x\u3000"), 48, QStringLiteral("x")},
        {QStringLiteral("abcdef"), 0, QStringLiteral("\u2026")},
        {QStringLiteral("abcdef"), -3, QStringLiteral("\u2026")},
        // Characters, not code units: an emoji with its skin tone is one.
        {QStringLiteral("\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD"), 2,
         QStringLiteral("\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\u2026")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShelfClipping::sanitizedTitle(c.text, c.limit), c.result) << c.text.toStdString();
    }
}

TEST(ShelfClipping, LinkFilesRoundTripWithAnotherPropertyListReader) {
    TempDir temp;
    // The ampersand has to be escaped in XML, and the percent escapes must come back unchanged
    // instead of being decoded on the way.
    const ShelfClipping link =
        ShelfClipping::link(QStringLiteral("https://example.org/caf%C3%A9?q=a&b=c#top"));
    const auto data = link.fileData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC"));
    // Our own reader comes first, so that a failure further down points at the Python exchange and
    // not at the basic round trip.
    EXPECT_EQ(ShelfClipping::readWebloc(*data), QUrl(link.value));
    testing::writeBytes(temp / "ours.webloc", data->toStdString());

    // python3's plistlib reads ours and writes a binary one for us to read.
    const auto python = testing::runProcess(
        testing::systemPython(),
        {QStringLiteral("-c"),
         QStringLiteral("import plistlib,sys\n"
                        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
                        "print(d['URL'])\n"
                        "plistlib.dump({'URL': 'https://example.org/\u00fcber/\U0001F600', 'other': [1, {'URL': 'no'}]},"
                        " open(sys.argv[2],'wb'), fmt=plistlib.FMT_BINARY)\n"),
         QString::fromStdString((temp / "ours.webloc").string()),
         QString::fromStdString((temp / "binary.webloc").string())});
    // Stops here with Python's output, since the second file would not exist and the checks below
    // would only hide the cause.
    ASSERT_EQ(python.exitCode, 0) << python.output.toStdString();
    // Trimmed because print ends its line with a newline.
    EXPECT_EQ(QString::fromUtf8(python.output).trimmed(), link.value);
    const QByteArray binary = QByteArray::fromStdString(testing::readBytes(temp / "binary.webloc"));
    // Makes sure that the binary format is what gets read below, and not a second XML file.
    ASSERT_TRUE(binary.startsWith("bplist00"));
    const auto read = ShelfClipping::readWebloc(binary);
    ASSERT_TRUE(read);
    // The decoy "URL" nested inside "other" must not win over the top-level one. The expected text
    // is unescaped because toString shows non-ASCII characters as they are.
    EXPECT_EQ(read->toString(), QStringLiteral("https://example.org/\u00fcber/\U0001F600"));

    // A URL with a character XML cannot carry has no link file.
    EXPECT_FALSE(ShelfClipping::link(QStringLiteral("https://example.org/\u0001")).fileData());
}

TEST(ShelfClipping, DamagedLinkFilesGiveNothing) {
    const QByteArray good = *ShelfClipping::link(QStringLiteral("https://example.org/")).fileData();
    // Each entry breaks one step of the reading: no data, no property list, a file cut in half, an
    // array at the root, a URL that is a number, a key without a value, no URL key, an empty URL
    // and one that does not parse. The last two carry the binary signature, with nothing after it
    // or with filler that makes no valid structure.
    const QByteArray damaged[] = {
        QByteArray(),
        QByteArray("not a plist"),
        good.left(good.size() / 2),
        QByteArray(R"(<?xml version="1.0"?><plist version="1.0"><array><string>https://x.org</string></array></plist>)"),
        QByteArray(R"(<plist version="1.0"><dict><key>URL</key><integer>3</integer></dict></plist>)"),
        QByteArray(R"(<plist version="1.0"><dict><key>URL</key></dict></plist>)"),
        QByteArray(R"(<plist version="1.0"><dict><key>Other</key><string>https://x.org</string></dict></plist>)"),
        QByteArray(R"(<plist version="1.0"><dict><key>URL</key><string></string></dict></plist>)"),
        QByteArray(R"(<plist version="1.0"><dict><key>URL</key><string>https://exa<mple</string></dict></plist>)"),
        QByteArray("bplist00"),
        QByteArray("bplist00") + QByteArray(32, '\xff'),
    };
    for (const QByteArray& bytes : damaged) {
        // Damage has to end in an empty result, not in a crash or a half-read URL.
        EXPECT_FALSE(ShelfClipping::readWebloc(bytes)) << bytes.toStdString();
    }
    // Other entries around the URL are skipped.
    EXPECT_EQ(ShelfClipping::readWebloc(
                  R"(<plist version="1.0"><dict><key>A</key><dict><key>URL</key><string>no</string></dict>)"
                  R"(<key>URL</key><string>https://x.org/a</string><key>B</key><array/></dict></plist>)"),
              QUrl(QStringLiteral("https://x.org/a")));
}

// --- Screenshot staging -----------------------------------------------------------------------

TEST(ScreenshotStaging, FolderComesFromTheSetting) {
    // Passed in, so that "~" and the Desktop fallback resolve the same for every user.
    const QString home = QStringLiteral("/home/u");
    const struct {
        // Unset, blank, relative and "~other" settings all fall back to the Desktop folder.
        // Accepted ones are tidied: "/tmp/./shots/" loses the dot step and the last slash, and a
        // file URL has its escapes decoded.
        std::optional<QString> setting;
        QString folder;
    } cases[] = {
        {std::nullopt, QStringLiteral("/home/u/Desktop")},
        {QStringLiteral(" \n"), QStringLiteral("/home/u/Desktop")},
        {QStringLiteral("Pictures"), QStringLiteral("/home/u/Desktop")},
        {QStringLiteral("~"), QStringLiteral("/home/u")},
        {QStringLiteral("~/Pictures/Screenshots/"), QStringLiteral("/home/u/Pictures/Screenshots")},
        {QStringLiteral(" file:///home/u/My%20Shots/ "), QStringLiteral("/home/u/My Shots")},
        {QStringLiteral("/tmp/./shots/"), QStringLiteral("/tmp/shots")},
        {QStringLiteral("~other"), QStringLiteral("/home/u/Desktop")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenshotStaging::folder(c.setting, home), c.folder) << c.setting.value_or(u"(none)"_qs).toStdString();
    }
}

TEST(ScreenshotStaging, StagesNewCapturesDirectlyInTheFolder) {
    // Ends in a slash on purpose: the comparison with a file's parent folder must not depend on
    // it.
    const QString folder = QStringLiteral("/home/u/Pictures/Screenshots/");
    constexpr double now = 1781085610;  // 2026-06-10 10:00:10 UTC
    // Ten seconds old, well inside the 60 that the calls below allow.
    const double created = now - 10;
    const struct {
        const char* path;
        // A mark stands in for a known name, which is why holiday.png is staged only with it. It
        // does not outweigh the other rules: files in subfolders, hidden files and wrong
        // extensions stay out even when marked.
        bool marked;
        // Without a creation date the age test is skipped, so that row is staged even with the
        // clock a million seconds on.
        std::optional<double> created;
        // Varied to pin the age limit: exactly 60 seconds after creation still counts, 61 does
        // not.
        double now;
        bool staged;
    } cases[] = {
        {"/home/u/Pictures/Screenshots/Screenshot from 2026-06-10 10-00-00.PNG", false, created, now, true},
        {"/home/u/Pictures/Screenshots/Screenshot from 2026-06-10 10-00-00.PNG", false, created, created + 61, false},
        {"/home/u/Pictures/Screenshots/Screenshot from 2026-06-10 10-00-00.PNG", false, created, created + 60, true},
        {"/home/u/Pictures/Screenshots/SCREEN SHOT 1.jpg", false, std::nullopt, now + 1e6, true},
        {"/home/u/Pictures/Screenshots/holiday.png", true, created, now, true},
        {"/home/u/Pictures/Screenshots/holiday.png", false, created, now, false},
        {"/home/u/Pictures/Screenshots/Screen Recording 1.mov", false, created, now, true},
        {"/home/u/Pictures/Screenshots/CleanShot 2026.PDF", false, created, now, true},
        {"/home/u/Pictures/Screenshots/quillbay-1.png", false, created, now, true},
        {"/home/u/Pictures/Screenshots/old/Screenshot.png", true, created, now, false},
        {"/home/u/Pictures/Screenshots/.Screenshot.png", true, created, now, false},
        {"/home/u/Pictures/Screenshots/Screenshot.txt", true, created, now, false},
        {"/home/u/Pictures/Screenshots/Screenshot.png", true, now + 100, now, true},  // a future date passes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenshotStaging::shouldStage(QString::fromUtf8(c.path), folder, c.marked, c.created, 60, c.now),
                  c.staged)
            << c.path;
    }
    // The extension decides and its case is ignored; a.mp4 counts although its name says nothing
    // of a recording.
    EXPECT_TRUE(ScreenshotStaging::isRecording(u"/x/Screen Recording.MOV"));
    EXPECT_TRUE(ScreenshotStaging::isRecording(u"/x/a.mp4"));
    EXPECT_FALSE(ScreenshotStaging::isRecording(u"/x/a.png"));
    // Pins the place in the list as well as the spelling, so adding a prefix before this one fails
    // here.
    EXPECT_EQ(ScreenshotStaging::namePrefixes().at(3), u"quillbay");
}

}  // namespace
}  // namespace orbly
