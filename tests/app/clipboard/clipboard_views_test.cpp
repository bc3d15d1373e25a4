/*
 * Drives the clipboard view models over an AppClipboardService whose clipboard, keys and settings
 * are fakes, and checks what they show and what they write. A test copies text through the
 * fixture, the service records it as history, and the models read it once setServiceObject has
 * handed them the service. Clicks, menu entries and searches then go back through the service, so
 * results are read from the fake clipboard, the paste and collapse counts or the stored settings.
 * Trust to paste is held as a flag that changes only on a refresh, so a test that flips it in the
 * fake refreshes before it expects paste behaviour.
 */
#include "app/clipboard/clipboard_image_item.h"
#include "app/clipboard/clipboard_view_models.h"
#include "app/shell/notch_look.h"
#include "corvana/ui/corvana_qml_api.h"
#include "tests/app/clipboard/clipboard_fixture.h"
#include "tests/support/qml_test_helper.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QSignalSpy>
#include <QAccessibleActionInterface>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using test::ClipboardFixture;
using test::kToken;

// The string form of an id is what the models take in setItemId and give back under "id" in the
// shown rows, so comparisons go through it.
QString idOf(const ClipboardItem& item) {
    return QString::fromStdString(item.id.toString());
}

// Maps each shown row back to its history item by id and keeps the tab's order, not the history's.
// A row whose id is no longer in the history adds nothing, so such a row shows up as a list that
// is too short.
QStringList shownTexts(const ClipboardTabModel& tab, const AppClipboardService& service) {
    QStringList list;
    for (const QVariant& entry : tab.shown()) {
        const QString id = entry.toMap().value(QStringLiteral("id")).toString();
        for (const ClipboardItem& item : service.history().items()) {
            if (idOf(item) == id) {
                list.append(item.content.plainText());
            }
        }
    }
    return list;
}

// The view models over the service on fakes: the clipboard, the keys, settings in memory.
class ClipboardViewModels : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare exact English wording such as "5 min. ago", so the locale is set here
        // instead of being taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        f.start();
        tab.setServiceObject(f.service.get());
    }
    // The reference points into the service's own list. Callers take the id from it at once, or
    // copy the item when they need it after the history has changed.
    const ClipboardItem& itemWithText(const QString& text) {
        for (const ClipboardItem& item : f.service->history().items()) {
            if (item.content.plainText() == text) {
                return item;
            }
        }
        ADD_FAILURE() << "no item " << text.toStdString();
        // A missing text is recorded as a failure, yet the function still has to return a
        // reference, so it falls back to the first item. That needs a history with at least one
        // item in it.
        return f.service->history().items().front();
    }

    ClipboardFixture f;
    // Declared after the fixture, so it is destroyed first, while the fixture that owns the
    // service still exists.
    ClipboardTabModel tab;
};

TEST(ClipboardShownList, MovesInsertsAndRemovesRowsWithoutAReset) {
    using Row = ClipboardShownList::Row;
    // Row d also sets the second field, so comparing whole rows covers more than the ids.
    const Row a{QStringLiteral("a")}, b{QStringLiteral("b")}, c{QStringLiteral("c")}, d{QStringLiteral("d"), true};
    // Each case is a start and a target list. From {a, b} to {c, a}, for example, row b has to go
    // and c has to come in ahead of a, within a single update.
    const struct {
        QList<Row> from;
        QList<Row> to;
    } cases[] = {
        {{}, {a, b}},
        {{a, b, c}, {c, a, b}},
        {{a, b, c}, {b}},
        {{a, b}, {c, a}},
        {{a, b, c, d}, {d, c, b, a}},
        {{a, b}, {}},
    };
    // Inside this loop c is the case and hides the row c declared above.
    for (const auto& c : cases) {
        ClipboardShownList list;
        list.update(c.from);
        // The tester is attached once the starting rows are in, so it watches just the second
        // update. In Fatal mode a signal that does not fit the model's real rows aborts the run at
        // once.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
        list.update(c.to);
        EXPECT_EQ(list.rows(), c.to);
        // A reset would end with the same correct rows, so only this count tells it apart from
        // moves, inserts and removals. After a reset a view drops its delegates and its scroll
        // position.
        EXPECT_EQ(resets.count(), 0);
        // An assertion and not an expectation, because the loop below indexes c.to by the list's
        // row count.
        ASSERT_EQ(list.rowCount(), c.to.size());
        for (int i = 0; i < list.rowCount(); ++i) {
            EXPECT_EQ(list.data(list.index(i), Qt::UserRole).toString(), c.to.at(i).id);
        }
    }
}

TEST_F(ClipboardViewModels, HistoryOffShowsOnlyItsStateAndTurnOnWritesOneKey) {
    f.copyText(QStringLiteral("alpha"));
    // This query matches nothing, so the checks below also show that the switched-off state wins
    // over "no match".
    tab.setQuery(QStringLiteral("zzz"));
    f.service->applyPreferences(false, false, ClipboardRetention::day, true);
    EXPECT_FALSE(tab.historyEnabled());
    EXPECT_EQ(tab.emptyState(), QStringLiteral("historyOff"));
    EXPECT_EQ(tab.emptyTitle(), QStringLiteral("Clipboard history is off"));

    // The settings start from an explicit false, so turnOn has a value to change, and the snapshot
    // taken next already holds the key.
    f.settings.setValue(OrblyDefaults::clipboardHistoryEnabled, false);
    const QVariantMap before = f.settings.storedValues();
    tab.turnOn();
    QVariantMap expected = before;
    expected[OrblyDefaults::clipboardHistoryEnabled] = true;
    // Comparing the whole map, and not just the one key, catches a write to any other setting.
    EXPECT_EQ(f.settings.storedValues(), expected);
    // The view changes only once the shell applies the switch.
    EXPECT_EQ(tab.emptyState(), QStringLiteral("historyOff"));
}

TEST_F(ClipboardViewModels, EmptyHistoryWhateverTheQueryAndNoMatchKeepsTheScope) {
    tab.setQuery(QStringLiteral("nothing"));
    // With no items at all the state is "emptyHistory", although a query is set that would
    // otherwise give "noMatch".
    EXPECT_EQ(tab.emptyState(), QStringLiteral("emptyHistory"));
    EXPECT_FALSE(tab.clearEnabled());

    f.copyText(QStringLiteral("alpha"));
    // "alpha" passes the text scope, so the query still set from above is what hides it. That is
    // why clearing the search alone brings it back.
    tab.setScope(QStringLiteral("text"));
    EXPECT_EQ(tab.emptyState(), QStringLiteral("noMatch"));
    EXPECT_EQ(tab.emptyTitle(), QStringLiteral("No matches"));
    EXPECT_TRUE(tab.showsClearSearch());
    tab.clearSearch();
    EXPECT_EQ(tab.query(), QString());
    EXPECT_EQ(tab.scope(), QStringLiteral("text"));
    // An empty state name means there are rows to show.
    EXPECT_EQ(tab.emptyState(), QString());
    EXPECT_FALSE(tab.showsClearSearch());
    tab.setQuery(QStringLiteral(" "));
    // A single space already counts as a query here: it is not trimmed away, and the getter below
    // returns it unchanged.
    EXPECT_TRUE(tab.showsClearSearch());
    // Clicking the selected chip again changes nothing.
    tab.setScope(QStringLiteral("text"));
    EXPECT_EQ(tab.scope(), QStringLiteral("text"));
    EXPECT_EQ(tab.query(), QStringLiteral(" "));
}

TEST_F(ClipboardViewModels, PinnedFirstAndClearRemovesHiddenUnpinnedItems) {
    // The history runs newest first, so copying C, B, A gives A, B, C. Pinning A and C then shows
    // A, C, B: pinned items first, with the newest first inside each group.
    f.copyText(QStringLiteral("C"));
    f.copyText(QStringLiteral("B"));
    f.copyText(QStringLiteral("A"));
    f.service->togglePin(itemWithText(QStringLiteral("A")).id);
    f.service->togglePin(itemWithText(QStringLiteral("C")).id);
    EXPECT_EQ(shownTexts(tab, *f.service), QStringList({"A", "C", "B"}));
    EXPECT_TRUE(tab.clearEnabled());

    // B is hidden by the query, Clear still removes it.
    tab.setQuery(QStringLiteral("A"));
    EXPECT_EQ(shownTexts(tab, *f.service), QStringList({"A"}));
    tab.clear();
    // Clear goes by the history and not by the rows on screen: B was filtered out and is gone,
    // while C was filtered out too and stays because it is pinned.
    EXPECT_EQ(f.texts(), QStringList({"A", "C"}));
    // Only pinned items are left, so there is nothing more for Clear to remove.
    EXPECT_FALSE(tab.clearEnabled());
}

TEST_F(ClipboardViewModels, ReturnPicksTheFirstMatchThatIsNoUnkeptSecret) {
    int collapses = 0;
    f.service->onRequestCollapse = [&] { ++collapses; };
    f.copyText(QStringLiteral("alpha"));
    f.copyText(QStringLiteral("beta"));
    f.copyText(kToken);
    // The token is the newest item and has to be recognised as a secret. Otherwise picking "beta"
    // below would not show that a secret was skipped.
    ASSERT_TRUE(f.service->history().items().front().secret);

    // Without trust: copies "beta" back, no collapse, and the help says so.
    EXPECT_EQ(tab.searchHelp(), QStringLiteral("Return copies the first match"));
    tab.submitSearch();
    EXPECT_EQ(f.clipboard.contents().string, QStringLiteral("beta"));
    EXPECT_EQ(collapses, 0);
    EXPECT_EQ(f.beeps, 0);

    // Typed "alp": "alpha", not the newest.
    tab.setQuery(QStringLiteral("alp"));
    tab.submitSearch();
    EXPECT_EQ(f.clipboard.contents().string, QStringLiteral("alpha"));
    // Copying an item back does not add a second entry for the same text, so the three items stay
    // three.
    EXPECT_EQ(f.service->history().items().size(), 3);

    // Only the unkept secret matches: the bell, nothing copied.
    tab.setQuery(QStringLiteral("ghp"));
    // The secret is listed for this query, so the bell below comes from the refusal to pick it and
    // not from an empty list.
    ASSERT_EQ(tab.shown().size(), 1);
    tab.submitSearch();
    EXPECT_EQ(f.beeps, 1);
    // This is still the text of the previous pick, which shows that the refused one left the
    // clipboard alone.
    EXPECT_EQ(f.clipboard.contents().string, QStringLiteral("alpha"));

    // With trust: the pick pastes.
    f.keys.trusted = true;
    // Changing the fake alone is not enough; the refresh takes the new trust over before the help
    // and the pick are checked.
    tab.refreshCanPaste();
    EXPECT_EQ(tab.searchHelp(), QStringLiteral("Return pastes the first match"));
    tab.setQuery(QStringLiteral("beta"));
    tab.submitSearch();
    EXPECT_EQ(collapses, 1);
    EXPECT_EQ(f.clipboard.contents().string, QStringLiteral("beta"));
}

// Models that were handed no service, or whose service went, show nothing and change nothing.
TEST_F(ClipboardViewModels, WithoutAServiceTheModelsShowNothingAndDoNothing) {
    f.copyText(QStringLiteral("alpha"));
    f.copyText(kToken);
    // Both ids are taken while the service is alive, since the models below are given them before
    // they have a service and keep them after it has gone.
    const QString plain = idOf(itemWithText(QStringLiteral("alpha")));
    const QString secret = idOf(f.service->history().items().front());
    ASSERT_TRUE(f.service->history().items().front().secret);
    // Counted after the copies above, so a difference at the end can only come from the models.
    const int writes = f.clipboard.writes;

    // Runs twice, once on models that never had a service and once after theirs was destroyed.
    // Each call has to return without a crash and without an effect, including the ones that would
    // paste, delete or write a setting.
    const auto exercise = [&](ClipboardTabModel& list, ClipboardCardModel& card, ClipboardSecretCardModel& masked,
                              ClipboardSettingsRowsModel& rows) {
        EXPECT_TRUE(list.shown().isEmpty());
        EXPECT_FALSE(list.historyEnabled());
        EXPECT_FALSE(list.clearEnabled());
        EXPECT_FALSE(card.exists());
        EXPECT_TRUE(card.menu().isEmpty());
        EXPECT_FALSE(masked.exists());
        EXPECT_FALSE(rows.trusted());
        list.setQuery(QStringLiteral("al"));
        list.setScope(QStringLiteral("colors"));
        list.submitSearch();
        list.clear();
        list.turnOn();
        list.refreshCanPaste();
        card.pick(Qt::AltModifier);
        card.togglePin();
        card.performChip();
        card.copyBack();
        card.trigger(QStringLiteral("delete"));
        masked.click(Qt::NoModifier);
        masked.keep();
        masked.clearSecret();
        rows.setSize(200);
        rows.setDetectSecrets(false);
        rows.refresh();
    };

    ClipboardTabModel list;
    ClipboardCardModel card;
    ClipboardSecretCardModel masked;
    ClipboardSettingsRowsModel rows;
    card.setItemId(plain);
    masked.setItemId(secret);
    exercise(list, card, masked, rows);
    // The fixture's service was alive during the first run but unknown to these models, so its
    // items, pin, secret and query must all be as they were.
    ASSERT_EQ(f.service->history().items().size(), 2);
    EXPECT_FALSE(f.service->history().items().back().isPinned);
    EXPECT_FALSE(f.service->history().items().front().secret->kept);
    EXPECT_EQ(f.service->filter().query, QString());

    // Handed in, they show the service; once it goes they are empty again.
    card.setServiceObject(f.service.get());
    masked.setServiceObject(f.service.get());
    list.setServiceObject(f.service.get());
    rows.setServiceObject(f.service.get());
    EXPECT_TRUE(card.exists());
    EXPECT_TRUE(masked.exists());
    EXPECT_EQ(list.shown().size(), 2);
    // Destroys the service while the models still refer to it. They have to notice this
    // themselves, as nobody calls setServiceObject again.
    f.service.reset();
    EXPECT_EQ(list.serviceObject(), nullptr);
    exercise(list, card, masked, rows);

    EXPECT_EQ(f.clipboard.writes, writes);
    // With a service, setSize, setDetectSecrets and turnOn each store one of these keys, so a
    // missing value shows that the call stopped early.
    for (const QString& key : {QStringLiteral("clipboardHistorySize"), QStringLiteral("clipboardDetectSecrets"),
                               QString(OrblyDefaults::clipboardHistoryEnabled)}) {
        EXPECT_FALSE(f.settings.hasStoredValue(key)) << key.toStdString();
    }
}

TEST_F(ClipboardViewModels, CardOfAColourAndTheCopiedBadge) {
    f.copyText(QStringLiteral("#ff0000"));
    f.copyText(QStringLiteral("prose"));
    ClipboardCardModel colour;
    colour.setServiceObject(f.service.get());
    colour.setItemId(idOf(itemWithText(QStringLiteral("#ff0000"))));
    EXPECT_EQ(colour.previewKind(), QStringLiteral("swatch"));
    EXPECT_EQ(colour.footerSymbol(), QStringLiteral("paintpalette"));
    // The swatch shows the hex digits in capitals although the text was copied in small letters,
    // while the lookup above still finds the item by its original text.
    EXPECT_EQ(colour.swatchText(), QStringLiteral("#FF0000"));
    EXPECT_EQ(colour.swatchColor(), QColor(255, 0, 0));
    EXPECT_EQ(colour.chipShortTitle(), QStringLiteral("RGB"));
    EXPECT_EQ(colour.chipTitle(), QStringLiteral("Copy as RGB"));
    colour.performChip();
    EXPECT_EQ(f.clipboard.contents().string, QStringLiteral("rgb(255, 0, 0)"));

    // A colour with alpha: a translucent bar and its text in the notation it was copied in.
    f.copyText(QStringLiteral("rgba(0, 128, 255, 0.5)"));
    ClipboardCardModel translucent;
    translucent.setServiceObject(f.service.get());
    translucent.setItemId(idOf(itemWithText(QStringLiteral("rgba(0, 128, 255, 0.5)"))));
    EXPECT_EQ(translucent.previewKind(), QStringLiteral("swatch"));
    // The tolerance leaves room for rounding: an alpha kept in eight bits would be 128/255, about
    // 0.502, which is within 0.01 of 0.5.
    EXPECT_NEAR(translucent.swatchColor().alphaF(), 0.5, 0.01);
    // Only the start is compared, so the way the alpha value is written out stays open.
    EXPECT_TRUE(translucent.swatchText().startsWith(QStringLiteral("rgba(0, 128, 255")))
        << translucent.swatchText().toStdString();

    ClipboardCardModel prose;
    prose.setServiceObject(f.service.get());
    prose.setItemId(idOf(itemWithText(QStringLiteral("prose"))));
    prose.pick(Qt::NoModifier);
    EXPECT_TRUE(prose.copied());
    EXPECT_FALSE(colour.copied());
    // Copying another card moves the badge at once.
    colour.pick(Qt::AltModifier);
    // There is no trust in this test, so the Alt-click copies instead of pasting. The two cards
    // are linked only through the service, and still the badge leaves one as it appears on the
    // other.
    EXPECT_TRUE(colour.copied());
    EXPECT_FALSE(prose.copied());
}

TEST_F(ClipboardViewModels, CardPasteNeedsTrustAndASuccessfulCopy) {
    int collapses = 0;
    f.service->onRequestCollapse = [&] { ++collapses; };
    f.copyText(QStringLiteral("alpha"));
    ClipboardCardModel card;
    card.setServiceObject(f.service.get());
    card.setItemId(idOf(itemWithText(QStringLiteral("alpha"))));
    EXPECT_EQ(card.help(), QStringLiteral("Click to copy"));
    EXPECT_FALSE(card.menu().contains(QVariantMap{{"id", "paste"}, {"title", "Paste"}}));

    f.keys.trusted = true;
    f.workspace.front = platform::RunningApplication{99, {QStringLiteral("org.gnome.gedit"), {}, {}, {}}, 0x400001};
    // The focus gets the same number as the front application above, so both describe one target
    // for the paste.
    f.keys.focus = 0x400001;
    // The refresh goes through the tab, yet the card's help and menu change as well: both models
    // take the flag from the same service.
    tab.refreshCanPaste();
    EXPECT_EQ(card.help(), QStringLiteral("Click to copy, Alt-click to paste"));
    EXPECT_TRUE(card.menu().contains(QVariantMap{{"id", "paste"}, {"title", "Paste"}}));
    card.trigger(QStringLiteral("paste"));
    EXPECT_EQ(collapses, 1);
    EXPECT_EQ(f.pastes.size(), 1u);

    // An image whose bytes are gone cannot be copied: no collapse, no paste.
    f.copyImage(test::pngBytes(4, 3));
    // A copy and not a reference, so the item stays usable whatever happens to the history
    // afterwards.
    const ClipboardItem image = f.service->history().items().front();
    ASSERT_EQ(image.kind(), ClipboardContent::Kind::image);
    card.setItemId(idOf(image));
    // For an image the help text is its size in pixels: the 4 by 3 PNG reads "4 × 3".
    EXPECT_EQ(card.help(), QStringLiteral("4 \u00D7 3"));
    // The files are deleted behind the service's back, so the item is still listed but its bytes
    // can no longer be read.
    for (const auto& [id, path] : f.service->imageFiles()) {
        std::filesystem::remove(path);
    }
    card.trigger(QStringLiteral("paste"));
    // Trust is still on, so only the failed copy can hold the paste back. Both counts stay at the
    // 1 from the text above.
    EXPECT_EQ(collapses, 1);
    EXPECT_EQ(f.pastes.size(), 1u);
}

TEST_F(ClipboardViewModels, PinAndRelativeTimeAgainstTheSnapshotDate) {
    f.copyText(QStringLiteral("alpha"));
    // Copied by value, because copiedAt is read further down after the item in the history has
    // been pinned.
    const ClipboardItem item = itemWithText(QStringLiteral("alpha"));
    ClipboardCardModel card;
    card.setServiceObject(f.service.get());
    card.setItemId(idOf(item));
    // The symbol shows what a click would do and not the present state: a plain pin while
    // unpinned, the slashed pin once pinned.
    EXPECT_EQ(card.pinSymbol(), QStringLiteral("pin.fill"));
    card.togglePin();
    EXPECT_TRUE(card.pinned());
    EXPECT_EQ(card.pinSymbol(), QStringLiteral("pin.slash.fill"));
    EXPECT_EQ(card.pinLabel(), QStringLiteral("Unpin"));
    EXPECT_TRUE(card.actionNames().contains(QStringLiteral("Unpin")));

    // An age of zero is worded as the future, "in 0 sec.", and not as "0 sec. ago".
    EXPECT_EQ(card.relativeTime(), QStringLiteral("in 0 sec."));
    // copiedAt counts seconds and Qt wants milliseconds. Adding 300 seconds before the
    // multiplication puts the snapshot five minutes after the copy, hence "5 min. ago".
    NotchLook::shared().setSnapshotDate(
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>((item.copiedAt + 300) * 1000)));
    EXPECT_EQ(card.relativeTime(), QStringLiteral("5 min. ago"));
    // The look is shared by the whole process, so the date has to be cleared or later tests would
    // measure times against it.
    NotchLook::shared().setSnapshotDate({});

    card.trigger(QStringLiteral("delete"));
    EXPECT_FALSE(card.exists());
    EXPECT_TRUE(f.texts().isEmpty());
}

TEST_F(ClipboardViewModels, SecretCardBeforeAndAfterKeeping) {
    int collapses = 0;
    f.service->onRequestCollapse = [&] { ++collapses; };
    f.copyText(QStringLiteral("before"));
    f.copyText(kToken);
    const ClipboardItem secret = f.service->history().items().front();
    ASSERT_TRUE(secret.secret);
    ClipboardSecretCardModel card;
    card.setServiceObject(f.service.get());
    card.setItemId(idOf(secret));
    EXPECT_FALSE(card.kept());
    EXPECT_EQ(card.help(), QStringLiteral("GitHub token"));
    EXPECT_EQ(card.actionNames(), QStringList({"Clear Clipboard", "Keep for 60 seconds"}));

    // An unkept secret ignores clicks.
    f.clipboard.setContents({{QStringLiteral("text/plain")}, QStringLiteral("other"), {}, {}, {}});
    f.settle();
    // The clipboard now holds "other", so a click that copied would be seen. It also means the
    // token found there after keeping was put back by the click.
    const int writes = f.clipboard.writes;
    card.click(Qt::NoModifier);
    EXPECT_EQ(f.clipboard.writes, writes);
    EXPECT_FALSE(card.copied());

    card.keep();
    EXPECT_TRUE(card.kept());
    // Keeping swaps the second action: "Copy" takes the place of the offer to keep.
    EXPECT_EQ(card.actionNames(), QStringList({"Clear Clipboard", "Copy"}));
    card.click(Qt::NoModifier);
    EXPECT_EQ(f.clipboard.contents().string, kToken);
    EXPECT_TRUE(card.copied());
    EXPECT_EQ(collapses, 0);

    // Alt-click pastes once trusted.
    f.keys.trusted = true;
    tab.refreshCanPaste();
    EXPECT_EQ(card.help(), QStringLiteral("Click to copy, Alt-click to paste"));
    card.click(Qt::AltModifier);
    EXPECT_EQ(collapses, 1);

    card.clearSecret();
    // Clearing removes the item even though it had been kept.
    EXPECT_FALSE(card.exists());
}

TEST_F(ClipboardViewModels, SettingsRowsStoreTheSizeAsAnInteger) {
    ClipboardSettingsRowsModel rows;
    rows.setServiceObject(f.service.get());
    // Nothing is stored yet, so 50 and switched-on detection are the defaults.
    EXPECT_EQ(rows.size(), 50);
    EXPECT_TRUE(rows.detectSecrets());
    rows.setSize(200);
    EXPECT_EQ(f.settings.storedValue(QStringLiteral("clipboardHistorySize")), QVariant(qint64(200)));
    EXPECT_EQ(rows.size(), 200);
    // Only the three counts are choices.
    rows.setSize(123);
    // A size that is not offered is ignored, not rounded to a neighbour: 123 leaves the 200 from
    // before.
    EXPECT_EQ(rows.size(), 200);
    rows.setDetectSecrets(false);
    EXPECT_EQ(f.settings.storedValue(QStringLiteral("clipboardDetectSecrets")), QVariant(false));

    // The permission is read when asked and when the app becomes active.
    EXPECT_FALSE(rows.trusted());
    f.keys.trusted = true;
    // The model holds the answer of its last read, so a change in the fake stays unseen until
    // refresh is called.
    EXPECT_FALSE(rows.trusted());
    rows.refresh();
    EXPECT_TRUE(rows.trusted());
    f.keys.trusted = false;
    // The signal is emitted by hand, since no real window gets activated here. The row has to read
    // the permission again without a call to refresh.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(rows.trusted());
    // Reading the permission, granted or not, must not record that the user was asked for it.
    EXPECT_FALSE(f.settings.hasStoredValue(QStringLiteral("clipboardAccessibilityPrompted")));
}

}  // namespace
}  // namespace orbly
