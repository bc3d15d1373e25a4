/*
 * Drives a real VoiceNoteRouter, with a lambda for notes and a fake task store behind it, and
 * checks which outcome, callback and stored data a spoken text leads to. RouterFixture wires the
 * services so that task work runs on the calling thread, and its route() settles before it
 * returns, so a test can read the results on the next line. The fakes have to be set up before
 * route() is called. The last test builds its own services, because it must hold the task work
 * back until the router is destroyed.
 */
#include "app/dictation/voice_note_router.h"
#include "platform/calendar/task_store.h"
#include "tests/app/dictation/engine_fixture.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Outcome = VoiceNoteRouter::Outcome;
using Destination = VoiceNoteDestination;

// Used for the spoken moment, the router's calendar and the expected due times alike, so the
// results don't depend on the time zone of the machine.
const QTimeZone kBerlin("Europe/Berlin");
// Tuesday 10 March 2026, noon in Berlin.
const QDateTime kSpokenAt(QDate(2026, 3, 10), QTime(12, 0), kBerlin);

struct RouterFixture {
    // What addNote answers: true stores the text, false refuses it, and nullopt stands for having
    // no notes store. The lambda reads it on each call, so a test can change it after
    // construction.
    std::optional<bool> notesHaveRoom = true;
    QStringList notes;
    std::shared_ptr<platform::FakeTaskStore> tasks = std::make_shared<platform::FakeTaskStore>();
    std::unique_ptr<VoiceNoteRouter> router;
    std::vector<Outcome> completions;

    // The addNote lambda keeps this pointer, so the fixture must stay where it was built. Without
    // tasks the router gets a null store, while the fixture's own tasks pointer stays valid.
    explicit RouterFixture(bool withTasks = true) {
        VoiceNoteRouter::Services services;
        services.addNote = [this](const QString& text) -> std::optional<bool> {
            // The comparison with true matters: testing the optional by itself would also pass
            // when it holds false.
            if (notesHaveRoom == true) {
                notes << text;
            }
            return notesHaveRoom;
        };
        services.tasks = withTasks ? tasks : nullptr;
        // Runs the work before returning, so there is no worker thread to wait for.
        services.runTasks = [](std::function<void()> work) { work(); };
        services.calendar = Calendar(kBerlin);
        router = std::make_unique<VoiceNoteRouter>(std::move(services));
    }

    void route(const QString& text, Destination destination) {
        router->route(VoiceNote(text, kSpokenAt.toSecsSinceEpoch()), destination,
                      [this](Outcome outcome) { completions.push_back(outcome); });
        testing::settle();
    }
};

TEST(VoiceNoteRouterTest, Outcomes) {
    const struct {
        const char* name;
        const char* text;
        Destination destination;
        std::optional<bool> notesHaveRoom;
        bool serverUp;
        bool hasDefaultList;
        bool failsSaves;
        Outcome outcome;
        // Whether the callback runs. The rows for empty text and for a missing permission expect
        // lastOutcome() to change without any callback.
        bool completes;
        const char* message;
    } cases[] = {
        {"empty", "", Destination::notes, true, true, true, false, Outcome::empty(), false, "Nothing to save"},
        {"notes saved", "buy milk", Destination::notes, true, true, true, false, Outcome::sent(Destination::notes), true,
         "Saved to Notes"},
        {"notes full", "buy milk", Destination::notes, false, true, true, false, Outcome::failed(Destination::notes),
         true, "Couldn't create the note"},
        {"no notes store", "buy milk", Destination::notes, std::nullopt, true, true, false,
         Outcome::failed(Destination::notes), true, "Couldn't create the note"},
        {"reminder added", "buy milk", Destination::reminders, true, true, true, false,
         Outcome::sent(Destination::reminders), true, "Added to Reminders"},
        {"no default task list", "buy milk", Destination::reminders, true, true, false, false,
         Outcome::failed(Destination::reminders), true, "Couldn't add the reminder"},
        {"save refused", "buy milk", Destination::reminders, true, true, true, true,
         Outcome::failed(Destination::reminders), true, "Couldn't add the reminder"},
        {"server missing", "buy milk", Destination::reminders, true, false, true, false,
         Outcome::needsPermission(Destination::reminders), false,
         "Reminders need Evolution Data Server, which isn't running."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each row, so notes, tasks and completions from the row before can't
        // be counted again.
        RouterFixture f;
        f.notesHaveRoom = c.notesHaveRoom;
        f.tasks->setAvailable(c.serverUp);
        f.tasks->setHasDefaultList(c.hasDefaultList);
        f.tasks->setFailsSaves(c.failsSaves);
        f.route(QString::fromUtf8(c.text), c.destination);
        EXPECT_EQ(f.router->lastOutcome(), c.outcome);
        // Comparing whole vectors also catches a callback that runs twice.
        EXPECT_EQ(f.completions, c.completes ? std::vector<Outcome>{c.outcome} : std::vector<Outcome>{});
        EXPECT_EQ(c.outcome.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(f.notes, c.outcome == Outcome::sent(Destination::notes) ? QStringList{QString::fromUtf8(c.text)}
                                                                           : QStringList{});
        // A refused save and a missing default list still count as tries, so those rows expect one
        // entry in added(). With the server down the store must not be asked at all.
        const bool triedTasks = c.destination == Destination::reminders && c.serverUp;
        EXPECT_EQ(f.tasks->added().size(), triedTasks ? 1u : 0u);
    }
}

TEST(VoiceNoteRouterTest, ARemindersDueTimeBecomesItsDueAndAnAlarmAtThatMoment) {
    // The first row counts from the spoken moment: "tomorrow at 9" on 10 March gives 11 March,
    // 9:00 in Berlin. The title loses the words for the time and gains a capital, while the notes
    // keep the text as spoken.
    const struct {
        const char* text;
        QString title;
        std::optional<QDateTime> due;
        std::optional<QString> notes;
    } cases[] = {
        {"call mom tomorrow at 9", QStringLiteral("Call mom"), QDateTime(QDate(2026, 3, 11), QTime(9, 0), kBerlin),
         QStringLiteral("call mom tomorrow at 9")},
        {"buy milk", QStringLiteral("Buy milk"), std::nullopt, QStringLiteral("buy milk")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RouterFixture f;
        f.route(QString::fromUtf8(c.text), Destination::reminders);
        // Has to stop the test on failure, since front() below needs an element.
        ASSERT_EQ(f.tasks->added().size(), 1u);
        const platform::NewTask task = f.tasks->added().front();
        EXPECT_EQ(task.title, c.title);
        EXPECT_EQ(task.due, c.due);
        // Compared with the due time on purpose: both are set to the same moment, or both are
        // empty as for "buy milk".
        EXPECT_EQ(task.alarm, c.due);
        EXPECT_EQ(task.notes, c.notes);
    }
}

TEST(VoiceNoteRouterTest, WithoutTaskListsRemindersAreNeverAskedForAndNotesNeedNoPermission) {
    RouterFixture f(false);
    EXPECT_EQ(f.router->remindersAccess(), VoiceNoteRouter::RemindersAccess::denied);
    EXPECT_EQ(f.router->notesPermission(), VoiceNoteRouter::AutomationPermission::granted);
    f.route(QStringLiteral("buy milk"), Destination::reminders);
    EXPECT_EQ(f.router->lastOutcome(), Outcome::needsPermission(Destination::reminders));
    EXPECT_TRUE(f.completions.empty());

    RouterFixture up;
    // The access is read after a refresh each time the store's availability may have changed.
    up.router->refreshPermissions();
    EXPECT_EQ(up.router->remindersAccess(), VoiceNoteRouter::RemindersAccess::fullAccess);
    up.tasks->setAvailable(false);
    up.router->refreshPermissions();
    EXPECT_EQ(up.router->remindersAccess(), VoiceNoteRouter::RemindersAccess::denied);
}

// The table test above leans on this equality: if it ignored the destination, a failure reported
// for the wrong one would pass there.
TEST(VoiceNoteRouterTest, OutcomesAreEqualOnlyWithTheSameDestination) {
    EXPECT_EQ(Outcome::failed(Destination::notes), Outcome::failed(Destination::notes));
    EXPECT_NE(Outcome::failed(Destination::notes), Outcome::failed(Destination::reminders));
    EXPECT_NE(Outcome::sent(Destination::notes), Outcome::failed(Destination::notes));
    EXPECT_NE(Outcome::sent(Destination::reminders).message(), Outcome::sent(Destination::notes).message());
}

TEST(VoiceNoteRouterTest, ACompletionAfterTheRouterWentIsDropped) {
    std::function<void()> held;
    auto tasks = std::make_shared<platform::FakeTaskStore>();
    VoiceNoteRouter::Services services;
    services.tasks = tasks;
    // Parks the work instead of running it, so the test decides when it happens.
    services.runTasks = [&held](std::function<void()> work) { held = std::move(work); };
    auto router = std::make_unique<VoiceNoteRouter>(std::move(services));
    int completions = 0;
    router->route(VoiceNote(QStringLiteral("buy milk"), 0), Destination::reminders, [&](Outcome) { ++completions; });
    // The router goes while its work is still parked. The work that held() then runs must not
    // reach into the destroyed router, so it has to keep alive whatever it still uses.
    router.reset();
    held();
    testing::settle();
    EXPECT_EQ(completions, 0);
    // The reminder is saved all the same; only the callback is dropped.
    EXPECT_EQ(tasks->added().size(), 1u);
}

}  // namespace
}  // namespace orbly
