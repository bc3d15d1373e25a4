/*
 * Feeds commands to a CustomActivityStore and checks the effect each one returns and the entries
 * it leaves behind. Commands come either from JSON lines through the real parser or straight from
 * the command helper, and the number passed with each is the current time, so no clock is
 * involved. A store is built with its expiry time; entries are created by start or progress,
 * changed in place, and leave through end, expiry or the removal of their owner process. Because
 * state builds up within a test, the order of the apply calls matters.
 */
#include "kit/activities/custom_activity_protocol.h"
#include "kit/activities/custom_activity_store.h"

#include "tests/kit/activities/activities_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

using Action = CustomActivityCommand::Action;
using Effect = CustomActivityStore::Effect;

// Uses EXPECT rather than ASSERT because a gtest ASSERT cannot return from a function with a
// result. A line that does not parse is therefore reported with its text, and the test carries on
// with a default command.
CustomActivityCommand parsed(const char* line) {
    auto command = CustomActivityProtocol::parse(QString::fromUtf8(line));
    EXPECT_TRUE(command) << line;
    return command.value_or(CustomActivityCommand{});
}

// Skips the parser and leaves all fields but action and id at their defaults, which suits checks
// that depend on the id alone.
CustomActivityCommand command(Action action, QString id) {
    CustomActivityCommand result;
    result.action = action;
    result.id = std::move(id);
    return result;
}

TEST(CustomActivityStore, HoldsSixteenActivities) {
    CustomActivityStore store(1800);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(store.apply(command(Action::start, QStringLiteral("job-%1").arg(i)), i), Effect::of(Effect::Kind::changed));
    }
    // A full copy lets the later comparison show that refused commands change nothing at all, not
    // merely that the count stays at 16.
    const CustomActivityStore full = store;
    EXPECT_EQ(store.apply(command(Action::start, QStringLiteral("job-16")), 20), Effect::of(Effect::Kind::full));
    // Progress on an unknown id would create an entry, so it meets the same limit as start.
    EXPECT_EQ(store.apply(command(Action::progress, QStringLiteral("job-16")), 20), Effect::of(Effect::Kind::full));
    EXPECT_EQ(store, full);
    // Ids already held need no new slot, so both update and a repeated start still work at the
    // limit.
    EXPECT_EQ(store.apply(command(Action::update, QStringLiteral("job-3")), 21), Effect::of(Effect::Kind::changed));
    EXPECT_EQ(store.apply(command(Action::start, QStringLiteral("job-4")), 21), Effect::of(Effect::Kind::changed));
    // Ending job-5 frees one slot, which lets job-16 in after its earlier refusal and brings the
    // count back to 16.
    EXPECT_EQ(store.apply(command(Action::end, QStringLiteral("job-5")), 22).kind, Effect::Kind::ended);
    EXPECT_EQ(store.apply(command(Action::start, QStringLiteral("job-16")), 23), Effect::of(Effect::Kind::changed));
    EXPECT_EQ(store.entries().size(), 16u);
}

TEST(CustomActivityStore, NewIdsTakeTheirTitleFromTheId) {
    CustomActivityStore store(1800);
    // The title is derived by turning "-" and "_" into spaces and raising the first letter:
    // "build-ios_app" becomes "Build ios app". The text "40%" arrives as 0.4, and a missing symbol
    // falls back to "terminal".
    EXPECT_EQ(store.apply(parsed(R"({"action":"progress","id":"build-ios_app","progress":"40%"})"), 5),
              Effect::of(Effect::Kind::changed));
    const auto current = store.current();
    ASSERT_TRUE(current);
    EXPECT_EQ(*current, CustomActivity(QStringLiteral("build-ios_app"), QStringLiteral("Build ios app"),
                                       QStringLiteral("terminal"), 0.4, CustomActivity::State::running, std::nullopt));
    EXPECT_EQ(titleFromActivityID(QStringLiteral("x")), "X");
    // Ending an id that is not held creates nothing and is told apart from a real end by its own
    // effect.
    EXPECT_EQ(store.apply(command(Action::end, QStringLiteral("other")), 6), Effect::of(Effect::Kind::unknownID));
}

TEST(CustomActivityStore, EndBuildsTheFinalActivity) {
    CustomActivityStore store(1800);
    store.apply(parsed(R"({"action":"start","id":"a","title":"Build","symbol":"hammer","progress":0.5,"message":"m"})"), 1);
    // An end without a status counts as success and lifts progress from 0.5 to 1.0, while title,
    // symbol and message carry over from the entry.
    EXPECT_EQ(store.apply(parsed(R"({"action":"end","id":"a"})"), 2),
              Effect::endedWith(CustomActivity(QStringLiteral("a"), QStringLiteral("Build"), QStringLiteral("hammer"),
                                               1.0, CustomActivity::State::succeeded, QStringLiteral("m"))));
    EXPECT_TRUE(store.entries().empty());

    store.apply(parsed(R"({"action":"start","id":"b","title":"Test","progress":0.3})"), 3);
    // Status "1" means failure here. Title and message are taken from the end command, but its
    // symbol and progress are not: the result keeps "terminal" and 0.3 instead of "xmark" and 1.
    EXPECT_EQ(store.apply(parsed(R"({"action":"end","id":"b","status":"1","title":"Tests","message":"2 failed","symbol":"xmark","progress":1})"), 4),
              Effect::endedWith(CustomActivity(QStringLiteral("b"), QStringLiteral("Tests"), QStringLiteral("terminal"),
                                               0.3, CustomActivity::State::failed, QStringLiteral("2 failed"))));

    store.apply(parsed(R"({"action":"start","id":"c"})"), 5);
    // With no progress ever reported, a failed end leaves it unset rather than inventing 0 or 1.
    EXPECT_EQ(store.apply(parsed(R"({"action":"end","id":"c","status":"fail"})"), 6)
                  .activity->progress,
              std::nullopt);
}

TEST(CustomActivityStore, StartReplacesUpdateChangesInPlace) {
    CustomActivityStore store(1800);
    store.apply(parsed(R"({"action":"start","id":"a","title":"Build","symbol":"hammer","progress":0.5,"message":"m","pid":4242})"), 1);
    // A second start with a bare id resets progress and message but keeps the title, symbol and
    // pid from the first.
    store.apply(parsed(R"({"action":"start","id":"a"})"), 2);
    const CustomActivityStore::Entry& entry = store.entries().at(QStringLiteral("a"));
    EXPECT_EQ(entry.activity, CustomActivity(QStringLiteral("a"), QStringLiteral("Build"), QStringLiteral("hammer"),
                                             std::nullopt, CustomActivity::State::running, std::nullopt));
    EXPECT_EQ(entry.pid, 4242);
    EXPECT_EQ(entry.updatedAt, 2);

    // The two commands merge: message and progress come from the first, the title from the second,
    // and the symbol survives from the original start.
    store.apply(parsed(R"({"action":"update","id":"a","message":"linking","progress":1})"), 3);
    store.apply(parsed(R"({"action":"progress","id":"a","title":"Ship"})"), 4);
    const CustomActivityStore::Entry& updated = store.entries().at(QStringLiteral("a"));
    // Progress 1.0 keeps it running: only end finishes it.
    EXPECT_EQ(updated.activity, CustomActivity(QStringLiteral("a"), QStringLiteral("Ship"), QStringLiteral("hammer"),
                                               1.0, CustomActivity::State::running, QStringLiteral("linking")));
    EXPECT_EQ(updated.updatedAt, 4);
}

TEST(CustomActivityStore, OwnersExpiryAndCurrent) {
    CustomActivityStore store(0);
    // Zero and NaN both end up as an expiry time of 1.
    EXPECT_EQ(store.staleAfter(), 1);
    EXPECT_EQ(CustomActivityStore(std::numeric_limits<double>::quiet_NaN()).staleAfter(), 1);

    CustomActivityStore owned(100);
    // With a limit of 100 the entries fall due at 100, 110 and 120, so the earliest, 100, is the
    // next expiry.
    owned.apply(parsed(R"({"action":"start","id":"owned","pid":500})"), 0);
    owned.apply(parsed(R"({"action":"start","id":"loose"})"), 10);
    owned.apply(parsed(R"({"action":"start","id":"dead","pid":600})"), 20);
    EXPECT_EQ(owned.ownerPIDs(), (std::set<std::int32_t>{500, 600}));
    EXPECT_EQ(owned.nextExpiry(), 100);

    const auto alive = [](std::int32_t pid) { return pid == 500; };
    EXPECT_FALSE(owned.expire(99, alive));
    // The owner is alive: renewed, not removed.
    EXPECT_FALSE(owned.expire(100, alive));
    EXPECT_EQ(owned.entries().at(QStringLiteral("owned")).updatedAt, 100);
    // Renewal at 100 moves "owned" to 200, which leaves "loose" at 110 as the next one due.
    EXPECT_EQ(owned.nextExpiry(), 110);
    // At 120 "loose" has no owner to renew it, and "dead" is exactly due with pid 600 not alive,
    // so both go.
    EXPECT_TRUE(owned.expire(120, alive));
    EXPECT_EQ(owned.entries().size(), 1u);
    EXPECT_TRUE(owned.entries().contains(QStringLiteral("owned")));

    EXPECT_FALSE(owned.removeOwned(999));
    // "loose" comes back without a pid, so removing the entries of process 500 must leave it in
    // place.
    owned.apply(parsed(R"({"action":"start","id":"loose"})"), 130);
    EXPECT_TRUE(owned.removeOwned(500));
    EXPECT_EQ(owned.entries().size(), 1u);
    EXPECT_FALSE(owned.removeOwned(500));

    // The latest update wins, which rules out "c" at 4; "a" and "b" tie at 5, and the smaller id
    // is chosen although "b" came first.
    CustomActivityStore tie(100);
    tie.apply(parsed(R"({"action":"start","id":"b"})"), 5);
    tie.apply(parsed(R"({"action":"start","id":"a"})"), 5);
    tie.apply(parsed(R"({"action":"start","id":"c"})"), 4);
    EXPECT_EQ(tie.current()->id, "a");
    EXPECT_FALSE(CustomActivityStore(100).current());
    EXPECT_FALSE(CustomActivityStore(100).nextExpiry());
}

}  // namespace
}  // namespace orbly
