/*
 * Runs the QString text helpers beside the UTF-8 helpers on the same samples and expects matching
 * results. Each sample is converted to UTF-8 once, both sides are computed, and the QString result
 * is converted back for the comparison, so the UTF-8 side acts as the reference. The remaining
 * tests use literal expectations for what that comparison leaves out: line splitting, predicate
 * trimming, decoding of ill-formed bytes, negative counts and lone surrogates.
 */
#include "kit/foundation/qstring_text.h"

#include "kit/foundation/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbly::text {
namespace {

// toStdString() encodes as UTF-8. The samples hold no lone surrogates, so nothing is lost in this
// step; those have a test of their own with literal expectations.
std::string utf8(const QString& s) {
    return s.toStdString();
}

const std::vector<QString> kSamples = {
    QString(),
    QStringLiteral("Hello"),
    QString::fromUtf8(u8"a\U0001F469\u200D\U0001F469\u200D\U0001F467b"),
    QString::fromUtf8(u8"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7x"),
    QString::fromUtf8(u8"e\u0301\r\n\u1100\u1161\u11A8 \U0001F44D\U0001F3FD"),
    QString::fromUtf8(u8"\u3000 Stra\u00DFe \u0130stanbul \u03A3\u0391\u03C2 \uFB01\u00A0\n"),
    QString::fromUtf8(u8"\uFF23r\u00E8me Br\u00FBl\u00E9e"),
    // Composed as they stand, and not: a singleton, Hangul composing by rule, a mark.
    QString::fromUtf8(u8"\u6771\u4EAC \u03A8 \uF900 \uAC00\u11A8 A\u030A \u00C5 \U0001D11E"),
};

TEST(QStringText, AgreesWithTheUtf8Helpers) {
    for (const QString& sample : kSamples) {
        SCOPED_TRACE(utf8(sample));
        // A named string, because graphemes(s) returns views into it that are read further down.
        const std::string s = utf8(sample);
        EXPECT_EQ(static_cast<std::size_t>(graphemeCount(sample)), graphemeCount(s));
        const QStringList clusters = graphemes(sample);
        const std::vector<std::string_view> expectedClusters = graphemes(s);
        // Stops here on a mismatch, since the loop below indexes expectedClusters by positions
        // taken from clusters.
        ASSERT_EQ(static_cast<std::size_t>(clusters.size()), expectedClusters.size());
        for (qsizetype i = 0; i < clusters.size(); ++i) {
            EXPECT_EQ(utf8(clusters[i]), expectedClusters[static_cast<std::size_t>(i)]);
        }
        // Zero asks for an empty cut, four is a real cut of "Hello", and every count above zero
        // runs past the end of the empty sample.
        for (qsizetype n = 0; n <= 4; ++n) {
            const auto un = static_cast<std::size_t>(n);
            EXPECT_EQ(utf8(graphemePrefix(sample, n)), graphemePrefix(s, un)) << n;
            EXPECT_EQ(utf8(graphemeSuffix(sample, n)), graphemeSuffix(s, un)) << n;
        }
        EXPECT_EQ(utf8(lowercased(sample)), lowercased(s));
        EXPECT_EQ(utf8(uppercased(sample)), uppercased(s));
        EXPECT_EQ(utf8(caseFolded(sample)), caseFolded(s));
        EXPECT_EQ(utf8(foldedForSearch(sample)), foldedForSearch(s));
        EXPECT_EQ(utf8(nfc(sample)), nfc(s));
        EXPECT_EQ(utf8(nfd(sample)), nfd(s));
        EXPECT_EQ(utf8(nfkc(sample)), nfkc(s));
        EXPECT_EQ(utf8(nfkd(sample)), nfkd(s));
        EXPECT_EQ(utf8(trimmed(sample)), trimmed(s));
    }
}

TEST(QStringText, LinesAndTrimming) {
    const QString text = QString::fromUtf8(u8"a\r\nb\n\nc\rd\u2028e\u0085f\vg\fh");
    QStringList lines;
    for (QStringView line : lineViews(text)) {
        lines.append(line.toString());
    }
    // Eight breaks give nine lines: \r\n counts once, while the two \n after b enclose an empty
    // line.
    EXPECT_EQ(lines, (QStringList{"a", "b", "", "c", "d", "e", "f", "g", "h"}));
    // Splitting yields one line more than there are breaks, so empty text is one empty line and
    // "x\n" ends with an empty second one.
    EXPECT_EQ(lineViews(QString()).size(), 1);
    EXPECT_EQ(lineViews(QStringLiteral("x\n")).size(), 2);

    const auto punctuation = [](char32_t c) { return isPunctuation(c); };
    EXPECT_EQ(trimmedWhere(QString::fromUtf8(u8"\u00BF\u00A1hola!?"), punctuation), QStringLiteral("hola"));
    EXPECT_EQ(trimmedWhere(QStringLiteral("..."), punctuation), QString());
    // The thumb takes two UTF-16 units, each below 0xFFFF. It is trimmed only if the predicate
    // receives the whole code point, U+1F44D.
    EXPECT_EQ(trimmedWhere(QString::fromUtf8(u8"\U0001F44Dx\U0001F44D"), [](char32_t c) { return c > 0xFFFF; }),
              QStringLiteral("x"));
}

TEST(QStringText, FromUtf8KeepsEveryCharacter) {
    const struct {
        std::string_view bytes;
        QString text;
    } cases[] = {
        {"caf\xC3\xA9", QStringLiteral("caf\u00E9")},
        // A leading U+FEFF is text here, not a byte-order mark to drop.
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", QStringLiteral("\uFEFF\uFEFFx")},
        {"a\xFF\xC3", QStringLiteral("a\uFFFD\uFFFD")},
        {"", QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromUtf8(c.bytes), c.text) << c.bytes;
        // The way back: a U+FFFD put in for a bad byte is ordinary text by now and survives
        // another round.
        EXPECT_EQ(fromUtf8(c.text.toStdString()), c.text) << c.bytes;
    }
}

TEST(QStringText, CutsKeepWholeCharacters) {
    const QString family = QString::fromUtf8(u8"\U0001F469\u200D\U0001F469\u200D\U0001F467");
    const QString text = QStringLiteral("a") + family + QStringLiteral("b");
    // Ten UTF-16 units make three characters, as the family alone takes eight: three surrogate
    // pairs and two joiners.
    EXPECT_EQ(graphemeCount(text), 3);
    EXPECT_EQ(graphemePrefix(text, 2), QStringLiteral("a") + family);
    EXPECT_EQ(graphemeSuffix(text, 2), family + QStringLiteral("b"));
    // Counts are signed here, so a negative one must act like zero, and one past the end returns
    // the whole text.
    EXPECT_EQ(graphemePrefix(text, -1), QString());
    EXPECT_EQ(graphemeSuffix(text, 99), text);
}

TEST(QStringText, LoneSurrogatesCountAsOneCharacterEach) {
    QString text = QStringLiteral("a");
    text.append(QChar(0xDC00));
    text.append(QChar(0xD800));  // a pair in the wrong order: two lone surrogates
    text.append(QChar(0xD83D));  // high surrogate at the end
    EXPECT_EQ(graphemeCount(text), 4);
    // Cutting leaves the lone surrogate as it is, whereas nfc() below turns each of the three into
    // U+FFFD.
    EXPECT_EQ(graphemePrefix(text, 2), text.left(2));
    EXPECT_EQ(nfc(text), QStringLiteral("a\uFFFD\uFFFD\uFFFD"));
}

TEST(QStringText, StringLiteralsStillPickTheUtf8Helpers) {
    // Both headers included: a narrow literal must not be ambiguous.
    EXPECT_EQ(graphemeCount("abc"), 3u);
    EXPECT_EQ(trimmed(" x "), "x");
}

}  // namespace
}  // namespace orbly::text
