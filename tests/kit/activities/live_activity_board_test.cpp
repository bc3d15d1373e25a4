/*
 * Checks how LiveActivityBoard stores activities by source and what its ear layout shows of them.
 * Persistent activities go in through set and a single transient one through showTransient, both
 * subject to the enabled sources; earLayout then ranks the persistent ones into up to three slots
 * and adds the privacy state. The helpers build sample activities that compare equal when made
 * with the same arguments, which the change checks rely on. Time is passed in as a number wherever
 * it matters.
 */
#include "kit/activities/live_activity_board.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using Src = ActivitySource;

LiveActivity timer(double duration = 60) {
    return LiveActivity::Timer{u"Tea"_s, 100, duration};
}
LiveActivity music(bool playing) {
    return LiveActivity::NowPlaying{u"Song"_s, u"Band"_s, playing};
}
LiveActivity download() {
    return DownloadActivity(u"d1"_s, u"file.zip"_s, 0.4, 400);
}
// The start is a fixed UTC moment, so separate calls give equal meetings whatever the time or zone
// of the machine.
LiveActivity meeting() {
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    return LiveActivity::Meeting{u"Standup"_s, start, start.addSecs(900), true};
}
LiveActivity transcript(CallTranscriptActivity::State state = CallTranscriptActivity::State::transcribing) {
    return CallTranscriptActivity{state, 5, u"call-1"_s};
}

// Built from the full source list so that tests using it are not affected by a source being
// switched off.
const std::set<Src> kEverything(allActivitySources.begin(), allActivitySources.end());

TEST(LiveActivityBoard, SetReportsOnlyRealChanges) {
    LiveActivityBoard board({Src::timer});
    // Clearing an empty slot is no change, and neither is setting an equal timer again; a duration
    // of 90 instead of 60 is, and replaces the entry.
    EXPECT_FALSE(board.set(std::nullopt, Src::timer));
    EXPECT_TRUE(board.set(timer(), Src::timer));
    EXPECT_FALSE(board.set(timer(), Src::timer));
    EXPECT_TRUE(board.set(timer(90), Src::timer));
    EXPECT_EQ(board.persistent().at(Src::timer), timer(90));
    EXPECT_TRUE(board.set(std::nullopt, Src::timer));
    EXPECT_TRUE(board.persistent().empty());
}

TEST(LiveActivityBoard, DisabledSourcesStoreNothing) {
    LiveActivityBoard board({Src::nowPlaying});
    // A refused activity is reported as no change and is not stored.
    EXPECT_FALSE(board.set(timer(), Src::timer));
    EXPECT_TRUE(board.persistent().empty());
    EXPECT_FALSE(board.isEnabled(Src::timer));

    // A call transcript is allowed whatever the switches say.
    LiveActivityBoard empty;
    EXPECT_TRUE(empty.isEnabled(Src::callTranscript));
    EXPECT_TRUE(empty.set(transcript(), Src::callTranscript));
    EXPECT_EQ(empty.persistent().size(), 1u);
}

TEST(LiveActivityBoard, NarrowingTheEnabledSetDropsEntries) {
    LiveActivityBoard board(kEverything);
    board.set(timer(), Src::timer);
    board.set(music(true), Src::nowPlaying);
    board.set(transcript(), Src::callTranscript);
    ASSERT_TRUE(board.showTransient(LiveActivity::Volume{0.4, false}, 0, 2));

    // The timer goes because its source is now off, and the volume transient goes along with its
    // end time for the same reason. The transcript stays although it is missing from the new set.
    board.setEnabled({Src::nowPlaying});
    EXPECT_EQ(board.persistent().size(), 2u);
    EXPECT_TRUE(board.persistent().contains(Src::nowPlaying));
    EXPECT_TRUE(board.persistent().contains(Src::callTranscript));
    EXPECT_FALSE(board.transient().has_value());
    EXPECT_FALSE(board.transientUntil().has_value());

    board.setEnabled({});
    EXPECT_EQ(board.persistent().size(), 1u);
    EXPECT_TRUE(board.persistent().contains(Src::callTranscript));
}

TEST(LiveActivityBoard, TransientLivesUntilItsEnd) {
    LiveActivityBoard board({Src::volume});
    // A duration of zero would end at once, so it is refused.
    EXPECT_FALSE(board.showTransient(LiveActivity::Volume{0.4, false}, 10, 0));
    EXPECT_FALSE(board.showTransient(LiveActivity::CapsLock{true}, 10, 2));  // capsLock not enabled
    // Comparing with a fresh board shows that neither refused call left a trace.
    EXPECT_EQ(board, LiveActivityBoard({Src::volume}));

    ASSERT_TRUE(board.showTransient(LiveActivity::Volume{0.4, false}, 10, 1.6));
    // The end is the start plus the duration: 10 + 1.6 = 11.6.
    EXPECT_EQ(board.transientUntil(), 11.6);
    EXPECT_EQ(board.currentTransient(11), (LiveActivity::Volume{0.4, false}));
    EXPECT_FALSE(board.currentTransient(11.6).has_value());  // the end itself shows nothing
    EXPECT_FALSE(board.expireTransient(11.5));
    // transient() ignores the clock and keeps its value until expireTransient removes it, whereas
    // currentTransient already answers empty at the end time.
    EXPECT_TRUE(board.transient().has_value());
    EXPECT_TRUE(board.expireTransient(11.6));
    EXPECT_FALSE(board.transient().has_value());
    // Expiring reports true just for the call that removes something; here nothing is left.
    EXPECT_FALSE(board.expireTransient(20));

    board.showTransient(LiveActivity::Volume{0.5, false}, 0, 1);
    board.clearTransient();
    EXPECT_FALSE(board.transient().has_value());
    EXPECT_FALSE(board.transientUntil().has_value());
}

TEST(LiveActivityBoard, EarsShowTheMostImportantActivities) {
    LiveActivityBoard board(kEverything);
    // Music is stored first, yet the download takes the primary slot: importance decides, not the
    // order of the calls.
    board.set(music(false), Src::nowPlaying);
    board.set(download(), Src::download);
    EarLayout ears = board.earLayout(false);
    EXPECT_EQ(ears.primary, download());
    EXPECT_EQ(ears.secondary, music(false));
    EXPECT_FALSE(ears.tertiary.has_value());
    EXPECT_TRUE(ears.containsNowPlaying());
    EXPECT_FALSE(ears.primaryIsNowPlaying());

    // Four candidates: three show, or only the primary in minimal mode.
    board.set(timer(), Src::timer);
    board.set(meeting(), Src::meeting);
    // The ranking is meeting, timer, download, music. Music comes fourth and falls out, so the
    // layout no longer contains it although the board still does.
    ears = board.earLayout(false);
    EXPECT_EQ(ears.primary, meeting());
    EXPECT_EQ(ears.secondary, timer());
    EXPECT_EQ(ears.tertiary, download());
    EXPECT_EQ(ears.activities().size(), 3u);
    EXPECT_FALSE(ears.containsNowPlaying());

    const EarLayout minimal = board.earLayout(true);
    EXPECT_EQ(minimal.primary, meeting());
    EXPECT_FALSE(minimal.secondary.has_value());
    EXPECT_FALSE(minimal.tertiary.has_value());
    EXPECT_EQ(minimal.activities().size(), 1u);
}

TEST(LiveActivityBoard, FinishedActivitiesStayOutOfTheEars) {
    LiveActivityBoard board(kEverything);
    // The five entries that follow are results or notices rather than ongoing work. All of them
    // are stored, as the count of 5 confirms, but none may take a slot.
    board.set(CustomActivity(u"b"_s, u"Build"_s, u"hammer"_s, 1.0, CustomActivity::State::succeeded, std::nullopt),
              Src::custom);
    board.set(DictationActivity{DictationActivity::Phase::inserted(u"Mail"_s), 1, false}, Src::dictation);
    board.set(transcript(CallTranscriptActivity::State::ended), Src::callTranscript);
    board.set(LiveActivity::Charging{90, true}, Src::charging);
    board.set(LiveActivity::DownloadFinished{u"f"_s, u"/f"_s, 1}, Src::download);
    // Playing music would fill a slot if it were persistent. As a transient it does not, so the
    // ears leave transients out.
    board.showTransient(music(true), 0, 10);
    EXPECT_EQ(board.persistent().size(), 5u);

    const EarLayout ears = board.earLayout(false);
    EXPECT_TRUE(ears.activities().empty());
    EXPECT_TRUE(ears.isEmpty());

    // A failed dictation is hidden like an inserted one, while a listening one is shown: the phase
    // decides, not the source.
    board.set(DictationActivity{DictationActivity::Phase::failed(DictationError::of(DictationError::Kind::noSpeech)),
                                1, false},
              Src::dictation);
    EXPECT_TRUE(board.earLayout(false).isEmpty());
    board.set(DictationActivity{DictationActivity::Phase::listening(), 1, true}, Src::dictation);
    EXPECT_EQ(board.earLayout(false).primary->kind(), LiveActivity::Kind::dictation);
}

TEST(LiveActivityBoard, PrivacyDotsNeedTheirSwitch) {
    LiveActivityBoard board({Src::timer});
    // The privacy state is kept while its source is off and merely hidden from the layout. That is
    // why it appears after setEnabled without being set again.
    board.setPrivacy({true, false, false});
    EXPECT_EQ(board.earLayout(false).privacy, PrivacyState{});
    EXPECT_TRUE(board.earLayout(false).isEmpty());

    board.setEnabled({Src::privacy});
    EXPECT_EQ(board.earLayout(false).privacy, (PrivacyState{true, false, false}));

    board.setPrivacy({false, true, false});
    // Minimal mode leaves the dots alone, and they are enough to make the layout non-empty without
    // a primary activity.
    const EarLayout ears = board.earLayout(true);
    EXPECT_FALSE(ears.primary.has_value());
    EXPECT_FALSE(ears.isEmpty());
}

TEST(EarLayout, ListsFilledSlotsInOrder) {
    EarLayout ears;
    // The primary slot is left empty on purpose: activities() skips the gap and keeps slot order,
    // while isEmpty() looks at the primary and the dots and so still answers true.
    ears.secondary = timer();
    ears.tertiary = music(true);
    const auto activities = ears.activities();
    ASSERT_EQ(activities.size(), 2u);
    EXPECT_EQ(activities[0], timer());
    EXPECT_EQ(activities[1], music(true));
    // containsNowPlaying() finds music in the tertiary slot, but primaryIsNowPlaying() looks at
    // the first slot alone.
    EXPECT_TRUE(ears.containsNowPlaying());
    EXPECT_FALSE(ears.primaryIsNowPlaying());
    EXPECT_TRUE(ears.isEmpty());  // no primary, no dots

    // Paused music counts as now playing too.
    ears.primary = music(false);
    EXPECT_TRUE(ears.primaryIsNowPlaying());
    EXPECT_FALSE(ears.isEmpty());
}

}  // namespace
}  // namespace orbly
