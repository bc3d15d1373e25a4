/*
 * Checks the text handling around shortcuts: reading a list of names, turning error output into
 * one short message, and keeping a list of favorites. Favorites travel as one text with a name per
 * line; favorites reads it, storedFavorites writes it, and toggleFavorite edits the list in
 * between. All three tests use plain strings, so no shortcut is run.
 */
#include "kit/notch/shortcuts_catalog.h"

#include "tests/kit/notch/notch_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

// Sorting depends on the locale, so it is fixed here instead of taken from the machine.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(ShortcutsCatalog, ParseListTrimsDeduplicatesAndSorts) {
    EXPECT_EQ(ShortcutsCatalog::parseList(u"Beta\nalpha\n\n Beta \nGamma\n", kEnglish),
              (QStringList{"alpha", "Beta", "Gamma"}));
    // Windows, old Mac and Unicode line breaks (U+2028, U+0085) all separate names.
    EXPECT_EQ(ShortcutsCatalog::parseList(u"b\r\na\u2028c\u0085d\r", kEnglish),
              (QStringList{"a", "b", "c", "d"}));
    // Names that differ only in case compare equal and keep their order.
    EXPECT_EQ(ShortcutsCatalog::parseList(u"beta\nBETA\nBeta", kEnglish),
              (QStringList{"beta", "BETA", "Beta"}));
    // Collation places Ä beside A; by code point it would come after Z.
    EXPECT_EQ(ShortcutsCatalog::parseList(u"Zebra\nÄrger\napple", kEnglish),
              (QStringList{"apple", "Ärger", "Zebra"}));
    EXPECT_TRUE(ShortcutsCatalog::parseList(u"\n \n\t", kEnglish).isEmpty());
}

TEST(ShortcutsCatalog, FailureMessage) {
    useEnglishTexts();
    // Only the first line with text is used, without its "Error:" prefix, whose case does not
    // matter.
    EXPECT_EQ(ShortcutsCatalog::failureMessage(u"\n  Error: Shortcut not found.\nmore", 1),
              u"Shortcut not found.");
    EXPECT_EQ(ShortcutsCatalog::failureMessage(u"ERROR:   Nope", 1), u"Nope");
    EXPECT_EQ(ShortcutsCatalog::failureMessage(u"Something broke", 1), u"Something broke");
    EXPECT_EQ(ShortcutsCatalog::failureMessage(u"", 1), u"The shortcut failed (exit code 1).");
    // Nothing is left once the prefix is gone, so the exit code is reported instead.
    EXPECT_EQ(ShortcutsCatalog::failureMessage(u" \n error: \n", -9),
              u"The shortcut failed (exit code -9).");
    // "errors:" is not the prefix, so the text stays whole.
    EXPECT_EQ(ShortcutsCatalog::failureMessage(u"errors: many", 2), u"errors: many");
    // Cut to 160 characters, the ellipsis included: 159 + 1.
    EXPECT_EQ(ShortcutsCatalog::failureMessage(QString(200, u'x'), 2), QString(159, u'x') + QStringLiteral("…"));
}

TEST(ShortcutsCatalog, Favorites) {
    using ShortcutsCatalog::favorites;
    EXPECT_EQ(favorites(QStringLiteral("A\n\nA\nB")), (QStringList{"A", "B"}));
    EXPECT_EQ(favorites(std::nullopt), QStringList{});
    EXPECT_EQ(favorites(QStringLiteral(" A \nA")), (QStringList{" A ", "A"}));  // not trimmed
    QStringList ten;
    for (int i = 0; i < 10; ++i) {
        ten.append(QStringLiteral("S%1").arg(i));
    }
    // At most eight favorites are kept, here S0 to S7.
    EXPECT_EQ(favorites(ten.join(u'\n')), ten.mid(0, 8));
    // Repeats do not use up the limit: B is the ninth line but only the second name.
    EXPECT_EQ(favorites(QStringLiteral("A\nA\nA\nA\nA\nA\nA\nA\nB")), (QStringList{"A", "B"}));

    EXPECT_EQ(ShortcutsCatalog::storedFavorites({"A", "", "B", "A"}), u"A\nB");
    EXPECT_EQ(ShortcutsCatalog::storedFavorites(ten), ten.mid(0, 8).join(u'\n'));
    EXPECT_EQ(ShortcutsCatalog::storedFavorites({}), u"");
}

TEST(ShortcutsCatalog, ToggleFavorite) {
    using ShortcutsCatalog::toggleFavorite;
    // A new favorite goes to the front.
    EXPECT_EQ(toggleFavorite("C", {"A", "B"}), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(toggleFavorite("A", {"C", "A", "B"}), (QStringList{"C", "B"}));
    // Removing takes out each copy of the name.
    EXPECT_EQ(toggleFavorite("A", {"A", "B", "A"}), (QStringList{"B"}));
    const QStringList full = {"1", "2", "3", "4", "5", "6", "7", "8"};
    // A full list refuses a ninth name and comes back unchanged, while removing still works.
    EXPECT_EQ(toggleFavorite("9", full), full);
    EXPECT_EQ(toggleFavorite("8", full), full.mid(0, 7));
}

}  // namespace
}  // namespace orbly
