/*
 * Drives a MailCodeBoard through inserts, removals, expiry, paging and clock shifts, and reads
 * back its cards, its selected index and the moment until which it stays open. Time is passed in
 * as plain seconds, so the tests run without a clock and can stand exactly on a boundary. The
 * helpers build codes and links from a small number, a sender and an account, because those fields
 * decide which card replaces which. Several tests go on using one board, so the order of their
 * calls matters: an insert moves the selection to the new card and restarts the open time that
 * later lines rely on.
 */
#include "kit/bridge/mail_code_board.h"

#include "bridge_samples.h"

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

// Ids are 8 hex digits made from a number, so each test can name its cards briefly.
QString idOf(int n) {
    // Pads the hexadecimal number with zeros to eight places: 1 gives "00000001" and 10 gives
    // "0000000a".
    return QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0'));
}

// The default expiry of 1000 lies well after the times around 100 at which most tests insert. A
// test that works near or past 1000 has to pass its own expiry, or the board refuses the card.
MailCodeCard::Content codeFrom(int n, const QString& sender, std::optional<QString> account = std::nullopt,
                               std::int64_t expiresAt = 1000) {
    // The sample brings a sender and an account of its own. Both are overwritten, so a nullopt
    // account really means that the card has none.
    BridgeCode code = bridge_samples::code(idOf(n), expiresAt);
    code.sender = sender;
    code.account = std::move(account);
    return code;
}

MailCodeCard::Content linkFrom(int n, const QString& sender, std::optional<QString> account = std::nullopt,
                               std::int64_t expiresAt = 1000) {
    BridgeLink link = bridge_samples::link(idOf(n), expiresAt);
    link.sender = sender;
    link.account = std::move(account);
    return link;
}

// Keeps the order of the board, which runs from the oldest card to the newest, so comparing lists
// also checks the order.
QStringList idsOn(const MailCodeBoard& board) {
    QStringList ids;
    for (const auto& card : board.cards) {
        ids.append(card.id());
    }
    return ids;
}

// A board with cards 1, 2, 3 from different senders, inserted at 100, 101, 102.
MailCodeBoard threeCards() {
    // The last insert leaves index 2 selected and the board open until 122, which is 102 plus 20
    // seconds. Tests that need another selection set it themselves.
    MailCodeBoard board;
    board.insert(codeFrom(1, QStringLiteral("a")), 100);
    board.insert(codeFrom(2, QStringLiteral("b")), 101);
    board.insert(codeFrom(3, QStringLiteral("c")), 102);
    return board;
}

TEST(MailCodeBoard, InsertSelectsTheNewCardAndKeepsItOpenForTwentySeconds) {
    MailCodeBoard board;
    EXPECT_EQ(board.presentation(0), MailCodePresentation::hidden);
    const auto removed = board.insert(codeFrom(1, QStringLiteral("a")), 100);
    ASSERT_TRUE(removed.has_value());
    EXPECT_TRUE(removed->isEmpty());
    board.insert(codeFrom(2, QStringLiteral("b")), 200);
    EXPECT_EQ(board.selected, 1);
    ASSERT_NE(board.current(), nullptr);
    EXPECT_EQ(board.current()->id(), idOf(2));
    EXPECT_EQ(board.current()->receivedAt, 200);
    // The open time counts from the latest insert, 200 + 20, and not from the first. The end is
    // exclusive: at 219 the card still shows, at 220 it is a chip.
    EXPECT_EQ(board.openUntil, 220);
    EXPECT_EQ(board.presentation(219), MailCodePresentation::card);
    EXPECT_EQ(board.presentation(220), MailCodePresentation::chip);
}

TEST(MailCodeBoard, ExpiredContentAndRepeatedIdsAreNotAdded) {
    MailCodeBoard board;
    // An expiry equal to the current time already counts as expired, so 100 at time 100 is refused
    // just as it is at 150.
    EXPECT_FALSE(board.insert(codeFrom(1, QStringLiteral("a"), std::nullopt, 100), 100).has_value());
    EXPECT_FALSE(board.insert(codeFrom(1, QStringLiteral("a"), std::nullopt, 100), 150).has_value());
    // Comparing with a fresh board shows that a refused insert leaves the selection and the open
    // time untouched as well as the cards.
    EXPECT_EQ(board, MailCodeBoard{});

    board.insert(codeFrom(1, QStringLiteral("a")), 100);
    const MailCodeBoard before = board;
    // Same id from another sender, later: still a repeat, and nothing is refreshed.
    EXPECT_FALSE(board.insert(codeFrom(1, QStringLiteral("z")), 150).has_value());
    EXPECT_EQ(board, before);
}

TEST(MailCodeBoard, NewCodeSupersedesSameSenderAccountAndKindOnly) {
    MailCodeBoard board;
    board.insert(codeFrom(1, QStringLiteral("Bank"), QStringLiteral("home")), 100);
    board.insert(linkFrom(2, QStringLiteral("Bank"), QStringLiteral("home")), 101);
    board.insert(codeFrom(3, QStringLiteral("Bank"), QStringLiteral("work")), 102);
    board.insert(codeFrom(4, QStringLiteral("Bank")), 103);
    board.insert(codeFrom(5, QStringLiteral("Shop"), QStringLiteral("home")), 104);

    // A card is replaced when sender, account and kind all match. Card 1 matches in all three;
    // card 2 is a link, card 3 has another account, card 4 has none and card 5 has another sender.
    const auto removed = board.insert(codeFrom(6, QStringLiteral("Bank"), QStringLiteral("home")), 105);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(*removed, QStringList{idOf(1)});
    EXPECT_EQ(idsOn(board), (QStringList{idOf(2), idOf(3), idOf(4), idOf(5), idOf(6)}));

    // Absent accounts are equal to each other, and differ from present ones.
    EXPECT_EQ(board.insert(codeFrom(7, QStringLiteral("Bank")), 106), QStringList{idOf(4)});
    // Link 8 replaces link 2 and leaves code 6 alone, although code 6 has the same sender and
    // account.
    EXPECT_EQ(board.insert(linkFrom(8, QStringLiteral("Bank"), QStringLiteral("home")), 107), QStringList{idOf(2)});
}

TEST(MailCodeBoard, SixthCardEvictsTheOldestAfterSuperseded) {
    MailCodeBoard board;
    for (int n = 1; n <= 5; ++n) {
        // Different senders keep the cards from replacing one another, so the loop fills the board
        // to its limit of five, with card 1 the oldest.
        board.insert(codeFrom(n, QStringLiteral("sender %1").arg(n)), 100 + n);
    }
    EXPECT_EQ(board.insert(codeFrom(6, QStringLiteral("sender 6")), 106), QStringList{idOf(1)});
    EXPECT_EQ(idsOn(board), (QStringList{idOf(2), idOf(3), idOf(4), idOf(5), idOf(6)}));
    // The new card went in after the eviction, so its index is 4, the last of five places, and not
    // 5.
    EXPECT_EQ(board.selected, 4);

    // A superseding card frees a place, so nothing is evicted.
    EXPECT_EQ(board.insert(codeFrom(7, QStringLiteral("sender 3")), 107), QStringList{idOf(3)});
    EXPECT_EQ(board.cards.size(), 5);
}

TEST(MailCodeBoard, RemoveKeepsTheSameCardSelectedWhereItCan) {
    MailCodeBoard board = threeCards();
    // Selects card 2. Removing card 1 in front of it must lower the index from 1 to 0, or the
    // selection would slide on to card 3.
    board.selected = 1;
    EXPECT_FALSE(board.remove(idOf(9)));
    EXPECT_TRUE(board.remove(idOf(1)));  // before the selected card
    EXPECT_EQ(board.current()->id(), idOf(2));

    board = threeCards();  // card 3 is selected, the last
    // No card follows the removed one, so the selection falls back to the one before it. An index
    // left at 2 would point past the two remaining cards.
    EXPECT_TRUE(board.remove(idOf(3)));
    EXPECT_EQ(board.current()->id(), idOf(2));

    board = threeCards();
    board.selected = 0;
    EXPECT_TRUE(board.remove(idOf(1)));  // the selected card: the next one takes its place
    EXPECT_EQ(board.current()->id(), idOf(2));

    MailCodeBoard single;
    single.insert(codeFrom(1, QStringLiteral("a")), 100);
    // Removing the last card also ends the open time. Time 100 is still before 120, yet the board
    // is hidden.
    EXPECT_TRUE(single.remove(idOf(1)));
    EXPECT_EQ(single.selected, 0);
    EXPECT_FALSE(single.openUntil.has_value());
    EXPECT_EQ(single.presentation(100), MailCodePresentation::hidden);
}

TEST(MailCodeBoard, ExpireAtExactlyExpiresAtAndClosesTheCard) {
    MailCodeBoard board;
    board.insert(codeFrom(1, QStringLiteral("a"), std::nullopt, 500), 100);
    board.insert(codeFrom(2, QStringLiteral("b"), std::nullopt, 1000), 100);
    board.insert(linkFrom(3, QStringLiteral("c"), std::nullopt, 500), 100);

    EXPECT_TRUE(board.expire(499).isEmpty());
    EXPECT_EQ(board.cards.size(), 3);
    // Expiry is inclusive: nothing goes at 499, and both cards with expiry 500 go at 500. The ids
    // come back in board order, codes and links alike.
    EXPECT_EQ(board.expire(500), (QStringList{idOf(1), idOf(3)}));
    EXPECT_EQ(idsOn(board), QStringList{idOf(2)});
    // Card 3 was selected at index 2. With one card left, 0 is the one valid index.
    EXPECT_EQ(board.selected, 0);
    // openUntil (120) passed long ago: closed even though card 2 stays.
    EXPECT_FALSE(board.openUntil.has_value());
    EXPECT_EQ(board.presentation(500), MailCodePresentation::chip);

    MailCodeBoard open;
    open.insert(codeFrom(1, QStringLiteral("a")), 100);
    EXPECT_TRUE(open.expire(119).isEmpty());
    EXPECT_EQ(open.openUntil, 120);
    // Besides dropping expired cards, expire() ends an open time that has been reached. Card 1
    // lives until 1000, so here the open time is all that changes.
    open.expire(120);
    EXPECT_FALSE(open.openUntil.has_value());
}

TEST(MailCodeBoard, PagingWrapsAround) {
    MailCodeBoard board = threeCards();
    board.selected = 0;
    board.page(-1);
    EXPECT_EQ(board.selected, 2);
    board.page(1);
    EXPECT_EQ(board.selected, 0);
    // The step is taken modulo the number of cards: from index 0, four steps over three cards end
    // at 1.
    board.page(4);
    EXPECT_EQ(board.selected, 1);
    // The step is therefore -2^63 ≡ 1 (mod 3), which leads from index 1 to 2. Negating this value
    // or adding to it before reducing it could overflow 64 bits.
    board.page(std::numeric_limits<std::int64_t>::min());  // 2^63 ≡ 2 (mod 3)
    EXPECT_EQ(board.selected, 2);

    MailCodeBoard empty;
    // With no cards there is nothing to divide by, so an empty board has to be handled before the
    // modulo.
    empty.page(3);
    EXPECT_EQ(empty.selected, 0);
}

TEST(MailCodeBoard, KeepOpenCollapseAndOverflowLabel) {
    MailCodeBoard empty;
    // An empty board has nothing to show, so a request to keep it open leaves openUntil unset.
    empty.keepOpen(100, 3600);
    EXPECT_FALSE(empty.openUntil.has_value());
    EXPECT_FALSE(empty.overflowLabel().has_value());

    MailCodeBoard board = threeCards();
    // Replaces the 122 left by the inserts with 500 + 4.
    board.keepOpen(500, 4);
    EXPECT_EQ(board.openUntil, 504);
    EXPECT_EQ(board.presentation(503.9), MailCodePresentation::card);
    board.collapse();
    // Time 200 is well before 504, so it is collapse() that turns the card into a chip here, not
    // the passing of time.
    EXPECT_EQ(board.presentation(200), MailCodePresentation::chip);
    // The label counts the cards beyond the one on show: three cards give "+2", and a single card
    // gives no label.
    EXPECT_EQ(board.overflowLabel(), QStringLiteral("+2"));
    board.remove(idOf(1));
    board.remove(idOf(2));
    EXPECT_FALSE(board.overflowLabel().has_value());
}

TEST(MailCodeBoard, NextDeadlineIsTheEarliestLaterMoment) {
    MailCodeBoard board;
    board.insert(codeFrom(1, QStringLiteral("a"), std::nullopt, 1000), 970);
    ASSERT_EQ(board.openUntil, 990);
    // At 980 both the end of the open time (990) and the expiry (1000) lie ahead, and the earlier
    // wins. At 995 the first has passed. At 1000 nothing is strictly later, so there is no
    // deadline.
    EXPECT_EQ(board.nextDeadline(980), 990);
    EXPECT_EQ(board.nextDeadline(995), 1000);
    EXPECT_FALSE(board.nextDeadline(1000).has_value());
    EXPECT_FALSE(MailCodeBoard{}.nextDeadline(0).has_value());
}

TEST(MailCodeBoard, ShiftMovesEveryTimeAndExpiriesByWholeSeconds) {
    MailCodeBoard board;
    board.insert(codeFrom(1, QStringLiteral("a"), std::nullopt, 1000), 100);
    board.insert(linkFrom(2, QStringLiteral("b"), std::nullopt, std::numeric_limits<std::int64_t>::max()), 100.5);

    // Received times move by the exact 3.5, while the integer expiry moves by 4, from 1000 to
    // 1004. The open time goes from 120.5 to 124.
    board.shift(3.5);
    EXPECT_EQ(board.cards[0].receivedAt, 103.5);
    EXPECT_EQ(board.cards[0].expiresAt(), 1004);
    EXPECT_EQ(board.cards[1].receivedAt, 104);
    // An expiry that would overflow stays where it is.
    EXPECT_EQ(board.cards[1].expiresAt(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(board.openUntil, 124);

    // Halves round away from zero: -2.5 moves the expiry by -3, from 1004 to 1001, while the
    // received time moves by exactly -2.5 to 101.
    board.shift(-2.5);
    EXPECT_EQ(board.cards[0].expiresAt(), 1001);
    EXPECT_EQ(board.cards[0].receivedAt, 101);

    const MailCodeBoard before = board;
    // Zero, non-finite and very large shifts change nothing. The comparison would also catch a NaN
    // that got into a time, since NaN is not equal to itself.
    for (const double ignored : {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 1e12, -1e12}) {
        board.shift(ignored);
        EXPECT_EQ(board, before) << ignored;
    }
}

TEST(MailCodeBoard, ClearEmptiesEverything) {
    MailCodeBoard board = threeCards();
    // The board starts with index 2 selected and open until 122, so clear() has to reset both
    // along with the cards.
    board.clear();
    EXPECT_EQ(board, MailCodeBoard{});
}

TEST(MailCodeCard, DerivedFieldsAndRemainingFraction) {
    MailCodeCard card{bridge_samples::code(idOf(1), 200), 100};
    EXPECT_EQ(card.id(), idOf(1));
    EXPECT_EQ(card.sender(), QString::fromLatin1(bridge_samples::kSender));
    EXPECT_EQ(card.account(), QStringLiteral("work@example.com"));
    EXPECT_EQ(card.accountColor(), QStringLiteral("#1A2b3C"));
    EXPECT_TRUE(card.verified());
    EXPECT_EQ(card.expiresAt(), 200);
    // A card holds either a code or a link. The accessor for the other kind returns null, so
    // callers can tell the two apart by the pointer.
    ASSERT_NE(card.code(), nullptr);
    EXPECT_EQ(card.link(), nullptr);

    // The card lives from 100 to 200, so at 150 the fraction is (200 - 150) / 100 = 0.5. Times
    // outside that span are clamped to 0 or 1, and NaN gives 0.
    EXPECT_EQ(card.remainingFraction(150), 0.5);
    EXPECT_EQ(card.remainingFraction(250), 0);
    EXPECT_EQ(card.remainingFraction(50), 1);
    EXPECT_EQ(card.remainingFraction(std::numeric_limits<double>::quiet_NaN()), 0);

    // Received and expiring at the same moment, this card has a lifetime of zero. Its fraction is
    // 0 even at time 50, where a living card would give 1, and nothing is divided by zero.
    MailCodeCard dead{bridge_samples::link(idOf(2), 100), 100};
    EXPECT_EQ(dead.code(), nullptr);
    EXPECT_NE(dead.link(), nullptr);
    EXPECT_EQ(dead.remainingFraction(50), 0);
}

}  // namespace
}  // namespace orbly
