/*
 * Checks what happens to a card from the moment a paired mail app sends a code or link until the
 * card leaves the board. Messages enter through the fake bridge on a connection number, the centre
 * puts them on the board, and the tests then act through center->ui() or move the manual clock.
 * Results are read back from the board, the log of sent messages, the fake clipboard and the
 * timers. Time moves only when a test advances it, so limits are tested by stopping just before
 * and just after them.
 */
#include "tests/app/mailcodes/mail_code_fixture.h"

namespace orbly {
namespace {

using testing::kStart;
using testing::mailCode;
using testing::mailLink;

class MailCodeCardsTest : public testing::MailCodeFixture {
protected:
    // The pairing is stored before start(), so the centre comes up paired and asks no question.
    // Without it the codes sent by these tests would be dropped.
    void SetUp() override {
        MailCodeFixture::SetUp();
        pair();
        start();
    }
    // expiresIn counts from the manual clock's present time, not from kStart, so it stays right
    // after advance(). With the clock at kStart, 300 gives an expiry of 1,700,000,300.
    void code(const QString& id, double expiresIn = 300, const QString& sender = QStringLiteral("Acme"),
              std::optional<std::int64_t> clearAfter = std::nullopt, std::int32_t fd = 5) {
        deliver(fd, BridgeMessage::code(mailCode(id, clock->now() + expiresIn, sender,
                                                 QStringLiteral("me@example.com"), clearAfter)));
    }
    // Keeps the order of sending and drops the connection number, so comparing the result with a
    // list checks order and count together, and a surplus event fails the test.
    std::vector<BridgeEvent> eventsFor(const QString& id) const {
        std::vector<BridgeEvent> out;
        for (const auto& [fd, eventID, event] : events_()) {
            if (eventID == id) {
                out.push_back(event);
            }
        }
        return out;
    }
};

TEST_F(MailCodeCardsTest, AnAcceptedCodeIsShownAnnouncedAndReported) {
    code(QStringLiteral("aa01"));
    EXPECT_EQ(boardIDs(), QStringList{QStringLiteral("aa01")});
    EXPECT_EQ(events_(), (std::vector<std::tuple<std::int32_t, QString, BridgeEvent>>{
                             {5, QStringLiteral("aa01"), BridgeEvent::shown}}));
    ASSERT_EQ(reader.announced.size(), 1);
    EXPECT_TRUE(reader.announced[0].startsWith(QStringLiteral("Verification code from Acme")));
    EXPECT_TRUE(panelShown());
}

TEST_F(MailCodeCardsTest, ExpiredOrRepeatedIDsGiveNoCard) {
    code(QStringLiteral("aa01"));
    // Drops the first card's shown event, so the empty log below speaks for the three refused
    // codes alone.
    log->sent.clear();
    struct Case {
        const char* id;
        double expiresIn;
    };
    // Zero seconds left already counts as expired. The third case has plenty of time and fails
    // only because aa01 is on the board. The sender differs from the first card's, so the rule
    // that replaces a card of the same sender and account plays no part.
    for (const Case& c : {Case{"bb02", 0}, Case{"bb03", -5}, Case{"aa01", 300}}) {
        SCOPED_TRACE(c.id);
        code(QString::fromLatin1(c.id), c.expiresIn, QStringLiteral("Other"));
        EXPECT_EQ(boardIDs(), QStringList{QStringLiteral("aa01")});
        EXPECT_TRUE(log->sent.empty());
    }
}

TEST_F(MailCodeCardsTest, PushedOutAndReplacedCardsSendNothing) {
    // Five different senders fill the board without replacing each other; the sixth then pushes
    // out the oldest, c1.
    for (int i = 1; i <= 5; ++i) {
        code(QStringLiteral("c%1").arg(i), 300, QStringLiteral("Sender %1").arg(i));
    }
    // After this only c6 and c7 can add events. The exact list at the end therefore also shows
    // that c1 and c6 left without one.
    log->sent.clear();
    code(QStringLiteral("c6"), 300, QStringLiteral("Sender 6"));
    EXPECT_FALSE(boardIDs().contains(QStringLiteral("c1")));
    // The owner entry has to go together with its card, or the two would disagree about which IDs
    // are live.
    EXPECT_EQ(center->owners().count(QStringLiteral("c1")), 0u);
    // Same sender and account: the older card goes.
    code(QStringLiteral("c7"), 300, QStringLiteral("Sender 6"));
    EXPECT_FALSE(boardIDs().contains(QStringLiteral("c6")));
    EXPECT_EQ(events_(), (std::vector<std::tuple<std::int32_t, QString, BridgeEvent>>{
                             {5, QStringLiteral("c6"), BridgeEvent::shown}, {5, QStringLiteral("c7"), BridgeEvent::shown}}));
}

TEST_F(MailCodeCardsTest, CopyingALinkDoesNothing) {
    deliver(5, BridgeMessage::link(mailLink(QStringLiteral("ll01"), clock->now() + 300)));
    // The link's own shown event is removed first, so an empty log means that neither copy call
    // reported anything.
    log->sent.clear();
    center->copyCode(QStringLiteral("ll01"), false);
    // An unknown ID takes the same quiet way out as a link: no event, no clipboard write and no
    // copied mark.
    center->copyCode(QStringLiteral("nope"), false);
    EXPECT_TRUE(log->sent.empty());
    EXPECT_EQ(clipboard.writes, 0);
    EXPECT_FALSE(center->ui().copiedID());
}

TEST_F(MailCodeCardsTest, CopyPutsTheConcealedCodeOnTheClipboardAndPastesWhenAsked) {
    struct Case {
        bool paste;
        bool trusted;
        BridgeEvent event;
        int pastes;
    };
    int round = 0;
    // Asking for a paste is not enough: with keys.trusted false the third case falls back to a
    // plain copy and reports copied, not pasted.
    for (const Case& c : {Case{false, true, BridgeEvent::copied, 0}, Case{true, true, BridgeEvent::pasted, 1},
                          Case{true, false, BridgeEvent::copied, 0}}) {
        SCOPED_TRACE(round);
        // The increment happens here, so the rounds use aa01 to aa03 and senders S1 to S3, while
        // the trace above prints 0 to 2. New senders keep one round's card from replacing
        // another's.
        const QString id = QStringLiteral("aa0%1").arg(++round);
        keys.trusted = c.trusted;
        keys.pastes = 0;
        code(id, 300, QStringLiteral("S%1").arg(round));
        // The fixture runs a scheduled paste at once, so the key count can be checked without
        // moving the clock.
        center->ui().copy(id, c.paste);
        EXPECT_EQ(eventsFor(id), (std::vector<BridgeEvent>{BridgeEvent::shown, c.event}));
        EXPECT_EQ(keys.pastes, c.pastes);
        EXPECT_EQ(clipboard.contents().string, QStringLiteral("123456"));
        // The two extra types are the common markers that ask clipboard managers not to show or
        // keep the entry.
        EXPECT_EQ(clipboard.contents().types,
                  (QStringList{QStringLiteral("public.utf8-plain-text"), QStringLiteral("org.nspasteboard.ConcealedType"),
                               QStringLiteral("org.nspasteboard.TransientType")}));
        // The hint depends on keys.trusted alone, so the first case offers the paste although it
        // did not ask for one.
        EXPECT_EQ(center->ui().copyHelp(), c.trusted ? QStringLiteral("Copy (Alt-click to paste)") : QStringLiteral("Copy"));
    }
}

TEST_F(MailCodeCardsTest, ACopiedCardReadsCopiedAndLeavesSilentlyAfterOnePointTwoSeconds) {
    code(QStringLiteral("aa01"));
    center->ui().copy(QStringLiteral("aa01"), false);
    EXPECT_EQ(center->ui().copyLabel(), QStringLiteral("Copied"));
    // 1.1 s is still inside the 1.2 s, and the next step makes it 1.3 s.
    advance(1.1);
    EXPECT_EQ(boardIDs(), QStringList{QStringLiteral("aa01")});
    advance(0.2);
    EXPECT_TRUE(boardIDs().isEmpty());
    EXPECT_FALSE(center->ui().copiedID());
    EXPECT_TRUE(center->owners().empty());
    // The removal adds neither dismissed nor expired, because copied was already the card's final
    // report.
    EXPECT_EQ(eventsFor(QStringLiteral("aa01")), (std::vector<BridgeEvent>{BridgeEvent::shown, BridgeEvent::copied}));
    EXPECT_FALSE(panelShown());
}

TEST_F(MailCodeCardsTest, APlannedClearEmptiesOnlyAnUnchangedClipboard) {
    struct Case {
        std::optional<std::int64_t> clearAfter;
        bool otherCopy;
        bool cleared;
    };
    int round = 0;
    // A clearAfter of 0 makes no plan, just like a missing one. In the second case the text copied
    // in between has to survive.
    for (const Case& c : {Case{30, false, true}, Case{30, true, false}, Case{std::nullopt, false, false},
                          Case{0, false, false}}) {
        SCOPED_TRACE(round);
        const QString id = QStringLiteral("bb0%1").arg(++round);
        // The card itself leaves 1.2 s after the copy, so the clear at 30 s must not depend on the
        // card still being there.
        code(id, 600, QStringLiteral("S%1").arg(round), c.clearAfter);
        center->copyCode(id, false);
        if (c.otherCopy) {
            platform::FakeSystemClipboard::Contents other;
            other.string = QStringLiteral("mine");
            clipboard.setContents(other);
        }
        // The two steps stop at 29 s and 31 s, either side of the planned 30 s.
        advance(29);
        EXPECT_TRUE(clipboard.contents().string.has_value());
        advance(2);
        EXPECT_EQ(!clipboard.contents().string.has_value(), c.cleared);
        // The plan is used up even when the changed clipboard was left alone.
        EXPECT_FALSE(center->clipboardClear());
    }
}

TEST_F(MailCodeCardsTest, ACopyWithoutClearCancelsTheEarlierPlan) {
    code(QStringLiteral("aa01"), 600, QStringLiteral("A"), 30);
    code(QStringLiteral("aa02"), 600, QStringLiteral("B"));
    center->copyCode(QStringLiteral("aa01"), false);
    ASSERT_TRUE(center->clipboardClear());
    // Were the first plan kept, it would empty the clipboard 30 s after the first copy and take
    // the second card's code with it; the 40 s below go past that moment.
    center->copyCode(QStringLiteral("aa02"), false);
    EXPECT_FALSE(center->clipboardClear());
    advance(40);
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("123456"));
}

TEST_F(MailCodeCardsTest, AClockJumpMovesThePlannedClearAlong) {
    code(QStringLiteral("aa01"), 600, QStringLiteral("A"), 30);
    center->copyCode(QStringLiteral("aa01"), false);
    const double clearAt = center->clipboardClear()->plan.clearAt;
    // The plan is stored in wall-clock time. Copied at kStart it reads kStart + 30; after the jump
    // it must read kStart + 3630, which still leaves 30 s to wait.
    clock->setNow(clock->now() + 3600);
    clockChanges.change();
    EXPECT_DOUBLE_EQ(center->clipboardClear()->plan.clearAt, clearAt + 3600);
    advance(29);
    EXPECT_TRUE(clipboard.contents().string.has_value());
    advance(2);
    EXPECT_FALSE(clipboard.contents().string.has_value());
}

TEST_F(MailCodeCardsTest, ACardExpiringWhileLockedIsReportedAtItsTime) {
    code(QStringLiteral("aa01"), 60);
    const double expiry = clock->now() + 60;
    Q_EMIT events.screenLocked();
    settle();
    EXPECT_FALSE(panelShown());
    // The running ticker notices at its next beat and hands over to the deadline.
    advance(1);
    EXPECT_FALSE(center->ticker());
    ASSERT_TRUE(center->deadline());
    // The open period ends first (20 s), then the expiry.
    advance(24);
    ASSERT_TRUE(center->deadline());
    const auto* deadline = timers.find(*center->deadline());
    ASSERT_TRUE(deadline);
    EXPECT_TRUE(deadline->precise);
    // The due time is in uptime, so the remaining wait is added to the wall clock. At 25 s the
    // wait must be at least 35.1 s and less than 35.5 s, which puts the firing just after the
    // expiry and never before it.
    const double firesAt = clock->now() + (deadline->due - clock->uptime());
    EXPECT_GE(firesAt, expiry + 0.1);
    EXPECT_LT(firesAt, expiry + 0.5);
    // 25 s have passed, so this stops at 59.9 s, and the next step reaches 60.2 s.
    advance(59.9 - 25);
    EXPECT_EQ(eventsFor(QStringLiteral("aa01")), (std::vector<BridgeEvent>{BridgeEvent::shown}));
    advance(0.3);
    EXPECT_EQ(eventsFor(QStringLiteral("aa01")), (std::vector<BridgeEvent>{BridgeEvent::shown, BridgeEvent::expired}));
    EXPECT_TRUE(center->owners().empty());
}

TEST_F(MailCodeCardsTest, OpenAndDismissReportAndRemove) {
    deliver(5, BridgeMessage::link(mailLink(QStringLiteral("ll01"), clock->now() + 300)));
    code(QStringLiteral("aa01"));
    center->ui().open(QStringLiteral("ll01"));
    center->ui().dismiss(QStringLiteral("aa01"));
    EXPECT_EQ(eventsFor(QStringLiteral("ll01")), (std::vector<BridgeEvent>{BridgeEvent::shown, BridgeEvent::open}));
    EXPECT_EQ(eventsFor(QStringLiteral("aa01")), (std::vector<BridgeEvent>{BridgeEvent::shown, BridgeEvent::dismissed}));
    EXPECT_TRUE(boardIDs().isEmpty());
    // A stale view's dismiss of a card already gone: no owner, nothing sent.
    const auto sent = log->sent.size();
    center->ui().dismiss(QStringLiteral("aa01"));
    EXPECT_EQ(log->sent.size(), sent);
}

TEST_F(MailCodeCardsTest, PagingWrapsAndKeepsTheCardOpen) {
    code(QStringLiteral("aa01"), 600, QStringLiteral("A"));
    code(QStringLiteral("aa02"), 600, QStringLiteral("B"));
    // 30 s is beyond the 20 s open period, so the card has shrunk to a chip before the paging
    // starts.
    advance(30);
    EXPECT_EQ(center->ui().presentation(), MailCodePresentation::chip);
    center->ui().page(1);
    EXPECT_EQ(center->ui().cardId(), QStringLiteral("aa01"));
    EXPECT_EQ(center->ui().presentation(), MailCodePresentation::card);
    // Paging opens a fresh period of 20 s: the card still shows 19.5 s after it and is a chip at
    // 20.5 s.
    advance(19.5);
    EXPECT_EQ(center->ui().presentation(), MailCodePresentation::card);
    advance(1);
    EXPECT_EQ(center->ui().presentation(), MailCodePresentation::chip);
}

TEST_F(MailCodeCardsTest, HoverKeepsTheCardOpenUntilFourSecondsAfterLeaving) {
    // The long life keeps expiry out of the way, since the steps below add up to a little over
    // 3025 s.
    code(QStringLiteral("aa01"), 7200);
    advance(21);
    EXPECT_EQ(center->ui().presentation(), MailCodePresentation::chip);
    center->ui().hover(true);
    EXPECT_EQ(center->ui().presentation(), MailCodePresentation::card);
    advance(3000);
    EXPECT_EQ(center->ui().presentation(), MailCodePresentation::card);
    // Leaving starts a wait of 4 s, checked at 3.5 s and 4.5 s, instead of closing at once
    // although the open period ended long ago.
    center->ui().hover(false);
    advance(3.5);
    EXPECT_EQ(center->ui().presentation(), MailCodePresentation::card);
    advance(1);
    EXPECT_EQ(center->ui().presentation(), MailCodePresentation::chip);
}

TEST_F(MailCodeCardsTest, TheTickerRunsOnlyWhileCardsShow) {
    EXPECT_FALSE(center->ticker());
    code(QStringLiteral("aa01"), 60);
    ASSERT_TRUE(center->ticker());
    // While the card shows, the ticker notices the passing of time, so no separate deadline is
    // set.
    EXPECT_FALSE(center->deadline());
    advance(3);
    EXPECT_DOUBLE_EQ(center->ui().now(), clock->now());
    // With the board empty there is nothing left to wait for, so neither timer may remain.
    center->ui().dismiss(QStringLiteral("aa01"));
    EXPECT_FALSE(center->ticker());
    EXPECT_FALSE(center->deadline());
}

}  // namespace
}  // namespace orbly
