/*
 * Exercises AgentActivityService through its real socket: hook clients send agent events, and the
 * tests check the card on display, the board behind it and the reply each client gets. A held
 * request stays on the board until an answer, a later event of its session, a hang-up or a
 * switch-off ends it. The fixture's presentable flag decides whether the service may hold
 * requests, and announced collects the ids of new approvals. Time on the board moves only when a
 * test advances the manual clock.
 */
#include "app/agents/agent_activity_service.h"

#include "kit/foundation/clock.h"
#include "tests/app/agents/agent_service_fixture.h"
#include "tests/support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace orbly {
namespace {

using testing::HookClient;
using testing::kAllowLine;
using testing::kAskLine;
using testing::permission;

// The service on a real socket in a private folder, its board on a manual clock.
class AgentActivityServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag is read on each call, so a test can change it between two requests without
        // setting the callback again.
        service.canPresent = [this] { return presentable; };
        service.onNewApproval = [this](const PendingApproval& approval) { announced.push_back(approval.id); };
        service.setActive(true);
        ASSERT_TRUE(service.isActive());
    }

    AgentActivityService::Options options() {
        AgentActivityService::Options o;
        o.socketPath = (dir.path() / "Orbly" / "orbly.sock").string();
        o.clock = clock;
        return o;
    }

    // Sends a request the service holds, and waits until it is on the board.
    std::unique_ptr<HookClient> waitingRequest(const AgentEvent& event) {
        // Counting from the current number lets this work while other requests wait. Returning
        // only once the request is on the board also fixes the order of ids: of two calls in a
        // row, the first gets the lower id.
        const auto before = service.waitingCount();
        auto client = std::make_unique<HookClient>(path(), event, true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return service.waitingCount() == before + 1; }, 20000));
        return client;
    }
    // Sends a request that gets no reply, and waits until the service closed it.
    void send(const AgentEvent& event, bool wantsReply = false) {
        HookClient client(path(), event, wantsReply);
        // An empty outcome means the connection was closed without a reply line. It also tells the
        // caller that the service is done with the connection.
        EXPECT_EQ(client.outcome(), std::string());
    }

    // Null means either that nothing is on display or that something other than an approval is,
    // such as a peek. Tests call it again after each step, because an answer or event can replace
    // the card.
    const AgentDisplay::Approval* shownApproval() const {
        return service.display() ? service.display()->get<AgentDisplay::Approval>() : nullptr;
    }
    std::string path() const { return service.socketPath(); }

    testing::TempDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100);
    // options() reads dir and clock, and members are initialized in the order they are declared,
    // so both must stay above the service.
    AgentActivityService service{options()};
    bool presentable = true;
    std::vector<std::uint64_t> announced;
};

TEST_F(AgentActivityServiceTest, TheSocketIsPrivateToTheUser) {
    struct stat info {};
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask drops the file type bits from st_mode, leaving the permissions: 0600 lets only the
    // owner read and write the socket, and 0700 below keeps others out of its folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir.path() / "Orbly").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AgentActivityServiceTest, RequestsQueueAndTheAnswerGoesToItsOwnClient) {
    auto first = waitingRequest(permission("s1", "Bash", "make"));
    auto second = waitingRequest(permission("s2", "Edit", "main.cpp"));
    ASSERT_NE(shownApproval(), nullptr);
    EXPECT_EQ(shownApproval()->approval.id, 1u);
    // The count covers the requests behind the shown one: two waiting give 1, and after the first
    // answer it is 0. Both ids are announced on arrival, though only the first has its card shown.
    EXPECT_EQ(shownApproval()->queued, 1);
    EXPECT_EQ(announced, (std::vector<std::uint64_t>{1, 2}));

    service.answer(1, AgentDecision::allow);
    EXPECT_EQ(first->outcome(), kAllowLine);
    ASSERT_NE(shownApproval(), nullptr);
    EXPECT_EQ(shownApproval()->approval.id, 2u);
    EXPECT_EQ(shownApproval()->queued, 0);
    EXPECT_TRUE(second->stillWaiting());

    // An id no longer waiting changes nothing.
    const AgentBoard board = service.board();
    // Id 1 has been answered and 99 was never given out. Comparing the whole board catches a side
    // effect on the request still waiting.
    service.answer(1, AgentDecision::deny);
    service.answer(99, AgentDecision::deny);
    EXPECT_EQ(service.board(), board);
    EXPECT_TRUE(second->stillWaiting());
    service.answer(2, AgentDecision::deny);
    EXPECT_EQ(second->outcome(), testing::kDenyLine);
}

// What each later event does to a request waiting in session s1 (Bash, "ls -la").
TEST_F(AgentActivityServiceTest, LaterEventsOfTheSessionSettleAWaiterWithAsk) {
    using K = AgentEventKind;
    struct Case {
        const char* name;
        AgentEvent event;
        bool settles;
    };
    AgentEvent permissionNotice = testing::agentEvent(K::notification);
    permissionNotice.detail = "permission_prompt";
    permissionNotice.message = "Claude needs your permission to use Bash";
    // With settles true the waiter gets the ask line; otherwise it must stay on the board under
    // the same id. The two toolFinished cases differ only in the command, "ls -la" against "pwd",
    // so matching the tool name alone is not enough.
    const Case cases[] = {
        {"prompt", testing::agentEvent(K::promptSubmitted), true},
        {"prompt elsewhere", testing::agentEvent(K::promptSubmitted, "s2"), false},
        {"the same tool finished", testing::agentEvent(K::toolFinished, "s1", "shop", "Bash", "ls -la"), true},
        {"another call finished", testing::agentEvent(K::toolFinished, "s1", "shop", "Bash", "pwd"), false},
        {"permission notification", permissionNotice, false},
        {"stopped", testing::agentEvent(K::stopped), true},
        {"session ended", testing::agentEvent(K::sessionEnded), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto waiter = waitingRequest(permission());
        // Ids keep rising from case to case, so the id is read and not assumed. The fallback to 0
        // avoids a null pointer if no card is shown.
        const auto id = shownApproval() ? shownApproval()->approval.id : 0;
        // The event's own connection never gets a reply line.
        send(c.event);
        if (c.settles) {
            EXPECT_EQ(waiter->outcome(), kAskLine);
            EXPECT_EQ(shownApproval(), nullptr);
        } else {
            EXPECT_TRUE(waiter->stillWaiting());
            ASSERT_NE(shownApproval(), nullptr);
            EXPECT_EQ(shownApproval()->approval.id, id);
            // Answering ends the held request within its own case and proves that the ignored
            // event left it answerable.
            service.answer(id, AgentDecision::allow);
            EXPECT_EQ(waiter->outcome(), kAllowLine);
        }
        // A permission notification shows no peek either.
        if (c.event.detail == std::optional<std::string>("permission_prompt")) {
            EXPECT_FALSE(service.board().peek());
        }
        // Switching off and on empties the board, so sessions of one case cannot affect the next.
        service.setActive(false);
        service.setActive(true);
    }
}

TEST_F(AgentActivityServiceTest, AClientThatStopsWaitingLeavesTheBoard) {
    auto first = waitingRequest(permission("s1"));
    auto second = waitingRequest(permission("s2"));
    QSignalSpy changes(&service, &AgentActivityService::displayChanged);
    first->hangUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.waitingCount() == 1; }, 20000));
    ASSERT_NE(shownApproval(), nullptr);
    EXPECT_EQ(shownApproval()->approval.id, 2u);
    EXPECT_EQ(service.board().pending().size(), 1);
    // The spy was created after both requests arrived, so it counts only the hang-up. Removing the
    // first card and showing the second must come as one change, not two.
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(AgentActivityServiceTest, RequestsThatAreNotHeld) {
    struct Case {
        const char* name;
        bool presentable;
        AgentEvent event;
        bool wantsReply;
        std::string reply;
        qsizetype sessions;
    };
    const Case cases[] = {
        // Nothing can show a card: "ask" at once, and the session is not even recorded.
        {"cannot present", false, permission(), true, kAskLine, 0},
        // A request nobody waits for only records its session.
        {"no reply wanted", true, permission(), false, "", 1},
        {"reply wanted for a prompt", true, testing::agentEvent(AgentEventKind::promptSubmitted), true, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presentable = c.presentable;
        HookClient client(path(), c.event, c.wantsReply);
        EXPECT_EQ(client.outcome(), c.reply);
        // Lets work still queued in the event loop run before the board is inspected.
        QCoreApplication::processEvents();
        EXPECT_EQ(service.board().sessionCount(), c.sessions);
        EXPECT_TRUE(service.board().pending().isEmpty());
        EXPECT_EQ(service.waitingCount(), 0);
        service.setActive(false);
        service.setActive(true);
    }
    EXPECT_TRUE(announced.empty());
    // A line that is not an agent message is closed without a reply.
    HookClient garbage(path(), std::string(R"({"type":"activity","version":1})"));
    EXPECT_EQ(garbage.outcome(), std::string());
}

TEST_F(AgentActivityServiceTest, SwitchingOffClosesWaitersWithoutAReplyAndIdsKeepCounting) {
    auto waiter = waitingRequest(permission());
    service.setActive(false);
    // Unlike a request settled by a later event, which gets the ask line, this one gets no line at
    // all.
    EXPECT_EQ(waiter->outcome(), std::string());
    EXPECT_FALSE(service.display());
    EXPECT_FALSE(std::filesystem::exists(path()));
    EXPECT_FALSE(service.expiryTimer().isActive());

    service.setActive(true);
    EXPECT_EQ(service.board(), AgentBoard(AgentActivityService::staleAfter, AgentActivityService::peekDuration));
    auto next = waitingRequest(permission("s9"));
    ASSERT_NE(shownApproval(), nullptr);
    // The request before the switch-off had id 1, so this one gets 2 although the board is new. A
    // late answer to the old id therefore cannot hit the new request.
    EXPECT_EQ(shownApproval()->approval.id, 2u);
    service.stop();
    EXPECT_EQ(next->outcome(), std::string());
}

// The peek of a stopped session goes when the expiry timer fires at its end; an empty
// board arms nothing.
TEST_F(AgentActivityServiceTest, ThePeekEndsByTheExpiryTimer) {
    service.setShowWorking(false);
    EXPECT_FALSE(service.expiryTimer().isActive());
    send(testing::agentEvent(AgentEventKind::stopped));
    ASSERT_TRUE(service.display());
    const auto* peek = service.display()->get<AgentDisplay::Peek>();
    ASSERT_NE(peek, nullptr);
    EXPECT_EQ(peek->peek, AgentPeek(AgentPeek::Finished{CodingAgent::claude, QStringLiteral("shop")}));
    ASSERT_TRUE(service.expiryTimer().isActive());
    // The interval is in milliseconds. After 3.99 s at most 4010 - 3990 = 20 ms remain, which is
    // under the 50 ms minimum, so the timer is set to 50. Another 0.02 s brings the clock to 4.01
    // s, past the end of the peek.
    EXPECT_EQ(service.expiryTimer().interval(), 4010);
    EXPECT_EQ(service.expiryTimer().timerType(), Qt::PreciseTimer);

    // Early: the timer runs again for the rest, at least 0.05 s.
    clock->advance(3.99);
    // Firing the timeout by name avoids a real wait of four seconds. The cast is needed because
    // the service hands out its timer as const.
    QMetaObject::invokeMethod(const_cast<QTimer*>(&service.expiryTimer()), "timeout");
    EXPECT_TRUE(service.display());
    EXPECT_EQ(service.expiryTimer().interval(), 50);
    clock->advance(0.02);
    QMetaObject::invokeMethod(const_cast<QTimer*>(&service.expiryTimer()), "timeout");
    EXPECT_FALSE(service.display());
    EXPECT_FALSE(service.expiryTimer().isActive());
}

}  // namespace
}  // namespace orbly
