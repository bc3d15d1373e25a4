/*
 * Checks the rules that turn clipboard items into what the view shows: texts, symbols, menus,
 * previews and opacities. The rules are called as plain functions with values built here, so no
 * service, window or clipboard is needed. Small builders make the items, and most tests walk a
 * table with one input and its expected results per row. Settings such as the paste permission,
 * the locale and the current time are passed in as arguments, which keeps the results the same on
 * each machine.
 */
#include "app/clipboard/clipboard_view_rules.h"

#include "kit/foundation/qstring_text.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace orbly {
namespace {

namespace R = ClipboardViewRules;

// Each item gets its own random id, which is how the tests tell two otherwise equal items apart.
ClipboardItem itemOf(ClipboardContent content, bool pinned = false) {
    ClipboardItem item;
    item.id = Uuid::random();
    item.content = std::move(content);
    item.isPinned = pinned;
    return item;
}

// The recognition is handed in, not worked out from the text, so a test has to pass a pair that
// fits.
ClipboardItem textItem(const QString& text, std::optional<ClipboardSmart> smart = std::nullopt, bool pinned = false) {
    ClipboardItem item = itemOf(ClipboardContent::text(text), pinned);
    item.smart = std::move(smart);
    return item;
}

// The masked form is fixed here and keeps the first and last four characters of the text. Whether
// the secret is kept is the only thing that varies.
ClipboardItem secretItem(bool kept) {
    ClipboardItem item = textItem(QStringLiteral("ghp_secret"));
    item.secret = ClipboardSecret{ClipboardSecret::Kind::github, QStringLiteral("ghp_••••cret"), kept};
    return item;
}

ClipboardSmart colour(const char* text) {
    // The parsed colour is dereferenced unchecked, so callers must pass a text that parses.
    return ClipboardSmart{ClipboardSmart::Color{*ClipboardColor::parse(QString::fromLatin1(text))}};
}
// The command is the same whatever the item's text says; hadPrompt tells whether a leading prompt
// was cut off, which is what makes an action available.
ClipboardSmart command(bool hadPrompt = false) {
    return ClipboardSmart{ClipboardSmart::Command{QStringLiteral("ls -la"), hadPrompt}};
}

// Flattens a menu for comparison. An entry without an id is a divider and becomes a dash.
QStringList ids(const QList<R::MenuEntry>& entries) {
    QStringList list;
    for (const R::MenuEntry& entry : entries) {
        list.append(entry.id.isEmpty() ? QStringLiteral("-") : entry.id);
    }
    return list;
}
QStringList titles(const QList<R::MenuEntry>& entries) {
    QStringList list;
    for (const R::MenuEntry& entry : entries) {
        // Dividers are told by the empty id here too, so a real entry that lost its title would
        // show as an empty string and not pass for a divider.
        list.append(entry.id.isEmpty() ? QStringLiteral("-") : entry.title);
    }
    return list;
}

TEST(ClipboardViewRules, EmptyStates) {
    const QList<ClipboardItem> some{textItem(QStringLiteral("a"))};
    const struct {
        bool enabled;
        QList<ClipboardItem> history;
        // What is left of the history after the search. With items in the history and none here,
        // the search is the reason for the empty view.
        QList<ClipboardItem> shown;
        R::EmptyState state;
        const char* title;
    } cases[] = {
        // History off wins over everything, the filter included.
        {false, some, {}, R::EmptyState::historyOff, "Clipboard history is off"},
        {false, {}, {}, R::EmptyState::historyOff, "Clipboard history is off"},
        // Empty history whatever the query.
        {true, {}, {}, R::EmptyState::emptyHistory, "Copy something \u2014 it will show up here"},
        {true, some, {}, R::EmptyState::noMatch, "No matches"},
        {true, some, some, R::EmptyState::none, ""},
    };
    for (const auto& c : cases) {
        const R::EmptyState state = R::emptyState(c.enabled, c.history, c.shown);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(R::emptyTitle(state), QString::fromUtf8(c.title));
    }
    EXPECT_EQ(R::emptySymbol(R::EmptyState::historyOff), QStringLiteral("list.clipboard"));
    EXPECT_EQ(R::emptySymbol(R::EmptyState::emptyHistory), QStringLiteral("doc.on.clipboard"));
    EXPECT_EQ(R::emptySymbol(R::EmptyState::noMatch), QStringLiteral("magnifyingglass"));
}

// The text is not trimmed first: a single space already filters, so the user needs the button to
// remove it.
TEST(ClipboardViewRules, ClearSearchShowsForAnyCharacter) {
    EXPECT_FALSE(R::showsClearSearch(QString()));
    EXPECT_TRUE(R::showsClearSearch(QStringLiteral(" ")));
    EXPECT_TRUE(R::showsClearSearch(QStringLiteral("a")));
}

// An unkept secret is passed over so that Return in the search field does not copy it. Once kept,
// it is picked like any other item, and if nothing else is shown there is no pick.
TEST(ClipboardViewRules, FirstPickSkipsUnkeptSecrets) {
    const ClipboardItem unkept = secretItem(false);
    const ClipboardItem kept = secretItem(true);
    const ClipboardItem plain = textItem(QStringLiteral("plain"));
    const struct {
        QList<ClipboardItem> shown;
        std::optional<Uuid> picked;
    } cases[] = {
        {{unkept, plain}, plain.id},
        {{kept, plain}, kept.id},
        {{unkept, unkept}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<ClipboardItem> picked = R::firstPick(c.shown);
        // Compared by id, which shows that it is the very item from the list and not one with the
        // same text.
        EXPECT_EQ(picked ? std::optional<Uuid>(picked->id) : std::nullopt, c.picked);
    }
}

// Without the permission the texts must not promise a paste, so they speak of copying only.
TEST(ClipboardViewRules, HelpTextsFollowThePastePermission) {
    EXPECT_EQ(R::searchHelp(true), QStringLiteral("Return pastes the first match"));
    EXPECT_EQ(R::searchHelp(false), QStringLiteral("Return copies the first match"));
    EXPECT_EQ(R::pickHelp(true), QStringLiteral("Click to copy, Alt-click to paste"));
    EXPECT_EQ(R::pickHelp(false), QStringLiteral("Click to copy"));
    // An unkept secret's help is its kind; a kept one's the pick help.
    EXPECT_EQ(R::secretHelp(*secretItem(false).secret, true), QStringLiteral("GitHub token"));
    // The permission matters only for the kept secret, which can be copied and pasted like a
    // normal item.
    EXPECT_EQ(R::secretHelp(*secretItem(true).secret, true), QStringLiteral("Click to copy, Alt-click to paste"));
    EXPECT_EQ(R::secretHelp(*secretItem(true).secret, false), QStringLiteral("Click to copy"));
}

TEST(ClipboardViewRules, PreviewKindStyleAndFooterSymbol) {
    const ClipboardSmart json{ClipboardSmart::Json{}};
    const ClipboardSmart path{ClipboardSmart::Path{QStringLiteral("/etc/hosts")}};
    const ClipboardSmart email{ClipboardSmart::Email{QStringLiteral("a@b.org")}};
    const ClipboardSmart phone{ClipboardSmart::Phone{QStringLiteral("+49 30 1234")}};
    // Commands, JSON and paths get this style. The other rows expect prose, including the colour
    // and the items that are not text.
    const R::TextStyle mono{QStringLiteral("monoSmall"), 10.0 / 11.0, 5};
    const R::TextStyle prose{QStringLiteral("footnote"), 1, 4};
    const struct {
        ClipboardItem item;
        R::PreviewKind kind;
        R::TextStyle style;
        const char* symbol;
    } cases[] = {
        {textItem(QStringLiteral("#ff0000"), colour("#ff0000")), R::PreviewKind::swatch, prose, "paintpalette"},
        {textItem(QStringLiteral("$ ls -la"), command(true)), R::PreviewKind::text, mono, "terminal"},
        {textItem(QStringLiteral("{}"), json), R::PreviewKind::text, mono, "curlybraces"},
        {textItem(QStringLiteral("/etc/hosts"), path), R::PreviewKind::text, mono, "folder"},
        {textItem(QStringLiteral("a@b.org"), email), R::PreviewKind::text, prose, "envelope"},
        {textItem(QStringLiteral("+49 30 1234"), phone), R::PreviewKind::text, prose, "phone"},
        {textItem(QStringLiteral("Some prose.")), R::PreviewKind::text, prose, "text.alignleft"},
        {itemOf(ClipboardContent::url(QStringLiteral("https://example.org"))), R::PreviewKind::link, prose, "link"},
        {itemOf(ClipboardContent::image({640, 480, 1000, 1})), R::PreviewKind::image, prose, "photo"},
        {itemOf(ClipboardContent::files({QStringLiteral("/tmp/a.txt")})), R::PreviewKind::files, prose, "doc"},
    };
    for (const auto& c : cases) {
        // Names the failing row by its text.
        SCOPED_TRACE(c.item.content.plainText().toStdString());
        EXPECT_EQ(R::previewKind(c.item), c.kind);
        EXPECT_EQ(R::textStyle(c.item), c.style);
        EXPECT_EQ(R::footerSymbol(c.item), QString::fromLatin1(c.symbol));
    }
}

TEST(ClipboardViewRules, PreviewTextIsCutAfterTrimming) {
    const QString body = QString(10'000, u'x');
    // Five blank characters stand in front of the body. Cutting to 400 before trimming would leave
    // only 395 letters, so the result shows that trimming comes first.
    const QString cut = R::previewText(QStringLiteral("\n\n  \n") + body + QStringLiteral("\n"));
    EXPECT_EQ(cut, QString(400, u'x'));
    // Characters, not code units: a family emoji is one.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QString emoji;
    // One family takes eight UTF-16 units: three emoji of two units each and two joiners. 401 of
    // them make 3208 units, and the cut must keep 400 whole ones, where counting units would stop
    // after 50.
    for (int i = 0; i < 401; ++i) {
        emoji += family;
    }
    EXPECT_EQ(text::graphemeCount(R::previewText(emoji)), 400);
    // A text below the limit is still trimmed.
    EXPECT_EQ(R::previewText(QStringLiteral("  short \n")), QStringLiteral("short"));
}

TEST(ClipboardViewRules, LinkLabelIsTheHostOrLink) {
    // A link without a host gets the general word: a mail address has none, and the third row is
    // no valid URL. For the IPv6 row the brackets and the port are dropped.
    const struct {
        const char* link;
        const char* label;
    } cases[] = {
        {"https://example.org/docs/a/very/long/path/page.html?q=1", "example.org"},
        {"mailto:someone@example.org", "Link"},
        {"not a url at all %%", "Link"},
        {"http://[::1]:8080/x", "::1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(R::linkLabel(QString::fromLatin1(c.link)), QString::fromLatin1(c.label)) << c.link;
    }
}

TEST(ClipboardViewRules, LongLinksAreCutInTheMiddle) {
    QFont font;
    // A size in pixels keeps the width of the text independent of the screen's resolution.
    font.setPixelSize(11);
    // 20 + 500 + 9 gives 529 characters, far more than the given space can hold.
    const QString link = QStringLiteral("https://example.org/") + QString(500, u'a') + QStringLiteral("/end.html");
    const QString cut = R::middleElided(link, font, 120, 3);
    // Only the two ends and the ellipsis are checked, since the exact place of the cut depends on
    // the installed font.
    EXPECT_TRUE(cut.startsWith(QStringLiteral("https://exa"))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral("end.html"))) << cut.toStdString();
    EXPECT_TRUE(cut.contains(u'\u2026'));
    EXPECT_LT(cut.size(), 120);
    const QString shortLink = QStringLiteral("https://e.org");
    // A link that fits comes back unchanged, without an ellipsis.
    EXPECT_EQ(R::middleElided(shortLink, font, 120, 3), shortLink);
}

// With several files the first path decides both the folder line and the icon. A file directly
// under the root shows a single slash, and an unknown extension falls back to a general icon.
TEST(ClipboardViewRules, FilesShowTheirFolderAndAnIconByExtension) {
    const struct {
        QStringList paths;
        const char* folder;
        const char* icon;
    } cases[] = {
        // No extension: a folder, whether or not it exists.
        {{QStringLiteral("/home/zoë/Projects/orbly")}, "/home/zoë/Projects", "folder"},
        {{QStringLiteral("/nowhere/report.pdf"), QStringLiteral("/tmp/b")}, "/nowhere", "x-office-document"},
        {{QStringLiteral("/tmp/notes.txt")}, "/tmp", "text-x-generic"},
        {{QStringLiteral("/file.unknownext")}, "/", "application-x-generic"},
        {{}, "", "folder"},
    };
    for (const auto& c : cases) {
        const ClipboardContent content = ClipboardContent::files(c.paths);
        EXPECT_EQ(R::folderLine(content), QString::fromUtf8(c.folder));
        // An empty list passes an empty path, which has no extension and so gets the folder icon.
        EXPECT_EQ(R::fileIconName(c.paths.isEmpty() ? QString() : c.paths.front()), QString::fromLatin1(c.icon))
            << c.folder;
    }
}

// Symbol and label name what a click will do, not the present state: a pinned item offers to
// unpin.
TEST(ClipboardViewRules, PinAndImageTexts) {
    EXPECT_EQ(R::pinSymbol(false), QStringLiteral("pin.fill"));
    EXPECT_EQ(R::pinLabel(false), QStringLiteral("Pin"));
    EXPECT_EQ(R::pinSymbol(true), QStringLiteral("pin.slash.fill"));
    EXPECT_EQ(R::pinLabel(true), QStringLiteral("Unpin"));
    // Only width and height reach the text; the other two numbers do not show.
    EXPECT_EQ(R::imageHelp({1920, 1080, 1, 1}), QStringLiteral("1920 \u00D7 1080"));
}

TEST(ClipboardViewRules, RelativeTimeAgainstAnInjectedNow) {
    const QDateTime now(QDate(2026, 12, 16), QTime(22, 0), QTimeZone::utc());
    // The copy is five minutes old, made at 21:55. Moving the clock on by three hours makes it 3 h
    // 5 min, which is shown as whole hours.
    const double copiedAt = now.toSecsSinceEpoch() - 5 * 60;
    EXPECT_EQ(R::relativeTime(copiedAt, now, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("5 min. ago"));
    EXPECT_EQ(R::relativeTime(copiedAt, now.addSecs(3 * 3600), QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("3 hr. ago"));
}

// The menu and the list of actions are two views of one item. The actions carry no dividers and
// leave out Copy, Open Link and Show in File Manager, and they put Pin and Delete first.
TEST(ClipboardViewRules, CardMenusAndActions) {
    const ClipboardItem hex = textItem(QStringLiteral("#ff0000"), colour("#ff0000"));
    const ClipboardItem link = itemOf(ClipboardContent::url(QStringLiteral("https://example.org")));
    // The one pinned item in the table, so its rows expect Unpin.
    const ClipboardItem files = itemOf(ClipboardContent::files({QStringLiteral("/tmp/a.txt")}), true);
    const ClipboardItem image = itemOf(ClipboardContent::image({2, 2, 1, 1}));
    const ClipboardItem plainCommand = textItem(QStringLiteral("ls -la"), command(false));
    const struct {
        ClipboardItem item;
        // Adds Paste to both lists; without it the remaining entries keep their order.
        bool canPaste;
        QStringList menu;
        QStringList actions;
    } cases[] = {
        {hex,
         true,
         {"Copy", "Paste", "-", "Copy as RGB", "Copy as HSL", "-", "Pin", "-", "Delete"},
         {"Pin", "Delete", "Paste", "Copy as RGB", "Copy as HSL"}},
        {hex, false, {"Copy", "-", "Copy as RGB", "Copy as HSL", "-", "Pin", "-", "Delete"}, {"Pin", "Delete", "Copy as RGB", "Copy as HSL"}},
        {link, false, {"Copy", "Open Link", "Pin", "-", "Delete"}, {"Pin", "Delete"}},
        {files, true, {"Copy", "Paste", "Show in File Manager", "Unpin", "-", "Delete"}, {"Unpin", "Delete", "Paste"}},
        {image, false, {"Copy", "Pin", "-", "Delete"}, {"Pin", "Delete"}},
        // A recognition without actions adds no dividers.
        {plainCommand, false, {"Copy", "Pin", "-", "Delete"}, {"Pin", "Delete"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.content.plainText().toStdString());
        EXPECT_EQ(titles(R::cardMenu(c.item, c.canPaste)), c.menu);
        EXPECT_EQ(titles(R::cardActions(c.item, c.canPaste)), c.actions);
    }
    // The ids are checked apart from the titles, because they tell which entry was chosen. Those
    // of a recognised text carry the prefix smart: before the action's name.
    EXPECT_EQ(ids(R::cardMenu(hex, false)),
              QStringList({"copy", "-", "smart:copyRGB", "smart:copyHSL", "-", "pin", "-", "delete"}));
}

// The chip on the card offers the first of the recognised actions: for a colour that is RGB, ahead
// of HSL. A command that had no prompt has nothing to strip, so it gets no chip, just like prose.
TEST(ClipboardViewRules, ChipIsTheFirstSmartAction) {
    EXPECT_EQ(R::chipAction(textItem(QStringLiteral("#ff0000"), colour("#ff0000"))), ClipboardSmartAction::copyRGB);
    EXPECT_EQ(R::chipAction(textItem(QStringLiteral("$ ls"), command(true))), ClipboardSmartAction::copyWithoutPrompt);
    EXPECT_EQ(shortTitle(ClipboardSmartAction::copyWithoutPrompt), QStringLiteral("Without $"));
    EXPECT_EQ(R::chipAction(textItem(QStringLiteral("ls"), command(false))), std::nullopt);
    EXPECT_EQ(R::chipAction(textItem(QStringLiteral("prose"))), std::nullopt);
}

// An unkept secret offers neither Copy nor Paste, even where pasting is allowed; it has to be kept
// first. The list of actions does not depend on the permission, so both kept rows expect the same
// one.
TEST(ClipboardViewRules, SecretMenusAndActions) {
    const struct {
        bool kept;
        bool canPaste;
        QStringList menu;
        QStringList actions;
    } cases[] = {
        {false, true, {"Keep for 60 s", "Clear Clipboard", "-", "Delete"}, {"Clear Clipboard", "Keep for 60 seconds"}},
        {true, true, {"Copy", "Paste", "Clear Clipboard", "-", "Delete"}, {"Clear Clipboard", "Copy"}},
        {true, false, {"Copy", "Clear Clipboard", "-", "Delete"}, {"Clear Clipboard", "Copy"}},
    };
    for (const auto& c : cases) {
        const ClipboardSecret secret = *secretItem(c.kept).secret;
        EXPECT_EQ(titles(R::secretMenu(secret, c.canPaste)), c.menu);
        EXPECT_EQ(titles(R::secretActions(secret)), c.actions);
    }
    // The label that is read aloud holds the masked form, so the secret itself is not spoken.
    EXPECT_EQ(R::secretAccessibleLabel(*secretItem(false).secret), QStringLiteral("Possible secret, GitHub token, ghp_••••cret"));
    // Only a kept secret brightens under the pointer.
    EXPECT_EQ(R::secretFill(true, false), 0.15);
    EXPECT_EQ(R::secretFill(true, true), 0.22);
    // Under the pointer, but not kept: the fill stays at the resting value of 0.15.
    EXPECT_EQ(R::secretFill(false, true), 0.15);
}

// Increased contrast makes the secondary text and the symbol of the empty view more opaque, the
// symbol staying fainter than the text in both settings.
TEST(ClipboardViewRules, SecondaryOpacitiesFollowIncreaseContrast) {
    EXPECT_EQ(R::secondaryOpacity(true), 0.8);
    EXPECT_EQ(R::secondaryOpacity(false), 0.56);
    EXPECT_EQ(R::emptySymbolOpacity(true), 0.6);
    EXPECT_EQ(R::emptySymbolOpacity(false), 0.32);
}

}  // namespace
}  // namespace orbly
