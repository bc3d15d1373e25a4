/*
 * Feeds agent events with hand-picked times into an AgentBoard and checks what it then holds and
 * shows. Each call to apply updates the sessions, the queue of approvals and the single current
 * notice, and returns the identifiers of the approvals it settled. Time enters only as an
 * argument, so expiry is tested by passing a later number to display or prune. Later expectations
 * within a test depend on the events applied before them, so the order of the calls matters.
 */
#include "kit/agents/agent_board.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Ids = QList<std::uint64_t>;

// Kept an aggregate so that tests can name just the fields they care about. Designated
// initializers must follow the order of declaration, so moving a field here breaks calls that name
// it. Session "s1", project "web" and the agent claude are assumed wherever a test leaves them
// out.
struct EventSpec {
    AgentEventKind kind;
    std::string session = "s1";
    std::string project = "web";
    std::optional<std::string> tool = std::nullopt;
    std::optional<std::string> preview = std::nullopt;
    std::optional<std::string> message = std::nullopt;
    std::optional<std::string> detail = std::nullopt;
    CodingAgent agent = CodingAgent::claude;
};

AgentEvent event(const EventSpec& spec) {
    AgentEvent e;
    e.agent = spec.agent;
    e.kind = spec.kind;
    e.sessionID = spec.session;
    e.project = spec.project;
    e.tool = spec.tool;
    e.preview = spec.preview;
    e.message = spec.message;
    e.detail = spec.detail;
    return e;
}

// Builds a request that always belongs to project "web". Passing std::nullopt for the tool or the
// preview is different from leaving the argument out, which gives "Bash" and "ls".
AgentEvent permission(std::string session, std::optional<std::string> tool = "Bash",
                      std::optional<std::string> preview = "ls") {
    return event({.kind = AgentEventKind::permissionRequest, .session = std::move(session), .tool = std::move(tool),
                  .preview = std::move(preview)});
}

AgentSessionKey key(const char* session, CodingAgent agent = CodingAgent::claude) {
    return {agent, QString::fromUtf8(session)};
}

// Keeps the order of the queue, so comparing the result checks the order as well as the contents.
QList<std::uint64_t> pendingIds(const AgentBoard& board) {
    QList<std::uint64_t> ids;
    for (const auto& approval : board.pending()) {
        ids.append(approval.id);
    }
    return ids;
}

class AgentBoardTest : public ::testing::Test {
protected:
    // Sessions go stale after 1800 seconds without an event and a notice lives for 4. GoogleTest
    // builds a new fixture for each test, so every one starts with an empty board.
    AgentBoard board{1800, 4};
};

TEST_F(AgentBoardTest, StartsEmpty) {
    EXPECT_EQ(board.sessionCount(), 0);
    EXPECT_TRUE(board.pending().isEmpty());
    EXPECT_EQ(board.peek(), std::nullopt);
    EXPECT_EQ(board.peekUntil(), std::nullopt);
    EXPECT_EQ(board.nextDeadline(), std::nullopt);
    // Even when work may be shown, an empty board has nothing to display.
    EXPECT_EQ(board.display(true, 0), std::nullopt);
}

TEST_F(AgentBoardTest, PermissionRequestsQueueAndCreateTheirSession) {
    // The result lists settled approvals, not queued ones, so a new request returns an empty list.
    // The second, identical request is queued in its own right under its own identifier.
    EXPECT_EQ(board.apply(permission("s1"), 1, 10), Ids{});
    EXPECT_EQ(board.apply(permission("s1"), 2, 11), Ids{});
    // Without an identifier the session is refreshed and nothing queues.
    EXPECT_EQ(board.apply(event({.kind = AgentEventKind::permissionRequest, .session = "s2", .project = ""}),
                          std::nullopt, 12),
              Ids{});
    EXPECT_EQ(pendingIds(board), (Ids{1, 2}));
    EXPECT_EQ(board.sessionCount(), 2);
    EXPECT_EQ(board.sessions().value(key("s2")).project, "");
    // The approval keeps the time of its own request, 10, although later events have touched the
    // session since. The parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(board.pending()[0], (PendingApproval{1, key("s1"), "web", "Bash", QString("ls"), 10}));

    // A request without a tool name waits as "Tool".
    board.apply(permission("s3", std::nullopt, std::nullopt), 3, 13);
    EXPECT_EQ(board.pending().last().tool, "Tool");
    EXPECT_EQ(board.pending().last().preview, std::nullopt);
}

TEST_F(AgentBoardTest, ToolFinishedSettlesTheFirstMatchingApprovalOnly) {
    // Approvals 1 and 2 are identical except for their identifiers, while 3 lacks a preview and 4
    // lacks a tool, so each finished event below can match in just one way.
    board.apply(permission("s1"), 1, 0);
    board.apply(permission("s1"), 2, 0);
    board.apply(permission("s1", "Bash", std::nullopt), 3, 0);
    board.apply(permission("s1", std::nullopt, "ls"), 4, 0);

    const auto finished = [](std::optional<std::string> tool, std::optional<std::string> preview) {
        return event({.kind = AgentEventKind::toolFinished, .tool = std::move(tool), .preview = std::move(preview)});
    };
    // Same tool, other preview: nothing settles.
    EXPECT_EQ(board.apply(finished("Bash", "pwd"), std::nullopt, 1), Ids{});
    // Both 1 and 2 fit, but one finished tool settles one approval, and the older goes first.
    EXPECT_EQ(board.apply(finished("Bash", "ls"), std::nullopt, 2), Ids{1});
    // An absent preview matches only an absent preview.
    EXPECT_EQ(board.apply(finished("Bash", std::nullopt), std::nullopt, 3), Ids{3});
    // An absent tool matches "Tool".
    EXPECT_EQ(board.apply(finished(std::nullopt, "ls"), std::nullopt, 4), Ids{4});
    EXPECT_EQ(pendingIds(board), Ids{2});
    // Another session's finished tool leaves this one's approval.
    EXPECT_EQ(board.apply(event({.kind = AgentEventKind::toolFinished, .session = "s9", .tool = "Bash", .preview = "ls"}),
                          std::nullopt, 5),
              Ids{});
    // The finished tool of "s9" created no session for it, and it left the last event of "s1" at 4
    // rather than 5.
    EXPECT_EQ(board.sessionCount(), 1);
    EXPECT_EQ(board.sessions().value(key("s1")).lastEvent, 4);
}

TEST_F(AgentBoardTest, SessionEventsSettleTheirApprovalsInQueueOrder) {
    board.apply(permission("s1"), 1, 0);
    board.apply(permission("s2"), 2, 0);
    board.apply(permission("s1", "Edit"), 3, 0);
    board.apply(permission("s1", "Read"), 4, 0);
    board.apply(permission("s2", "Read"), 5, 0);

    // A new prompt settles everything its session was waiting for, whatever the tool. The
    // identifiers come back in queue order even though those of "s2" lie between them.
    EXPECT_EQ(board.apply(event({.kind = AgentEventKind::promptSubmitted, .project = "api"}), std::nullopt, 1),
              (Ids{1, 3, 4}));
    EXPECT_EQ(pendingIds(board), (Ids{2, 5}));
    // The event's project replaces the earlier "web", and its time becomes the session's last
    // activity.
    EXPECT_EQ(board.sessions().value(key("s1")), (AgentBoard::Session{"api", 1}));

    // sessionEnded removes the session and raises no notice.
    EXPECT_EQ(board.apply(event({.kind = AgentEventKind::sessionEnded, .session = "s2"}), std::nullopt, 2), (Ids{2, 5}));
    EXPECT_FALSE(board.sessions().contains(key("s2")));
    EXPECT_EQ(board.peek(), std::nullopt);
}

TEST_F(AgentBoardTest, StoppedRaisesAFinishedNoticeEvenForAnUnknownSession) {
    board.apply(permission("gone"), 7, 0);
    // Ending a session the board does not know changes nothing for the others: "gone" still has
    // its approval afterwards.
    board.apply(event({.kind = AgentEventKind::sessionEnded, .session = "other"}), std::nullopt, 0);
    // The session "gone" is removed by stopped; its approval settles.
    EXPECT_EQ(board.apply(event({.kind = AgentEventKind::stopped, .session = "gone", .project = "shop"}), std::nullopt, 100),
              Ids{7});
    // The board holds one notice at a time, so this second one at time 100 replaces the one for
    // "shop". It runs out at 100 + 4 = 104.
    EXPECT_EQ(board.apply(event({.kind = AgentEventKind::stopped, .session = "never", .project = "api"}), std::nullopt, 100),
              Ids{});
    EXPECT_EQ(board.peek(), AgentPeek(AgentPeek::Finished{CodingAgent::claude, "api"}));
    EXPECT_EQ(board.peekUntil(), 104);
    EXPECT_EQ(board.sessionCount(), 0);
}

TEST_F(AgentBoardTest, NotificationsRaiseANoticeOnlyWhenNothingWaits) {
    board.apply(event({.kind = AgentEventKind::promptSubmitted}), std::nullopt, 0);
    const auto notification = [](std::optional<std::string> message, std::optional<std::string> detail,
                                 std::string session = "s1") {
        return event({.kind = AgentEventKind::notification, .session = std::move(session), .message = std::move(message),
                      .detail = std::move(detail)});
    };
    const AgentBoard before = board;
    // Three ways to stay quiet: a detail of permission_prompt even with a message, an empty
    // message, and no message. Each of them still counts as activity and moves the session's last
    // event to 5.
    for (const auto& quiet : {notification("Needs permission", "permission_prompt"), notification("", std::nullopt),
                              notification(std::nullopt, "idle_prompt")}) {
        EXPECT_EQ(board.apply(quiet, std::nullopt, 5), Ids{});
        EXPECT_EQ(board.peek(), std::nullopt);
        EXPECT_EQ(board.sessions().value(key("s1")).lastEvent, 5);
    }
    board.apply(permission("s1"), 1, 6);
    // This message would raise a notice on its own, but approval 1 of the same session is still
    // waiting.
    board.apply(notification("Waiting for input", std::nullopt), std::nullopt, 7);
    EXPECT_EQ(board.peek(), std::nullopt);

    // A session that is not on the board still raises one.
    board.apply(notification("Waiting for input", std::nullopt, "elsewhere"), std::nullopt, 8);
    EXPECT_EQ(board.peek(), AgentPeek(AgentPeek::Notice{CodingAgent::claude, "web", "Waiting for input"}));
    EXPECT_FALSE(board.sessions().contains(key("elsewhere")));
    EXPECT_NE(board, before);
}

TEST_F(AgentBoardTest, NoticeLivesForItsDuration) {
    board.apply(event({.kind = AgentEventKind::stopped}), std::nullopt, 100);
    // The first argument is false here, so a notice shows even when working sessions are not to be
    // displayed.
    ASSERT_TRUE(board.display(false, 103.9));
    EXPECT_TRUE(board.display(false, 103.9)->get<AgentDisplay::Peek>());
    // The lifetime excludes its end: raised at 100, the notice shows at 103.9 and no longer at
    // 104. Asking for the display does not remove it.
    EXPECT_EQ(board.display(false, 104), std::nullopt);
    // Still stored until pruned: the deadline lies in the past.
    EXPECT_EQ(board.nextDeadline(), 104);
    // prune reports whether it removed anything, and its limit agrees with display: nothing goes
    // at 103.9, the notice goes at 104.
    EXPECT_FALSE(board.prune(103.9));
    EXPECT_TRUE(board.prune(104));
    EXPECT_EQ(board.peek(), std::nullopt);
    EXPECT_EQ(board.peekUntil(), std::nullopt);
    EXPECT_EQ(board.nextDeadline(), std::nullopt);

    board.apply(event({.kind = AgentEventKind::stopped}), std::nullopt, 200);
    // Dismissing clears the notice at once, although it would have run until 204.
    board.dismissPeek();
    EXPECT_EQ(board.peek(), std::nullopt);
    EXPECT_EQ(board.display(false, 200), std::nullopt);
}

TEST_F(AgentBoardTest, IdleSessionsArePrunedUnlessTheyWait) {
    board.apply(event({.kind = AgentEventKind::promptSubmitted, .session = "idle"}), std::nullopt, 0);
    board.apply(permission("waiting"), 1, 0);
    // Only the idle session has a deadline, 0 + 1800. A session with a waiting approval
    // contributes none, which is why none is left once the idle one is pruned.
    EXPECT_EQ(board.nextDeadline(), 1800);
    EXPECT_FALSE(board.prune(1799.9));
    EXPECT_TRUE(board.prune(1800));
    EXPECT_FALSE(board.sessions().contains(key("idle")));
    EXPECT_TRUE(board.sessions().contains(key("waiting")));
    EXPECT_EQ(board.nextDeadline(), std::nullopt);
    EXPECT_FALSE(board.prune(1e9));

    // Resolving the approval touches its session, which may then go stale.
    EXPECT_EQ(board.resolve(1, 2000)->id, 1u);
    // The approval left the queue with the first call, so resolving it again finds nothing and
    // returns no value.
    EXPECT_EQ(board.resolve(1, 2000), std::nullopt);
    EXPECT_EQ(board.nextDeadline(), 3800);
}

TEST_F(AgentBoardTest, DisplayPrefersApprovalsThenNoticeThenWork) {
    // Sets up all three kinds of display at once: a working session last active at 10, a notice
    // that lives from 20 to 24, and two approvals.
    board.apply(event({.kind = AgentEventKind::promptSubmitted, .session = "b2", .project = "late"}), std::nullopt, 10);
    board.apply(event({.kind = AgentEventKind::stopped, .session = "x"}), std::nullopt, 20);
    board.apply(permission("p", "Bash", "ls"), 1, 21);
    board.apply(permission("q", "Edit", std::nullopt), 2, 21);

    const auto shown = board.display(true, 22);
    ASSERT_TRUE(shown);
    const auto* approval = shown->get<AgentDisplay::Approval>();
    ASSERT_TRUE(approval);
    EXPECT_EQ(approval->approval.id, 1u);
    // Counts the approvals behind the one shown, not the whole queue of two.
    EXPECT_EQ(approval->queued, 1);

    board.resolve(1, 22);
    board.resolve(2, 22);
    // The notice is still live, so it shows again.
    ASSERT_TRUE(board.display(true, 23));
    EXPECT_EQ(board.display(true, 23)->get<AgentDisplay::Peek>()->peek,
              AgentPeek(AgentPeek::Finished{CodingAgent::claude, "web"}));

    // After the notice: the most recent session, counting stale ones not yet pruned.
    const auto working = board.display(true, 30);
    ASSERT_TRUE(working);
    EXPECT_EQ(*working, AgentDisplay(AgentDisplay::Working{CodingAgent::claude, "web", 3}));
    // Working sessions are shown only when the first argument allows it, unlike approvals and
    // notices.
    EXPECT_EQ(board.display(false, 30), std::nullopt);
}

TEST_F(AgentBoardTest, WorkingTieGoesToTheFirstIdentifier) {
    // Both sessions were last active at 10, and "b2" was added first, so neither time nor
    // insertion order can explain why "a1" is shown.
    board.apply(event({.kind = AgentEventKind::promptSubmitted, .session = "b2", .project = "second"}), std::nullopt, 10);
    board.apply(event({.kind = AgentEventKind::promptSubmitted, .session = "a1", .project = "first"}), std::nullopt, 10);
    EXPECT_EQ(board.display(true, 10), AgentDisplay(AgentDisplay::Working{CodingAgent::claude, "first", 2}));

    // Comparing the QStrings directly would give the other answer: the emoji is stored as a
    // surrogate pair that begins with 0xD83D, which is lower than 0xFF5E.
    AgentBoard codePoints(1800, 4);
    // U+FF5E sorts before U+1F600 by code point, after it by UTF-16 unit.
    codePoints.apply(event({.kind = AgentEventKind::promptSubmitted, .session = "\U0001F600", .project = "emoji"}),
                     std::nullopt, 1);
    codePoints.apply(event({.kind = AgentEventKind::promptSubmitted, .session = "\uFF5E", .project = "tilde"}),
                     std::nullopt, 1);
    EXPECT_EQ(codePoints.display(true, 1)->get<AgentDisplay::Working>()->project, "tilde");
}

TEST(AgentSessionKey, AgentsKeepTheirSessionsApart) {
    AgentBoard board(1800, 4);
    board.apply(event({.kind = AgentEventKind::promptSubmitted, .session = "same"}), std::nullopt, 0);
    board.apply(event({.kind = AgentEventKind::promptSubmitted, .session = "same", .agent = CodingAgent::codex}),
                std::nullopt, 0);
    EXPECT_EQ(board.sessionCount(), 2);
    // Unequal keys may share a hash without harming a QHash, so this asks for more than
    // correctness: the agent has to take part in the hash too.
    EXPECT_NE(qHash(key("same")), qHash(key("same", CodingAgent::codex)));
    EXPECT_EQ(qHash(key("same")), qHash(key("same")));
}

TEST(AgentText, Texts) {
    // An empty project drops the words that would introduce it, so no text ends in a dangling "in"
    // or separator.
    EXPECT_EQ(AgentText::finished(CodingAgent::claude, "web"), "Claude finished in web");
    EXPECT_EQ(AgentText::finished(CodingAgent::codex, ""), "Codex finished");
    EXPECT_EQ(AgentText::working(CodingAgent::claude, "web", 1), "Claude \u00B7 web");
    EXPECT_EQ(AgentText::working(CodingAgent::codex, "", 1), "Codex is working");
    // From two sessions on, the text gives only the number and ignores the agent and the project.
    EXPECT_EQ(AgentText::working(CodingAgent::claude, "web", 3), "3 agents working");
    EXPECT_EQ(AgentText::working(CodingAgent::claude, "web", 2), "2 agents working");

    PendingApproval approval{1, key("s"), "web", "Bash", std::nullopt, 0};
    // The title of an approval uses the longer name "Claude Code", where the texts above say
    // "Claude". It is worked out from the current fields, so the changes below show up at once.
    EXPECT_EQ(approval.title(), "Claude Code \u00B7 web");
    approval.project.clear();
    approval.key.agent = CodingAgent::codex;
    EXPECT_EQ(approval.title(), "Codex");
}

TEST(AgentText, MiddleTruncated) {
    const QString thirty = "abcdefghijklmnopqrstuvwxyz0123";
    // The ellipsis counts towards the limit. Of 10 places 9 are left, and the odd one goes to the
    // front: five characters, the ellipsis, four characters. A limit of 9 leaves 8, split evenly.
    EXPECT_EQ(AgentText::middleTruncated(thirty, 10), "abcde\u20260123");
    EXPECT_EQ(AgentText::middleTruncated(thirty, 9), "abcd\u20260123");
    // One place remains beside the ellipsis and goes to the front, so nothing is kept from the
    // end. A limit of 1 leaves no place for any text, and the string comes back whole.
    EXPECT_EQ(AgentText::middleTruncated(thirty, 2), "a\u2026");
    EXPECT_EQ(AgentText::middleTruncated(thirty, 1), thirty);
    // Text exactly as long as the limit is left alone.
    EXPECT_EQ(AgentText::middleTruncated("abcdefghij", 10), "abcdefghij");
    // Characters, not code units: flags and skin tones stay whole.
    const QString flags = QString::fromUtf8("🇩🇪🇫🇷🇮🇹🇪🇸👍🏽");
    // The string has five visible characters but 20 UTF-16 units, four for each. With a limit of
    // 4, three characters remain beside the ellipsis: two from the front and one from the back.
    EXPECT_EQ(AgentText::middleTruncated(flags, 4), QString::fromUtf8("🇩🇪🇫🇷\u2026👍🏽"));
}

}  // namespace
}  // namespace orbly
