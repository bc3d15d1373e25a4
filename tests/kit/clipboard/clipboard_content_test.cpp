#include "kit/clipboard/clipboard_content.h"
#include "kit/clipboard/clipboard_item.h"

#include "clipboard_test_support.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orbly {
namespace {

using Kind = ClipboardContent::Kind;
using testing::repeated;

struct FromTextCase {
    const char* name;
    QString copied;
    std::optional<Kind> kind;  // nothing: not captured
    QString stored;
};

TEST(ClipboardContentTest, FromTextPicksLinksAndKeepsTextAsCopied) {
    const QString longLink = QStringLiteral("https://example.com/") + repeated(u'a', 4096 - 20);
    ASSERT_EQ(longLink.size(), 4096);
    const FromTextCase cases[] = {
        {"empty", QString(), std::nullopt, {}},
        {"spaces", QStringLiteral("   "), std::nullopt, {}},
        {"newlines", QStringLiteral("\n\r\n"), std::nullopt, {}},
        {"link with spaces around", QStringLiteral("  https://example.com/a?b=1 \n"), Kind::url,
         QStringLiteral("https://example.com/a?b=1")},
        {"link then word", QStringLiteral(" https://example.com word "), Kind::text,
         QStringLiteral(" https://example.com word ")},
        {"web scheme without host", QStringLiteral("https://"), Kind::text, QStringLiteral("https://")},
        {"mailto without address", QStringLiteral("mailto:"), Kind::text, QStringLiteral("mailto:")},
        {"mailto with address", QStringLiteral("mailto:someone@example.com"), Kind::url,
         QStringLiteral("mailto:someone@example.com")},
        {"ftp", QStringLiteral("ftp://example.com/file"), Kind::text, QStringLiteral("ftp://example.com/file")},
        {"file", QStringLiteral("file:///etc/hosts"), Kind::text, QStringLiteral("file:///etc/hosts")},
        {"capital scheme", QStringLiteral("HTTPS://Example.com"), Kind::url, QStringLiteral("HTTPS://Example.com")},
        {"no scheme", QStringLiteral("example.com"), Kind::text, QStringLiteral("example.com")},
        {"link of 4096 characters", longLink, Kind::url, longLink},
        {"link of 4097 characters", longLink + u'b', Kind::text, longLink + u'b'},
    };
    for (const FromTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ClipboardContent> content = ClipboardContent::fromText(c.copied);
        ASSERT_EQ(content.has_value(), c.kind.has_value());
        if (content) {
            EXPECT_EQ(content->kind(), *c.kind);
            EXPECT_EQ(content->string(), c.stored);
        }
    }
}

TEST(ClipboardContentTest, TextTitleIsTheFirstVisibleLineCutTo200Characters) {
    const struct {
        const char* name;
        QString text;
        QString title;
    } cases[] = {
        {"blank first lines", QStringLiteral("\n   \n\t\n  hello world  \nsecond"), QStringLiteral("hello world")},
        {"CR LF and no-break space", QStringLiteral("\r\n\u00A0\r\n\u2003first\u3000\r\nnext"), QStringLiteral("first")},
        {"line separator", QStringLiteral("\u2028one\u2029two"), QStringLiteral("one")},
        {"long line", repeated(u'x', 300), repeated(u'x', 200)},
        {"emoji count as one character", QString(250, u'a').replace(0, 1, QStringLiteral("\U0001F469\u200D\U0001F4BB")),
         QStringLiteral("\U0001F469\u200D\U0001F4BB") + repeated(u'a', 199)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardContent::text(c.text).summary(), c.title);
    }
}

TEST(ClipboardContentTest, TitlesAndPlainTextOfOtherKinds) {
    EXPECT_EQ(ClipboardContent::url(QStringLiteral("https://a.b/c")).summary(), QStringLiteral("https://a.b/c"));
    const ClipboardContent image = ClipboardContent::image({640, 480, 1000, 7});
    EXPECT_EQ(image.summary(), QStringLiteral("Image 640 \u00D7 480"));
    EXPECT_EQ(image.plainText(), QStringLiteral("image 640\u00D7480"));

    EXPECT_EQ(ClipboardContent::files({}).summary(), QString());
    EXPECT_EQ(ClipboardContent::files({QStringLiteral("/home/a/report.pdf")}).summary(), QStringLiteral("report.pdf"));
    const ClipboardContent three = ClipboardContent::files(
        {QStringLiteral("/home/a/one.txt"), QStringLiteral("/home/a/dir/"), QStringLiteral("/x")});
    EXPECT_EQ(three.summary(), QStringLiteral("one.txt + 2 more"));
    EXPECT_EQ(three.plainText(), QStringLiteral("/home/a/one.txt\n/home/a/dir/\n/x"));
}

TEST(ClipboardContentTest, EqualityIsCanonicalAndCaseSensitive) {
    const QString composed = QStringLiteral("caf\u00E9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    EXPECT_EQ(ClipboardContent::text(composed), ClipboardContent::text(decomposed));
    EXPECT_EQ(qHash(ClipboardContent::text(composed)), qHash(ClipboardContent::text(decomposed)));
    EXPECT_NE(ClipboardContent::text(QStringLiteral("Cafe")), ClipboardContent::text(QStringLiteral("cafe")));
    EXPECT_NE(ClipboardContent::text(QStringLiteral("https://a.b")), ClipboardContent::url(QStringLiteral("https://a.b")));
    EXPECT_EQ(ClipboardContent::files({QStringLiteral("/tmp/") + composed}),
              ClipboardContent::files({QStringLiteral("/tmp/") + decomposed}));
    EXPECT_NE(ClipboardContent::files({QStringLiteral("/a"), QStringLiteral("/b")}),
              ClipboardContent::files({QStringLiteral("/b"), QStringLiteral("/a")}));
    EXPECT_NE(ClipboardContent::image({1, 2, 3, 4}), ClipboardContent::image({1, 2, 3, 5}));
    EXPECT_EQ(ClipboardContent(), ClipboardContent::text(QString()));
    EXPECT_EQ(qHash(ClipboardContent()), qHash(ClipboardContent::text(QString())));
}

TEST(ClipboardContentTest, KindRawStringsRoundTrip) {
    for (const Kind kind : kAllClipboardContentKinds) {
        EXPECT_EQ(clipboardContentKindFromString(toString(kind)), kind);
    }
    EXPECT_EQ(toString(Kind::url), QStringLiteral("url"));
    EXPECT_FALSE(clipboardContentKindFromString(u"Text"));
    EXPECT_FALSE(clipboardContentKindFromString(u"link"));
}

TEST(ClipboardContentTest, ImageInfoJsonNeedsAllFourIntegers) {
    const ClipboardImageInfo info{640, 480, 1228800, 0xfc17b883ee074f58ULL};
    const nlohmann::json json = toJson(info);
    EXPECT_EQ(clipboardImageInfoFromJson(json), info);
    for (const char* key : {"pixelWidth", "pixelHeight", "byteCount", "fingerprint"}) {
        SCOPED_TRACE(key);
        nlohmann::json missing = json;
        missing.erase(key);
        EXPECT_FALSE(clipboardImageInfoFromJson(missing));
        nlohmann::json text = json;
        text[key] = "1";
        EXPECT_FALSE(clipboardImageInfoFromJson(text));
    }
}

TEST(ClipboardFingerprintTest, KnownVectors) {
    const QByteArray abc("abc");
    EXPECT_EQ(ClipboardFingerprint::hash(QByteArrayView(), 1048576), 0xaf63bd4c8601b7dfULL);
    EXPECT_EQ(ClipboardFingerprint::hash(abc, 1048576), 0xfc17b883ee074f58ULL);
    EXPECT_EQ(ClipboardFingerprint::hash(abc, 1), 0x089be507b544f6fdULL);
    EXPECT_EQ(ClipboardFingerprint::hash(abc, 0), 0x089be507b544f6fdULL);
    EXPECT_EQ(ClipboardFingerprint::hash(abc, -5), 0x089be507b544f6fdULL);
}

TEST(ClipboardItemTest, SearchTextAndPersistability) {
    ClipboardItem image = testing::imageItem(640, 480, 100, 1, 0);
    EXPECT_EQ(image.searchText(), QStringLiteral("image 640\u00D7480"));
    image.recognizedText = QStringLiteral("Invoice 42");
    EXPECT_EQ(image.searchText(), QStringLiteral("image 640\u00D7480\nInvoice 42"));
    EXPECT_FALSE(image.isPersistable());

    ClipboardItem secret = testing::textItem(QStringLiteral("TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123456789"), 0);
    EXPECT_TRUE(secret.isPersistable());
    secret.secret = ClipboardSecret{ClipboardSecret::Kind::github, QStringLiteral("TOKEN=ghp_\u20266789"), false};
    EXPECT_EQ(secret.searchText(), QStringLiteral("TOKEN=ghp_\u20266789"));
    EXPECT_FALSE(secret.isPersistable());

    ClipboardItem files;
    files.content = ClipboardContent::files({QStringLiteral("/a")});
    EXPECT_FALSE(files.isPersistable());
    ClipboardItem link;
    link.content = ClipboardContent::url(QStringLiteral("https://a.b"));
    EXPECT_TRUE(link.isPersistable());
}

}  // namespace
}  // namespace orbly
