#include "kit/clipboard/clipboard_filter.h"

#include "clipboard_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::imageItem;
using testing::textItem;

ClipboardFilter filter(const char* query, ClipboardScope scope = ClipboardScope::all) {
    return {QString::fromUtf8(query), scope};
}

TEST(ClipboardFilterTest, WordsMatchInAnyOrderIgnoringCaseAndAccents) {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(filter(c.query).matches(item), c.matches);
    }
    const ClipboardItem mixed = textItem(QStringLiteral("\uFB01nal Cre\u0300me \uFF21\uFF22\uFF23 \u00DF \u03A3\u03BF\u03C6\u03AF\u03B1"), 1);
    for (const char* query : {"final", "CREME", "abc", "ss", "\u03C3\u03BF\u03C6\u03B9\u03B1", "\uFB01"}) {
        EXPECT_TRUE(filter(query).matches(mixed)) << query;
    }
    EXPECT_FALSE(filter("cremes").matches(mixed));

    const ClipboardItem ascii = textItem(QStringLiteral("creme brulee"), 1);
    EXPECT_TRUE(filter("CRÈME").matches(ascii));
    EXPECT_FALSE(filter("crèmes").matches(ascii));
}

TEST(ClipboardFilterTest, ActiveWhenScopedOrQueried) {
    EXPECT_FALSE(filter("").isActive());
    EXPECT_FALSE(filter(" \n ").isActive());
    EXPECT_TRUE(filter("x").isActive());
    EXPECT_TRUE(filter("", ClipboardScope::images).isActive());
}

TEST(ClipboardFilterTest, SearchSeesOnlyWhatTheItemShows) {
    ClipboardItem secret = textItem(QStringLiteral("API_KEY=sk_live_abcdefghijklmnop1234"), 1);
    secret.secret = ClipboardSecret{ClipboardSecret::Kind::stripe, QStringLiteral("API_KEY=sk_live_\u20261234"), false};
    EXPECT_FALSE(filter("abcdefgh").matches(secret));
    EXPECT_TRUE(filter("api_key 1234").matches(secret));

    ClipboardItem image = imageItem(640, 480, 10, 1, 1);
    image.recognizedText = QStringLiteral("Quarterly Report");
    EXPECT_TRUE(filter("quarterly").matches(image));
    EXPECT_TRUE(filter("image").matches(image));
    EXPECT_TRUE(filter("640\u00D7480").matches(image));

    ClipboardItem files;
    files.content = ClipboardContent::files({QStringLiteral("/home/ana/Documents/plan.txt"), QStringLiteral("/srv/x.bin")});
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
            EXPECT_EQ((ClipboardFilter{QString(), c.scope}.matches(all[i])), c.expected[i]) << i;
        }
    }
}

TEST(ClipboardFilterTest, ApplyListsPinnedItemsFirst) {
    const ClipboardItem a = textItem(QStringLiteral("A"), 4);
    const ClipboardItem b = textItem(QStringLiteral("B"), 3, true);
    const ClipboardItem c = textItem(QStringLiteral("C"), 2);
    const ClipboardItem d = textItem(QStringLiteral("D"), 1, true);
    const QList<ClipboardItem> result = filter("").apply({a, b, c, d});
    ASSERT_EQ(result.size(), 4);
    EXPECT_EQ(result[0].id, b.id);
    EXPECT_EQ(result[1].id, d.id);
    EXPECT_EQ(result[2].id, a.id);
    EXPECT_EQ(result[3].id, c.id);
    EXPECT_EQ(filter("c").apply({a, b, c, d}).size(), 1);
}

TEST(ClipboardFilterTest, KindViewOfTheScope) {
    ClipboardFilter f;
    f.setKind(ClipboardContent::Kind::url);
    EXPECT_EQ(f.scope, ClipboardScope::links);
    f.setKind(std::nullopt);
    EXPECT_EQ(f.scope, ClipboardScope::all);
    f.scope = ClipboardScope::colors;
    EXPECT_FALSE(f.kind());
    f.scope = ClipboardScope::images;
    EXPECT_EQ(f.kind(), ClipboardContent::Kind::image);
    EXPECT_EQ(title(ClipboardScope::colors), QStringLiteral("Colors"));
    for (const ClipboardScope scope : kAllClipboardScopes) {
        EXPECT_EQ(clipboardScopeFromString(toString(scope)), scope);
    }
}

}  // namespace
}  // namespace orbly
