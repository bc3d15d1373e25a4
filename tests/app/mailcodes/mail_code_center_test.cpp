/*
 * Checks how the centre deals with connections, pairing, the enabled switch, screen lock, clock
 * changes and shutdown. Most tests run over the fixture's fake bridge: they set the stored
 * pairing, call start(), deliver messages on connection numbers and compare the replies,
 * broadcasts and board. Settings are watched while the centre runs, so a write after start() acts
 * as a change made elsewhere. The two socket tests at the end build a centre by hand with a real
 * listener, and check the socket file, its permissions and the bytes a client receives.
 */
#include "tests/app/mailcodes/mail_code_fixture.h"

#include "app/mailcodes/mail_code_center.h"
#include "kit/bridge/bridge_protocol.h"
#include "platform/peer/peer_verifier.h"
#include "tests/support/bridge_listener_probe.h"
#include "tests/support/raw_socket_client.h"

#include <QTest>

#include <filesystem>
#include <sys/stat.h>

namespace orbly {
namespace {

using testing::kStart;
using testing::mailCode;
using testing::parcelleHello;

// Unlike the card tests, nothing is paired or started here, because the state before start() is
// part of what each test chooses.
class MailCodeCenterTest : public testing::MailCodeFixture {};

TEST_F(MailCodeCenterTest, HelloIsAnsweredByTheStateRule) {
    struct Case {
        bool paired;
        BridgeState state;
        bool asks;
    };
    for (const Case& c : {Case{true, BridgeState::paired, false}, Case{false, BridgeState::pending, true}}) {
        SCOPED_TRACE(c.paired);
        // The log belongs to the fixture and outlives each centre, so the previous round's reply
        // has to be removed or the count of one would fail.
        log->sent.clear();
        pair(c.paired);
        start();
        deliver(5, parcelleHello());
        const auto replies = sentTo(5);
        ASSERT_EQ(replies.size(), 1u);
        const BridgeHello* hello = replies[0].asHello();
        // asHello() gives null for another kind of message, so the test stops here before the
        // fields are read.
        ASSERT_TRUE(hello);
        EXPECT_EQ(hello->app, QStringLiteral("orbly"));
        EXPECT_FALSE(hello->appVersion);
        EXPECT_EQ(hello->features, BridgeProtocol::features());
        EXPECT_EQ(hello->state, c.state);
        EXPECT_EQ(center->ui().askingToPair(), c.asks);
        EXPECT_EQ(panelShown(), c.asks);
        // The centre goes before the next round changes the pairing. A running one would take that
        // write as unpairing and broadcast it.
        center.reset();
    }
}

TEST_F(MailCodeCenterTest, TwoUnpairedHellosShareOneQuestionAndAllowTellsBothOnce) {
    start();
    deliver(5, parcelleHello());
    // The second connection joins the question already on screen: two are pending, yet the panel
    // fades in only once.
    deliver(6, parcelleHello());
    EXPECT_EQ(center->pendingConnections().size(), 2);
    EXPECT_EQ(center->fadeCount(), 1);

    center->ui().allow(true);
    settle();
    // The answer goes out as a single broadcast that reaches both connections, not as one message
    // for each.
    ASSERT_EQ(log->broadcasts.size(), 1u);
    EXPECT_EQ(log->broadcasts[0], BridgeMessage::status(BridgeState::paired));
    EXPECT_TRUE(settings.boolValue(MailCodePreferences::pairedKey));
    EXPECT_TRUE(center->pendingConnections().isEmpty());
    EXPECT_FALSE(center->ui().askingToPair());
    EXPECT_FALSE(panelShown());
}

TEST_F(MailCodeCenterTest, NotNowSendsNothingAndIsNotAskedAgainThisRun) {
    start();
    deliver(5, parcelleHello());
    // The reply to the hello is already counted, so an equal size afterwards means the refusal
    // itself was not sent.
    const auto sentBefore = log->sent.size();
    center->ui().allow(false);
    settle();
    EXPECT_EQ(log->sent.size(), sentBefore);
    EXPECT_TRUE(log->broadcasts.empty());
    EXPECT_FALSE(settings.boolValue(MailCodePreferences::pairedKey));

    deliver(6, parcelleHello());
    // A later hello still gets its pending reply; only the question is held back.
    ASSERT_EQ(sentTo(6).size(), 1u);
    EXPECT_EQ(sentTo(6)[0].asHello()->state, BridgeState::pending);
    EXPECT_FALSE(center->ui().askingToPair());
    // Codes from an unpaired mail app are dropped.
    deliver(6, BridgeMessage::code(mailCode(QStringLiteral("aa01"), kStart + 300)));
    EXPECT_TRUE(center->ui().board().cards.isEmpty());
    // The sender is not told either: a dropped code produces no shown event.
    EXPECT_TRUE(events_().empty());
}

TEST_F(MailCodeCenterTest, TheLastPendingConnectionClosingTakesTheQuestionAway) {
    start();
    deliver(5, parcelleHello());
    deliver(6, parcelleHello());
    // Connection 6 is still waiting for an answer, so closing 5 must leave the question up.
    bridge().close(5);
    settle();
    EXPECT_TRUE(center->ui().askingToPair());
    bridge().close(6);
    settle();
    EXPECT_FALSE(center->ui().askingToPair());
    EXPECT_FALSE(panelShown());
    // Not answered: the next hello asks again.
    deliver(7, parcelleHello());
    EXPECT_TRUE(center->ui().askingToPair());
}

TEST_F(MailCodeCenterTest, CodesAreDroppedWhileLockedUnpairedOrDisabled) {
    enum class Why { locked, unpaired, disabled };
    for (const Why why : {Why::locked, Why::unpaired, Why::disabled}) {
        SCOPED_TRACE(static_cast<int>(why));
        log->sent.clear();
        pair(why != Why::unpaired);
        // The switch is on before start() in each round, so that the bridge opens and the hello
        // can get through; the last case turns it off later.
        settings.setValue(MailCodePreferences::enabledKey, true);
        start();
        deliver(5, parcelleHello());
        // Removes the reply to the hello, so the empty log below is about the code only.
        log->sent.clear();
        if (why == Why::locked) {
            Q_EMIT events.screenLocked();
        }
        if (why == Why::disabled) {
            settings.setValue(MailCodePreferences::enabledKey, false);
            // A message already on its way when the bridge closed.
            center->handle(5, BridgeMessage::code(mailCode(QStringLiteral("aa01"), kStart + 300)));
        } else {
            deliver(5, BridgeMessage::code(mailCode(QStringLiteral("aa01"), kStart + 300)));
        }
        settle();
        EXPECT_TRUE(center->ui().board().cards.isEmpty());
        // The sender gets no word that its code was dropped, whatever the cause.
        EXPECT_TRUE(log->sent.empty());
        // Unpaired, the question is what shows.
        EXPECT_EQ(panelShown(), why == Why::unpaired);
        center.reset();
    }
}

TEST_F(MailCodeCenterTest, RevokeCountsOnlyFromTheCardsOwner) {
    pair();
    start();
    deliver(5, BridgeMessage::code(mailCode(QStringLiteral("aa01"), kStart + 300)));
    // The card came in on connection 5, so a revoke from 6 is ignored even though the ID is right.
    deliver(6, BridgeMessage::revoke(QStringLiteral("aa01")));
    EXPECT_EQ(boardIDs(), QStringList{QStringLiteral("aa01")});
    // An ID that has no card is ignored as well and must not disturb the others.
    deliver(6, BridgeMessage::revoke(QStringLiteral("ffff")));
    EXPECT_EQ(boardIDs().size(), 1);
    deliver(5, BridgeMessage::revoke(QStringLiteral("aa01")));
    EXPECT_TRUE(boardIDs().isEmpty());
    EXPECT_TRUE(center->owners().empty());
    // Only `shown` went out.
    EXPECT_EQ(events_().size(), 1u);
}

TEST_F(MailCodeCenterTest, AClosingConnectionTakesExactlyItsCardsSilently) {
    pair();
    start();
    // The cards belong to 5, 6 and 5 in turn, so removing them by position or as one run would
    // take the wrong ones. Different senders keep them from replacing each other.
    deliver(5, BridgeMessage::code(mailCode(QStringLiteral("aa01"), kStart + 300, QStringLiteral("A"))));
    deliver(6, BridgeMessage::code(mailCode(QStringLiteral("bb02"), kStart + 300, QStringLiteral("B"))));
    deliver(5, BridgeMessage::code(mailCode(QStringLiteral("cc03"), kStart + 300, QStringLiteral("C"))));
    // Each card has sent its shown event by now; an unchanged size later means the removal
    // reported nothing.
    const auto sent = log->sent.size();
    bridge().close(5);
    settle();
    EXPECT_EQ(boardIDs(), QStringList{QStringLiteral("bb02")});
    EXPECT_EQ(center->owners().size(), 1u);
    EXPECT_EQ(log->sent.size(), sent);
}

TEST_F(MailCodeCenterTest, UnpairingElsewhereTellsEveryMailAppPendingAndKeepsTheCards) {
    pair();
    start();
    deliver(5, parcelleHello());
    deliver(6, parcelleHello());
    deliver(5, BridgeMessage::code(mailCode(QStringLiteral("aa01"), kStart + 300)));
    // Written straight to the store and not through the UI, as another part of the program would
    // do it.
    pair(false);
    settle();
    ASSERT_EQ(log->broadcasts.size(), 1u);
    EXPECT_EQ(log->broadcasts[0], BridgeMessage::status(BridgeState::pending));
    EXPECT_EQ(boardIDs(), QStringList{QStringLiteral("aa01")});
    // An unrelated write changes nothing and says nothing.
    settings.setValue(QStringLiteral("other"), 1);
    // The centre hears of each settings write, so it has to compare the pairing with the last
    // known value before it broadcasts.
    EXPECT_EQ(log->broadcasts.size(), 1u);
}

TEST_F(MailCodeCenterTest, DisablingClosesTheBridgeAndEmptiesTheBoardWithoutEvents) {
    pair();
    start();
    EXPECT_TRUE(center->bridgeOpen());
    // The bridge gets the path from the environment unchanged, and it has been started just once
    // so far.
    EXPECT_EQ(log->startedPaths, std::vector<std::string>{(dir.path() / "run" / "bridge.sock").string()});
    deliver(5, BridgeMessage::code(mailCode(QStringLiteral("aa01"), kStart + 300)));
    const auto sent = log->sent.size();
    settings.setValue(MailCodePreferences::enabledKey, false);
    settle();
    EXPECT_FALSE(center->bridgeOpen());
    EXPECT_EQ(log->stops, 1);
    EXPECT_TRUE(boardIDs().isEmpty());
    EXPECT_EQ(log->sent.size(), sent);
    // Closing is not unpairing, so no pending status is broadcast on the way out.
    EXPECT_TRUE(log->broadcasts.empty());
    EXPECT_FALSE(panelShown());
    // On again: a new bridge, which has nobody to tell yet.
    settings.setValue(MailCodePreferences::enabledKey, true);
    EXPECT_TRUE(center->bridgeOpen());
    EXPECT_EQ(log->startedPaths.size(), 2u);
}

TEST_F(MailCodeCenterTest, ABridgeThatCannotOpenIsTriedAgainAtTheNextChange) {
    // Has to be set before start(), because the factory copies the flag into a bridge when it
    // makes it.
    failStart = true;
    start();
    EXPECT_FALSE(center->bridgeOpen());
    failStart = false;
    // The key has nothing to do with mail codes; a change of whatever setting is enough for
    // another try. The flag reaches new bridges only, so success also shows that a fresh one was
    // made.
    settings.setValue(QStringLiteral("other"), true);
    EXPECT_TRUE(center->bridgeOpen());
}

TEST_F(MailCodeCenterTest, OnlyAClockChangeOfASecondShiftsCardsAndThePendingClear) {
    struct Case {
        double jump;
        bool shifts;
    };
    // The limit itself counts: 0.9 s is ignored, 1.0 s shifts. A jump backwards is judged by its
    // size, so an hour back shifts too.
    for (const Case& c : {Case{0.9, false}, Case{1.0, true}, Case{-3600, true}}) {
        SCOPED_TRACE(c.jump);
        pair();
        start();
        // The expiry is taken from the clock and not from kStart, since the jumps of earlier
        // rounds stay in the shared clock. The 30 is needed for a clear to be planned.
        deliver(5, BridgeMessage::code(mailCode(QStringLiteral("aa01"), clock->now() + 300, QStringLiteral("A"),
                                                std::nullopt, 30)));
        center->copyCode(QStringLiteral("aa01"), false);
        ASSERT_TRUE(center->clipboardClear());
        const double receivedAt = center->ui().board().cards[0].receivedAt;
        const double clearAt = center->clipboardClear()->plan.clearAt;
        clock->setNow(clock->now() + c.jump);
        clockChanges.change();
        settle();
        // With a jump of -3600 both times move back an hour, so the card's age and the wait for
        // the clear stay as they were.
        const double moved = c.shifts ? c.jump : 0;
        EXPECT_DOUBLE_EQ(center->ui().board().cards[0].receivedAt, receivedAt + moved);
        EXPECT_DOUBLE_EQ(center->clipboardClear()->plan.clearAt, clearAt + moved);
        center.reset();
    }
}

TEST_F(MailCodeCenterTest, WakeMeasuresTheClockAgainWithoutShifting) {
    pair();
    start();
    deliver(5, BridgeMessage::code(mailCode(QStringLiteral("aa01"), kStart + 300)));
    const double receivedAt = center->ui().board().cards[0].receivedAt;
    clock->setNow(clock->now() + 5);
    Q_EMIT events.didWake();
    // The stored offset must already match the new clock. If waking left the old one, the notice
    // below would find the 5 s and shift the card.
    EXPECT_DOUBLE_EQ(center->drift().offset, clock->bootTime());
    EXPECT_DOUBLE_EQ(center->ui().board().cards[0].receivedAt, receivedAt);
    // The change was taken in: a later notice finds nothing to shift.
    clockChanges.change();
    EXPECT_DOUBLE_EQ(center->ui().board().cards[0].receivedAt, receivedAt);
    // Sleeping is not a jump: the boot clock keeps counting.
    clock->sleep(600);
    clockChanges.change();
    EXPECT_DOUBLE_EQ(center->ui().board().cards[0].receivedAt, receivedAt);
}

TEST_F(MailCodeCenterTest, StopClosesTheBridgeAndHidesThePanel) {
    start();
    deliver(5, parcelleHello());
    EXPECT_TRUE(panelShown());
    center->stop();
    settle();
    EXPECT_FALSE(center->bridgeOpen());
    EXPECT_FALSE(panelShown());
    // A timer left behind would still call into a centre that has been stopped.
    EXPECT_TRUE(timers.pending().empty());
    // Observers are gone.
    Q_EMIT events.screenLocked();
    EXPECT_FALSE(center->screenLocked());
}

// The real listener: the socket exists exactly while codes are enabled.
TEST(MailCodeCenterSocket, TheSocketFollowsTheSwitch) {
    testing::TempDir dir;
    MemorySettingsStore settings;
    platform::FakePanelWindowSystem panels;
    CaptureShield shield{settings, panels};
    NotchViewModel model{NotchViewModel::Services{}};
    MailCodeCenter::Environment env;
    env.settings = &settings;
    env.peers = std::make_shared<platform::FakePeerVerifier>();
    env.socketPath = dir.path() / "sockets" / "bridge.sock";
    env.panels = &panels;
    env.shield = &shield;
    MailCodeCenter center(model, std::move(env));
    center.start();
    const auto path = dir.path() / "sockets" / "bridge.sock";
    // The directory was not made by the test, so its presence and mode are the work of the centre.
    // Socket 0600 and directory 0700 leave access to the owner alone.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // No event loop runs between the write and the check, so the socket has to be gone by the time
    // setValue returns.
    settings.setValue(MailCodePreferences::enabledKey, false);
    EXPECT_FALSE(std::filesystem::exists(path));
    settings.setValue(MailCodePreferences::enabledKey, true);
    EXPECT_TRUE(std::filesystem::exists(path));
    center.stop();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Over the real socket: the reply to a hello and the status after Allow, byte for byte.
TEST(MailCodeCenterSocket, AMailAppIsGreetedAndToldWhenAllowed) {
    testing::TempDir dir;
    MemorySettingsStore settings;
    platform::FakePanelWindowSystem panels;
    CaptureShield shield{settings, panels};
    NotchViewModel model{NotchViewModel::Services{}};
    model.setGeometry(testing::mailNotchGeometry());
    MailCodeCenter::Environment env;
    env.settings = &settings;
    env.peers = std::make_shared<platform::FakePeerVerifier>();
    env.socketPath = dir.path() / "sockets" / "bridge.sock";
    env.panels = &panels;
    env.shield = &shield;
    MailCodeCenter center(model, std::move(env));
    center.start();
    testing::RawClient client((dir.path() / "sockets" / "bridge.sock").string());
    ASSERT_TRUE(client.connected());
    client.write(testing::frameBytes(testing::helloFrom(QStringLiteral("parcelle"))));
    // The client and the centre share this thread, so the wait must run the event loop for the
    // hello to be read and answered. It gives up after 20 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.hasInput(); }, 20000));
    // A frame is a length of four bytes, highest byte first, and then the body: 0x51 is 5 × 16 + 1
    // = 81.
    const auto hello = client.readExactly(4 + 81);
    ASSERT_TRUE(hello);
    // The explicit length of 4 is needed because the text starts with zero bytes, where a plain C
    // string would end.
    EXPECT_EQ(hello->substr(0, 4), std::string("\0\0\0\x51", 4));
    EXPECT_NE(hello->find("\"state\":\"pending\""), std::string::npos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return center.ui().askingToPair(); }, 20000));
    center.ui().allow(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.hasInput(); }, 20000));
    // Compared as exact bytes, so the order of the keys and the absence of blanks matter. The body
    // is 40 bytes long, 44 with its length.
    const std::string status = R"({"state":"paired","type":"status","v":1})";
    const auto reply = client.readExactly(4 + status.size());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->substr(4), status);
}

}  // namespace
}  // namespace orbly
