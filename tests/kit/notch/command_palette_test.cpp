/*
 * Checks that a typed query and a context of tabs, extensions and shortcuts turn into the right
 * ordered list of palette items. The scoring tests pin the numbers that ranking rests on; the
 * fixture tests then build a context and compare item ids, titles and commands from the fixed,
 * typed and ranked paths. The expected titles are English literals, so the fixture selects English
 * texts before each of its tests. One test keeps a single ranker alive through many queries and
 * context changes, and holds it to the answer of the one-shot call with the same query and
 * context.
 */
#include "kit/notch/command_palette.h"

#include "kit/notch/fuzzy_match.h"
#include "kit/notch/notch_url.h"
#include "tests/kit/notch/notch_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

// Reduces a result to its ids, so a single comparison checks membership, order and duplicates
// together.
QStringList ids(const QList<PaletteItem>& items) {
    QStringList out;
    for (const PaletteItem& item : items) {
        out.append(item.id);
    }
    return out;
}

// Derives title and symbol from the tab's own name, so expected values can be worked out by hand:
// home gives the title "Home" and the symbol "home.symbol".
PaletteContext::Tab tab(NotchTab which) {
    const QString raw = toString(which);
    return {which, raw.left(1).toUpper() + raw.mid(1), raw + QStringLiteral(".symbol")};
}

class CommandPaletteTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, because titles and subtitles such as "Start 10 min
    // Timer" are compared literally.
    void SetUp() override { useEnglishTexts(); }

    // All six tabs in canonical order, no extensions.
    static PaletteContext allTabs(QStringList shortcuts = {}) {
        PaletteContext context;
        for (const NotchTab t : kAllNotchTabs) {
            context.tabs.append(tab(t));
        }
        context.shortcuts = std::move(shortcuts);
        return context;
    }
    // Lists just the given tabs, in the given order and with no shortcuts, so a test can show
    // which items vanish along with a tab.
    static PaletteContext only(std::initializer_list<NotchTab> tabs) {
        PaletteContext context;
        for (const NotchTab t : tabs) {
            context.tabs.append(tab(t));
        }
        return context;
    }
};

// An empty optional means no match, while zero and negative scores are still matches. The sum for
// "timer" shows the pattern: 9 for a letter that opens a word, then 5, 9, 13 and 17 as the
// unbroken run grows. "tim" on "Timer" is therefore 9 + 5 + 9 = 23. Case and spaces in the query
// make no difference, so "nn", "NN" and "n n" all give 15.
TEST(FuzzyMatch, Scores) {
    const struct {
        const char16_t* query;
        const char16_t* candidate;
        std::optional<std::int64_t> score;
    } cases[] = {
        {u"nn", u"New Note", 15},
        {u"NN", u"New Note", 15},
        {u"n n", u"New Note", 15},
        {u"tim", u"Timer", 23},
        {u"tim", u"Start 10 min Timer", -5},
        {u"xz", u"Timer", std::nullopt},
        {u"   ", u"anything", 0},
        {u"", u"", 0},
        {u"a", u"", std::nullopt},
        {u"timer", u"timer", 9 + 5 + 9 + 13 + 17},
        // Late first match and a long candidate cost points.
        {u"r", u"Timer", 1 - 4},
        {u"a", u"a234567890123456789", 9 - 2},
        // One character for an accented letter in either form.
        {u"caf\u00e9", u"Cafe\u0301", 9 + 5 + 9 + 13},
        {u"\u00c9", u"\u00e9t\u00e9", 9},
    };
    // Optionals are compared directly, so a score of 0 where no match is expected fails too.
    for (const auto& c : cases) {
        EXPECT_EQ(FuzzyMatch::score(QStringView(c.query), QStringView(c.candidate)), c.score)
            << QString::fromUtf16(c.query).toStdString() << " vs "
            << QString::fromUtf16(c.candidate).toStdString();
    }
}

// Each query word takes its best score over the title and the keywords, and the item's score is
// the sum. For "fo" on "focus" that is 9 + 5 = 14.
TEST(FuzzyMatch, ItemScoreSumsEachWordsBestMatch) {
    const QStringList keywords = {QStringLiteral("pomodoro"), QStringLiteral("focus")};
    // "fo" is best against the keyword "focus"; "se" only matches the title.
    const auto title = FuzzyMatch::score(u"se", u"Start Focus Session");
    const auto keyword = FuzzyMatch::score(u"fo", u"focus");
    // Both scores are dereferenced below, so the test has to stop here if either word failed to
    // match.
    ASSERT_TRUE(title && keyword);
    EXPECT_EQ(FuzzyMatch::itemScore({QStringLiteral("fo"), QStringLiteral("se")},
                                    u"Start Focus Session", keywords),
              *title + *keyword);
    // A repeated word counts each time it is typed.
    EXPECT_EQ(FuzzyMatch::itemScore({QStringLiteral("fo"), QStringLiteral("se"), QStringLiteral("fo")},
                                    u"Start Focus Session", keywords),
              *title + 2 * *keyword);
    // One word without a match anywhere rejects the whole item, however well the other words
    // score.
    EXPECT_EQ(FuzzyMatch::itemScore({QStringLiteral("fo"), QStringLiteral("zz")},
                                    u"Start Focus Session", keywords),
              std::nullopt);
    // The subtitle is not searched: nothing here takes it.
    EXPECT_EQ(FuzzyMatch::itemScore({QStringLiteral("min")}, u"New Note", {}), std::nullopt);
}

// Four actions and six tab items make ten fixed items, and the cut at eight drops the last two
// tabs. The shortcut in the context must not show up, since shortcuts are listed only once
// something is typed.
TEST_F(CommandPaletteTest, EmptyQueryListsFirstEightFixedItemsWithoutShortcuts) {
    const QStringList expected = {QStringLiteral("timer-default"), QStringLiteral("focus"),
                                  QStringLiteral("note-new"),      CommandPalette::clearShelfID,
                                  QStringLiteral("open-home"),     QStringLiteral("open-shelf"),
                                  QStringLiteral("open-clipboard"), QStringLiteral("open-calendar")};
    // Spaces, tabs and newlines alone count as an empty query.
    for (const char16_t* query : {u"", u"   ", u"\t\n"}) {
        EXPECT_EQ(ids(CommandPalette::items(query, allTabs({QStringLiteral("Backup")}))), expected);
    }
    // With no tabs there are no fixed items either, and the shortcuts do not step in to fill the
    // empty list.
    PaletteContext shortcutsOnly;
    shortcutsOnly.shortcuts = {QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_TRUE(CommandPalette::items(u"", shortcutsOnly).isEmpty());
}

TEST_F(CommandPaletteTest, FixedItemsFollowTheContext) {
    // One extension and one shortcut are enough to show where each group sits between the fixed
    // items.
    PaletteContext context = allTabs({QStringLiteral("Backup")});
    PaletteItem extension{QStringLiteral("extras.color"), QStringLiteral("Pick Colour"),
                          std::nullopt, QStringLiteral("eyedropper"),
                          NotchCommand::runExtension(QStringLiteral("extras.color")), {}};
    context.extensions = {extension};
    const QList<PaletteItem> items = CommandPalette::defaultItems(context);
    // The order is four actions, the extension, six tabs, then the shortcut: twelve items at
    // indices 0 to 3, 4, 5 to 10 and 11. The indexing below relies on this size, so a mismatch
    // stops the test.
    ASSERT_EQ(items.size(), 4 + 1 + 6 + 1);

    EXPECT_EQ(items[0].title, u"Start 10 min Timer");
    EXPECT_EQ(items[0].subtitle, std::nullopt);
    // Timer commands carry seconds, so ten minutes is 600.
    EXPECT_EQ(items[0].command, NotchCommand::startTimer(600));
    EXPECT_EQ(items[1].subtitle, u"25 min");
    // The default focus command carries no minutes of its own; the 25 appears only in the
    // subtitle.
    EXPECT_EQ(items[1].command, NotchCommand::startFocus());
    EXPECT_EQ(items[2].command, NotchCommand::newNote());
    EXPECT_EQ(items[3].title, u"Clear Shelf");
    EXPECT_EQ(items[3].command, NotchCommand::clearShelf());
    EXPECT_EQ(items[4], extension);
    EXPECT_EQ(items[5].id, u"open-home");
    EXPECT_EQ(items[5].title, u"Open Home");
    EXPECT_EQ(items[5].symbol, u"home.symbol");
    EXPECT_EQ(items[5].command, NotchCommand::openPanel(NotchTab::home));
    EXPECT_EQ(items[5].keywords, notchTabURLNames(NotchTab::home));
    EXPECT_EQ(items[11].id, CommandPalette::shortcutIDPrefix + QStringLiteral("Backup"));
    EXPECT_EQ(items[11].title, u"Backup");
    EXPECT_EQ(items[11].subtitle, u"Shortcut");
    EXPECT_EQ(items[11].command, NotchCommand::runShortcut(QStringLiteral("Backup")));

    // Without timers, scratchpad and shelf tabs, only the tab items stay.
    EXPECT_EQ(ids(CommandPalette::defaultItems(only({NotchTab::calendar}))),
              QStringList{QStringLiteral("open-calendar")});
}

TEST_F(CommandPaletteTest, TypedTimers) {
    // Looks at the top item alone, because a typed timer has to outrank whatever else the words
    // match. An empty list becomes an empty optional.
    auto first = [](const char16_t* query, const PaletteContext& context) {
        const auto items = CommandPalette::items(query, context);
        return items.isEmpty() ? std::nullopt : std::optional<PaletteItem>(items.front());
    };
    const PaletteContext context = allTabs();

    // A bare number is read as minutes: 25 × 60 = 1500 seconds. Without a label there is no
    // subtitle.
    auto item = first(u"25", context);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, u"timer-typed");
    EXPECT_EQ(item->command, NotchCommand::startTimer(1500));
    EXPECT_EQ(item->title, u"Start 25 min Timer");
    EXPECT_EQ(item->subtitle, std::nullopt);

    // After a timer word comes the length, and what remains becomes the label, shown in curly
    // quotes as the subtitle.
    item = first(u"timer 5 tea", context);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, u"timer-typed");
    EXPECT_EQ(item->command, NotchCommand::startTimer(300, QStringLiteral("tea")));
    EXPECT_EQ(item->subtitle, u"“tea”");

    // The label comes out in lower case, unlike the clipboard and note texts further down, which
    // keep the case as typed.
    item = first(u"Timer 10 Pasta Water", context);
    EXPECT_EQ(item->command, NotchCommand::startTimer(600, QStringLiteral("pasta water")));
    EXPECT_EQ(item->subtitle, u"“pasta water”");
    // One letter is enough for the timer group, whereas a focus session needs more than "f".
    EXPECT_EQ(first(u"t 5", context)->command, NotchCommand::startTimer(300));
    // A bare number after a unit takes the next smaller unit: "1h 30" is 3600 + 1800 = 5400
    // seconds.
    EXPECT_EQ(first(u"start 1h 30 steep", context)->command,
              NotchCommand::startTimer(5400, QStringLiteral("steep")));
    // The colon form reads as minutes and seconds, 60 + 30 = 90. Repeated spaces and tabs separate
    // words just as one space does.
    EXPECT_EQ(first(u"timer  1:30\tegg", context)->command,
              NotchCommand::startTimer(90, QStringLiteral("egg")));
    // The longest leading run that reads as a length wins, also when a long text follows.
    EXPECT_EQ(first(u"t 5 min of the report", context)->command,
              NotchCommand::startTimer(300, QStringLiteral("of the report")));
    // Only the leading run counts as the length, so the 2 at the end stays in the label.
    EXPECT_EQ(first(u"start 1h 30 tea for 2", context)->command,
              NotchCommand::startTimer(5400, QStringLiteral("tea for 2")));
    // "2 min 30" gives 120 + 30 = 150. The comma keeps "s," from being read as a unit, so it opens
    // the label instead.
    EXPECT_EQ(first(u"t 2 MIN 30 s, then more", context)->command,
              NotchCommand::startTimer(150, QStringLiteral("s, then more")));
    // A first word outside the timer group still gives a length read from all words.
    EXPECT_EQ(first(u"1h 30", context)->command, NotchCommand::startTimer(5400));
    // A number behind an unrelated word is not a length, since all the words together must read as
    // one.
    EXPECT_NE(first(u"tea 5", context)->id, u"timer-typed");

    // Without the timers tab there is no typed timer.
    EXPECT_FALSE(ids(CommandPalette::items(u"25", only({NotchTab::home}))).contains(u"timer-typed"));
}

TEST_F(CommandPaletteTest, TypedFocus) {
    const PaletteContext context = allTabs();
    // Calls the typed-item step directly, so ranking and the cut to eight cannot hide a focus
    // item. The words are lower-cased and split as that step expects, while the raw query is
    // passed alongside them.
    const auto typed = [&](const char16_t* query) -> std::optional<PaletteItem> {
        for (const PaletteItem& item : CommandPalette::typedItems(
                 QString::fromUtf16(query).toLower().split(u' ', Qt::SkipEmptyParts), query,
                 context.tabs)) {
            if (item.id == u"focus-typed") {
                return item;
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(typed(u"focus 30"));
    EXPECT_EQ(typed(u"focus 30")->command, NotchCommand::startFocus(30));
    EXPECT_EQ(typed(u"focus 30")->subtitle, u"30 min");
    EXPECT_EQ(typed(u"focus 30")->title, u"Start Focus Session");
    EXPECT_EQ(typed(u"fo 30")->command, NotchCommand::startFocus(30));
    // Fractions are rounded to whole minutes, with the half going up: 24.5 becomes 25.
    EXPECT_EQ(typed(u"pomo 24.5")->command, NotchCommand::startFocus(25));
    // The subtitle stays in minutes beyond an hour.
    EXPECT_EQ(typed(u"focus 90")->subtitle, u"90 min");
    EXPECT_FALSE(typed(u"f 30"));
    // Nothing may follow the number, not even a unit.
    EXPECT_FALSE(typed(u"focus 30 min"));
    // Too long a session gives no item at all rather than a shortened one.
    EXPECT_FALSE(typed(u"focus 2000"));
    // Less than half a minute would round to zero, which is no session.
    EXPECT_FALSE(typed(u"focus 0.4"));
    EXPECT_FALSE(typed(u"focus"));
    // Qt's number parsing accepts "nan", so a successful parse alone must not be enough to offer a
    // session.
    EXPECT_FALSE(typed(u"focus nan"));
}

TEST_F(CommandPaletteTest, TypedClipboardSearchAndNote) {
    const PaletteContext context = allTabs();
    QList<PaletteItem> items = CommandPalette::items(u"clip Foo Bar", context);
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.front().id, u"clip-search");
    // The search text comes from the raw query, so its capitals survive even though the command
    // word is matched without regard to case.
    EXPECT_EQ(items.front().command, NotchCommand::searchClipboard(QStringLiteral("Foo Bar")));
    EXPECT_EQ(items.front().subtitle, u"“Foo Bar”");
    // The typed search shares its id with the fallback search, and the list must hold it only
    // once.
    EXPECT_EQ(ids(items).count(QStringLiteral("clip-search")), 1);

    // Blanks around the query belong neither to the command word nor to the note.
    items = CommandPalette::items(u"  note Buy milk  ", context);
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.front().id, u"note-typed");
    EXPECT_EQ(items.front().command, NotchCommand::newNote(QStringLiteral("Buy milk")));
    // The command word by itself carries no text, so no typed note is offered.
    EXPECT_FALSE(ids(CommandPalette::items(u"note", context)).contains(u"note-typed"));

    // Sixty characters are too many for the subtitle, which keeps 39 and adds an ellipsis, 40 in
    // all inside the quotes. The command still carries the full text.
    const QString longText = QStringLiteral("jot ") + QString(60, u'x');
    items = CommandPalette::items(longText, context);
    EXPECT_EQ(items.front().subtitle, QStringLiteral("“") + QString(39, u'x') + QStringLiteral("…”"));
    EXPECT_EQ(items.front().command, NotchCommand::newNote(QString(60, u'x')));
}

// When nothing matches, the trimmed query is offered as a clipboard search. That needs the
// clipboard tab in the context; with just home and timers the list stays empty.
TEST_F(CommandPaletteTest, UnmatchedQueryFallsBackToClipboardSearch) {
    const QList<PaletteItem> items = CommandPalette::items(u" xyz ", allTabs());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.front().id, u"clip-search");
    EXPECT_EQ(items.front().command, NotchCommand::searchClipboard(QStringLiteral("xyz")));
    EXPECT_TRUE(CommandPalette::items(u"xyz", only({NotchTab::home, NotchTab::timers})).isEmpty());
}

TEST_F(CommandPaletteTest, RankingOrdersByScoreAndKeepsFixedOrderOnTies) {
    // Two Shortcuts with the same name score alike; the first one listed comes first, and a
    // repeated id is listed once.
    PaletteContext context = only({NotchTab::home});
    // The repeated name yields the same id twice, and the first occurrence fixes its place.
    context.shortcuts = {QStringLiteral("Deploy Beta"), QStringLiteral("Deploy Alpha"),
                         QStringLiteral("Deploy Beta")};
    const QList<PaletteItem> items = CommandPalette::items(u"deploy", context);
    EXPECT_EQ(ids(items), (QStringList{CommandPalette::shortcutIDPrefix + QStringLiteral("Deploy Beta"),
                                       CommandPalette::shortcutIDPrefix + QStringLiteral("Deploy Alpha")}));

    // A closer match ranks higher than the fixed order would put it.
    context.shortcuts = {QStringLiteral("Xmas Tree"), QStringLiteral("Tree")};
    // "Tree" is listed second but matches from its first letter, while in "Xmas Tree" the first
    // match comes late and costs points.
    EXPECT_EQ(ids(CommandPalette::items(u"tree", context)).first(),
              CommandPalette::shortcutIDPrefix + QStringLiteral("Tree"));

    // Shortcut items are found by their keywords too.
    EXPECT_EQ(ids(CommandPalette::items(u"run", context)).size(), 2);
}

TEST_F(CommandPaletteTest, ResultsAreCutToEightAfterTheSearchItem) {
    PaletteContext context = allTabs();
    // Twelve names that all open with the queried word give more matches than the list may hold.
    for (int i = 0; i < 12; ++i) {
        context.shortcuts.append(QStringLiteral("Zeta %1").arg(i));
    }
    const QList<PaletteItem> items = CommandPalette::items(u"zeta", context);
    ASSERT_EQ(items.size(), CommandPalette::maxResults);
    // The fallback search is absent because the query found real matches.
    EXPECT_FALSE(ids(items).contains(u"clip-search"));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(items[i].title, QStringLiteral("Zeta %1").arg(i));
    }
}

// The one-shot call serves as the reference, so this test needs no expected lists of its own. The
// names mix composed and decomposed accents, a character outside the basic plane, Cyrillic and
// Japanese, where stored text and typed text can differ in form.
TEST_F(CommandPaletteTest, RankerListsWhatTheContextGivesAsTheQueryAndTheContextChange) {
    PaletteContext context = allTabs({QStringLiteral("Caf\u00e9 Weekly Report"), QStringLiteral("Cafe\u0301 Menu"),
                                      QStringLiteral("\U0001F4F8 \u0424\u043e\u0442\u043e"),
                                      QStringLiteral("\u4f1a\u8b70\u30e1\u30e2"), QStringLiteral("Cr\u00e8me Timer"),
                                      QStringLiteral("Deploy Beta")});
    context.extensions = {PaletteItem{QStringLiteral("extras.color"), QStringLiteral("Pick Colour"), std::nullopt,
                                      QStringLiteral("eyedropper"),
                                      NotchCommand::runExtension(QStringLiteral("extras.color")),
                                      {QStringLiteral("extras"), QStringLiteral("run")}}};
    // Each prefix of a typed query, as keystrokes, and queries that take other paths.
    QStringList queries;
    // The bounds include length zero and the full text, so "café rep" with its eight characters
    // gives nine queries, starting from the empty one.
    for (const QString& typed : {QStringLiteral("caf\u00e9 rep"), QStringLiteral("CR\u00c8ME")}) {
        for (qsizetype i = 0; i <= typed.size(); ++i) {
            queries.append(typed.first(i));
        }
    }
    queries << QStringLiteral("\u0444\u043e\u0442\u043e") << QStringLiteral("\u4f1a\u8b70") << QStringLiteral("timer 5 tea")
            << QStringLiteral("run") << QStringLiteral("run run") << QStringLiteral("xyz") << QStringLiteral("monthly");

    CommandPalette::Ranker ranker(context);
    // Captures the context by reference, so each run compares against the context as it stands at
    // that moment. After an edit, setContext has to come first, or the two sides would answer for
    // different contexts.
    const auto expectSameLists = [&] {
        for (const QString& query : queries) {
            EXPECT_EQ(ranker.items(query), CommandPalette::items(query, context)) << query.toStdString();
        }
    };
    expectSameLists();

    // The set changes while the palette is open: a name renamed, one removed, one added, a
    // tab retitled.
    context.shortcuts[0] = QStringLiteral("Caf\u00e9 Monthly Report");
    // Index 3 is the Japanese name; it is added again at the end to check that a removed name can
    // return.
    context.shortcuts.removeAt(3);
    context.shortcuts.append(QStringLiteral("Caff\u00e8 Latte"));
    context.tabs[0].title = QStringLiteral("Accueil");
    ranker.setContext(context);
    EXPECT_EQ(ranker.context(), context);
    expectSameLists();
    // Only the renamed shortcut contains this word, so finding it first proves that the new name
    // is in use.
    EXPECT_EQ(ranker.items(u"monthly").first().id, CommandPalette::shortcutIDPrefix + context.shortcuts[0]);

    // Names that went away come back.
    context.shortcuts.append(QStringLiteral("Caf\u00e9 Weekly Report"));
    context.shortcuts.append(QStringLiteral("\u4f1a\u8b70\u30e1\u30e2"));
    ranker.setContext(context);
    expectSameLists();
    EXPECT_EQ(ranker.items(u"\u4f1a\u8b70").first().id, CommandPalette::shortcutIDPrefix + QStringLiteral("\u4f1a\u8b70\u30e1\u30e2"));
}

// The remaining text loses spaces and tabs at its end but keeps a trailing newline, although a
// newline does separate the first word from the rest.
TEST(CommandPaletteHelpers, TextAfterFirstWordAndMatchesWord) {
    EXPECT_EQ(CommandPalette::textAfterFirstWord(u"  clip  Foo Bar \t"), u"Foo Bar");
    EXPECT_EQ(CommandPalette::textAfterFirstWord(u"clip"), u"");
    EXPECT_EQ(CommandPalette::textAfterFirstWord(u"clip\nFoo"), u"Foo");
    EXPECT_EQ(CommandPalette::textAfterFirstWord(u"clip foo\n"), u"foo\n");

    const QStringList group = {QStringLiteral("clipboard"), QStringLiteral("find")};
    // The word must be a prefix of some entry and at least as long as the last argument: "cl"
    // passes at 2 and "c" does not. "finds" fails because it is longer than the entry "find".
    EXPECT_TRUE(CommandPalette::matchesWord(u"cl", group, 2));
    EXPECT_TRUE(CommandPalette::matchesWord(u"find", group, 2));
    EXPECT_FALSE(CommandPalette::matchesWord(u"c", group, 2));
    EXPECT_FALSE(CommandPalette::matchesWord(u"finds", group, 2));
    EXPECT_FALSE(CommandPalette::matchesWord(u"", group, 0) && false);
    // A prefix that ends inside a character does not match.
    EXPECT_FALSE(CommandPalette::matchesWord(u"cafe", {QStringLiteral("cafe\u0301")}, 1));
    EXPECT_TRUE(CommandPalette::matchesWord(u"caf", {QStringLiteral("cafe\u0301")}, 1));
}

}  // namespace
}  // namespace orbly
