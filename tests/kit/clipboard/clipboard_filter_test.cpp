/*
 * Checks how a query and a scope pick clipboard items, both through the one-shot ClipboardFilter
 * and through ClipboardSearch, which keeps state from one keystroke to the next. Queries and item
 * texts are folded for case, accents and compatibility forms, and each word of the query must
 * occur somewhere in what the item shows. Items kept by ClipboardHistory carry folded text
 * prepared in advance, so several tests change an item and check that the old text is no longer
 * searched. The byte search in clipboard_text is compared with std::string_view::find.
 */
#include "kit/clipboard/clipboard_filter.h"

#include "clipboard_test_support.h"
#include "kit/clipboard/clipboard_history.h"
#include "kit/clipboard/clipboard_text_util.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::imageItem;
using testing::textItem;

ClipboardFilter filter(const char* query, ClipboardScope scope = ClipboardScope::all) {
    return {QString::fromUtf8(query), scope};
}

// The item as the history keeps it, with its folded search text prepared.
ClipboardItem prepared(const ClipboardItem& item) {
    // The return by value copies the item out before the temporary history is destroyed.
    return ClipboardHistory({item}, ClipboardHistory::Limits{}).items().front();
}

TEST(ClipboardFilterTest, WordsMatchInAnyOrderIgnoringCaseAndAccents) {
    // The last word holds "sugar" and "eggs" in one run, so "sugar eggs" can match only if words
    // are looked up as substrings. "cre reme" matches because both pieces lie in "creme" and may
    // overlap. "creme pie" fails because one word found is not enough.
    const ClipboardItem item = textItem(QStringLiteral("Le Crème Brûlée recipe: SUGARandEGGS"), 1);
    const struct {
        const char* query;
        bool matches;
    } cases[] = {
        {"", true},
        {"   \t\n", true},
        {"creme brulee", true},
        {"RECIPE creme", true},
        {"sugar eggs", true},
        {"cre reme", true},
        {"creme pie", false},
        {"crème", true},
        {"CRÈME", true},
        {"brulee  \n  recipe", true},
    };
    // Items made by hand are folded on the spot; the history's keep their folded text.
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "folded on the spot");
        // Both branches give a copy, so the same table runs over an item without prepared text and
        // one that went through a history.
        const auto as = [kept](const ClipboardItem& i) { return kept ? prepared(i) : i; };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.query);
            EXPECT_EQ(filter(c.query).matches(as(item)), c.matches);
        }
        // Each piece needs a different folding step: the single character U+FB01 must match "fi",
        // a combining accent must drop away, full-width letters must match "abc", U+00DF must
        // match "ss", and accented Greek must match its plain lower case.
        const ClipboardItem mixed = as(textItem(QStringLiteral("\uFB01nal Cre\u0300me \uFF21\uFF22\uFF23 \u00DF \u03A3\u03BF\u03C6\u03AF\u03B1 \U0001F680\u4F1A\u8B70"), 1));
        for (const char* query : {"final", "CREME", "abc", "ss", "\u03C3\u03BF\u03C6\u03B9\u03B1", "\uFB01", "\U0001F680\u4F1A", "\u8B70"}) {
            EXPECT_TRUE(filter(query).matches(mixed)) << query;
        }
        EXPECT_FALSE(filter("cremes").matches(mixed));
        // In UTF-8 this character differs from the one in the text only in its last byte, 81
        // against 80, so a partial byte match would show up here.
        EXPECT_FALSE(filter("\U0001F681").matches(mixed));

        // The item is plain ASCII and the accents are in the query, so the query has to be folded
        // even when the text needs no folding.
        const ClipboardItem ascii = as(textItem(QStringLiteral("creme brulee"), 1));
        EXPECT_TRUE(filter("CRÈME").matches(ascii));
        EXPECT_FALSE(filter("crèmes").matches(ascii));
    }
}

TEST(ClipboardFilterTest, KeptSearchTextFollowsTheItem) {
    // The image has the later time, 2 against 1, so the history puts it in front although it is
    // listed second. The line that takes the id of front() relies on this.
    ClipboardHistory history({textItem(QStringLiteral("Z\u00fcrich hotel"), 1), imageItem(640, 480, 10, 1, 2)},
                             ClipboardHistory::Limits{});
    // An image's recognised text, set after it entered the history.
    const Uuid imageID = history.items().front().id;
    history.setRecognizedText(QStringLiteral("Quarterly R\u00e9sum\u00e9"), imageID);
    EXPECT_TRUE(filter("resume").matches(*history.item(imageID)));

    // The same text copied again with a secret found in it: only the masked preview is found.
    const ClipboardContent content = ClipboardContent::text(QStringLiteral("Z\u00fcrich hotel"));
    // The item was first kept with the folded text of "Zürich hotel". Recording the same content
    // with a secret has to replace that text by the preview's, or "hotel" would still be found.
    const auto renewed = history.record(content, 3, std::nullopt, std::nullopt,
                                        ClipboardSecret{ClipboardSecret::Kind::generic, QStringLiteral("Z\u2026l"), false});
    ASSERT_TRUE(renewed);
    EXPECT_FALSE(filter("hotel").matches(*renewed));
    EXPECT_TRUE(filter("z\u2026").matches(*renewed));

    // A copy changed outside the history is searched as it now reads.
    ClipboardItem changed = history.items().back();
    changed.recognizedText.reset();
    EXPECT_FALSE(filter("resume").matches(changed));
    changed.content = ClipboardContent::text(QStringLiteral("Cr\u00e8me"));
    EXPECT_TRUE(filter("creme").matches(changed));
}

TEST(ClipboardFilterTest, ActiveWhenScopedOrQueried) {
    EXPECT_FALSE(filter("").isActive());
    // A query of nothing but white space holds no words and counts as empty, while a scope makes
    // the filter active without a query.
    EXPECT_FALSE(filter(" \n ").isActive());
    EXPECT_TRUE(filter("x").isActive());
    EXPECT_TRUE(filter("", ClipboardScope::images).isActive());
}

TEST(ClipboardFilterTest, SearchSeesOnlyWhatTheItemShows) {
    ClipboardItem secret = textItem(QStringLiteral("API_KEY=sk_live_abcdefghijklmnop1234"), 1);
    // The preview leaves out the middle of the value. "abcdefgh" lies in that middle and must not
    // be found, while "api_key" and "1234" stand in the part that is shown.
    secret.secret = ClipboardSecret{ClipboardSecret::Kind::stripe, QStringLiteral("API_KEY=sk_live_\u20261234"), false};
    EXPECT_FALSE(filter("abcdefgh").matches(secret));
    EXPECT_TRUE(filter("api_key 1234").matches(secret));

    // An image has three sources of search text: what was recognised in it, the word "image", and
    // its size written with the sign U+00D7 and not the letter x.
    ClipboardItem image = imageItem(640, 480, 10, 1, 1);
    image.recognizedText = QStringLiteral("Quarterly Report");
    EXPECT_TRUE(filter("quarterly").matches(image));
    EXPECT_TRUE(filter("image").matches(image));
    EXPECT_TRUE(filter("640\u00D7480").matches(image));

    ClipboardItem files;
    files.content = ClipboardContent::files({QStringLiteral("/home/ana/Documents/plan.txt"), QStringLiteral("/srv/x.bin")});
    // The match runs across a slash, so folders are searched along with the file name.
    EXPECT_TRUE(filter("ana/doc").matches(files));
    EXPECT_TRUE(filter("x.bin").matches(files));
}

TEST(ClipboardFilterTest, Scopes) {
    ClipboardItem color = textItem(QStringLiteral("#ff0000"), 1);
    color.smart = ClipboardSmart{ClipboardSmart::Color{*ClipboardColor::parse(u"#ff0000")}};
    ClipboardItem linkText = textItem(QStringLiteral("see https://a.b"), 1);
    ClipboardItem link;
    link.content = ClipboardContent::url(QStringLiteral("https://a.b"));
    ClipboardItem image = imageItem(1, 1, 1, 1, 1);
    ClipboardItem files;
    files.content = ClipboardContent::files({QStringLiteral("/a")});

    // The order here sets the columns of the table below. The colour item passes both text and
    // colors, and a text that merely contains an address stays under text and does not count as a
    // link.
    const QList<ClipboardItem> all = {color, linkText, link, image, files};
    const struct {
        ClipboardScope scope;
        QList<bool> expected;
    } cases[] = {
        {ClipboardScope::all, {true, true, true, true, true}},
        {ClipboardScope::text, {true, true, false, false, false}},
        {ClipboardScope::links, {false, false, true, false, false}},
        {ClipboardScope::images, {false, false, false, true, false}},
        {ClipboardScope::files, {false, false, false, false, true}},
        {ClipboardScope::colors, {true, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.scope).toStdString());
        for (qsizetype i = 0; i < all.size(); ++i) {
            // The extra parentheses are needed because the macro would otherwise split its
            // arguments at the comma inside the braces.
            EXPECT_EQ((ClipboardFilter{QString(), c.scope}.matches(all[i])), c.expected[i]) << i;
        }
    }
}

TEST(ClipboardFilterTest, ApplyListsPinnedItemsFirst) {
    const ClipboardItem a = textItem(QStringLiteral("A"), 4);
    const ClipboardItem b = textItem(QStringLiteral("B"), 3, true);
    const ClipboardItem c = textItem(QStringLiteral("C"), 2);
    const ClipboardItem d = textItem(QStringLiteral("D"), 1, true);
    // Pinned items move ahead, and each group keeps the order of the input: A, B, C, D with B and
    // D pinned gives B, D, A, C.
    const QList<ClipboardItem> result = filter("").apply({a, b, c, d});
    ASSERT_EQ(result.size(), 4);
    EXPECT_EQ(result[0].id, b.id);
    EXPECT_EQ(result[1].id, d.id);
    EXPECT_EQ(result[2].id, a.id);
    EXPECT_EQ(result[3].id, c.id);
    EXPECT_EQ(filter("c").apply({a, b, c, d}).size(), 1);
}

// Every keystroke's result must be the one-shot filter's, whether the search narrows the
// last result or has to start again.
TEST(ClipboardSearchTest, TypingListsWhatTheFilterLists) {
    QList<ClipboardItem> items = {
        textItem(QStringLiteral("Caf\u00e9 Z\u00fcrich r\u00e9sum\u00e9"), 9),
        textItem(QStringLiteral("cafe zurich"), 8, true),
        textItem(QStringLiteral("CAFETERIA menu \U0001F35D"), 7),
        textItem(QStringLiteral("\u4F1A\u8B70\u30E1\u30E2 caf\u00e9"), 6, true),
        textItem(QStringLiteral("resumable upload"), 5),
        imageItem(640, 480, 10, 1, 4),
    };
    items[5].recognizedText = QStringLiteral("Caf\u00e9 receipt");
    ClipboardHistory history(items, ClipboardHistory::Limits{});

    // One search object serves the whole test. What it kept from the previous query is the point,
    // so the order of the calls below matters.
    ClipboardSearch search;
    const auto expectSame = [&](const char* query, ClipboardScope scope = ClipboardScope::all) {
        SCOPED_TRACE(query);
        const ClipboardFilter f = filter(query, scope);
        QList<Uuid> found;
        // The search returns positions in the list it was given. They are turned into ids at once,
        // because a later change to the history may shift them.
        for (const qsizetype index : search.apply(f, history.items())) {
            found.append(history.items()[index].id);
        }
        QList<Uuid> expected;
        for (const ClipboardItem& item : f.apply(history.items())) {
            expected.append(item.id);
        }
        EXPECT_EQ(found, expected);
        return found.size();
    };
    // Growing letter by letter, a word added, a word that holds an earlier one.
    for (const char* query : {"c", "ca", "caf", "cafe", "cafe ", "cafe z", "cafe zu", "cafe zurich", "xcafe zurich"}) {
        // Narrowing stays correct up to the last step: an item holding "xcafe" also holds "cafe",
        // so it is already in the previous result.
        expectSame(query);
    }
    // Shrinking and editing must widen again.
    for (const char* query : {"cafe zurich", "cafe", "caf", "afe", "res", "resu", "resum", "resume", "resum", ""}) {
        // Going from "caf" to "afe" keeps the length, yet a text may hold "afe" without "caf", so
        // the previous result is no base for the new one.
        expectSame(query);
    }
    // The scope changes under the same query.
    expectSame("caf", ClipboardScope::images);
    // The query grew from "caf", but the last result was limited to images. Narrowing it would
    // lose the text items that the wider scope lets in.
    expectSame("cafe", ClipboardScope::all);
    expectSame("cafe", ClipboardScope::text);
    expectSame("cafe r", ClipboardScope::all);

    // The history changes between keystrokes: a new copy and an image's new text must show
    // up although the query only grew.
    EXPECT_EQ(expectSame("receip"), 1);
    history.record(ClipboardContent::text(QStringLiteral("receipts for caf\u00e9")), 10, std::nullopt, std::nullopt,
                   std::nullopt);
    // The previous result held only the image with "Café receipt". The text recorded since then is
    // the second hit, so a search that only narrowed would still return 1.
    EXPECT_EQ(expectSame("receipt"), 2);
    history.setRecognizedText(QStringLiteral("R\u00e9ceipt totals"), history.items().back().id);
    history.setRecognizedText(std::nullopt, history.items()[1].id);
    expectSame("receipt");
    expectSame("receipt ");
}

TEST(ClipboardTextTest, ContainsBytesFindsEveryPlacement) {
    // Needles at every place of haystacks around the 16-byte blocks, and near misses whose
    // first and last bytes fit.
    for (std::size_t length = 0; length <= 40; ++length) {
        // n may be one more than length. The placement loop then does not run, and only the last
        // check is made, with a needle longer than the haystack.
        for (std::size_t n = 1; n <= 18 && n <= length + 1; ++n) {
            for (std::size_t at = 0; at + n <= length; ++at) {
                std::string haystack(length, 'a');
                std::string needle(n, 'b');
                // The needle has its own first and last bytes around a filler, as in "xbby" for n
                // = 4. For n = 1 both writes hit the same byte and leave "y".
                needle.front() = 'x';
                needle.back() = 'y';
                haystack.replace(at, n, needle);
                ASSERT_TRUE(clipboard_text::containsBytes(haystack, needle)) << length << " " << n << " " << at;
                // From three bytes on, n / 2 is neither the first nor the last byte. For n = 2 it
                // would be 1, the last byte, and the near miss would no longer have fitting ends.
                if (n >= 3) {
                    haystack[at + n / 2] = 'c';
                    EXPECT_EQ(clipboard_text::containsBytes(haystack, needle),
                              std::string_view(haystack).find(needle) != std::string_view::npos)
                        << length << " " << n << " " << at;
                }
            }
            EXPECT_FALSE(clipboard_text::containsBytes(std::string(length, 'a'), std::string(n, 'b')));
        }
    }
    // An empty needle is found in every haystack, the empty one included.
    EXPECT_TRUE(clipboard_text::containsBytes("", ""));
    EXPECT_TRUE(clipboard_text::containsBytes("abc", ""));
    EXPECT_FALSE(clipboard_text::containsBytes("ab", "abc"));
    EXPECT_TRUE(clipboard_text::containsBytes("caf\xc3\xa9 \xf0\x9f\x9a\x80", "\xf0\x9f\x9a\x80"));
}

TEST(ClipboardFilterTest, KindViewOfTheScope) {
    ClipboardFilter f;
    f.setKind(ClipboardContent::Kind::url);
    EXPECT_EQ(f.scope, ClipboardScope::links);
    f.setKind(std::nullopt);
    EXPECT_EQ(f.scope, ClipboardScope::all);
    f.scope = ClipboardScope::colors;
    // The colors scope has no content kind of its own, so the view through kind() is empty there,
    // just as it is for all.
    EXPECT_FALSE(f.kind());
    f.scope = ClipboardScope::images;
    EXPECT_EQ(f.kind(), ClipboardContent::Kind::image);
    EXPECT_EQ(title(ClipboardScope::colors), QStringLiteral("Colors"));
    for (const ClipboardScope scope : kAllClipboardScopes) {
        // The text form of each scope must lead back to the same scope.
        EXPECT_EQ(clipboardScopeFromString(toString(scope)), scope);
    }
}

}  // namespace
}  // namespace orbly
