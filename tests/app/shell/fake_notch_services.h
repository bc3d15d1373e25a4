/*
 * Replaces the shell's services with doubles that do no real work: they answer from public fields
 * and keep what they were told. A test sets fields such as payload, takesDrops or snapshot to
 * choose the answers, and reads back others such as dropped, starts or commands. The doubles built
 * with a CallLog hold it by reference, so calls on different doubles land in one list in call
 * order, and the log must outlive them. Just some of the overrides write to the log; the rest are
 * silent, so a missing entry does not prove that a call was not made.
 */
#pragma once

#include "app/shell/notch_services.h"
#include "tests/app/shell/shell_fixture.h"

#include <memory>
#include <set>

namespace orbly::test {

// Services that record what the shell asks of them into a shared log.
struct FakeShelf : ShelfStore {
    explicit FakeShelf(CallLog& log) : log(log) {}
    std::set<QString> itemPaths() const override { return {}; }
    void save() override { log.add(QStringLiteral("shelf.save")); }
    DragPayload dragPayload() const override { return payload; }
    void setDragPayload(DragPayload value) override {
        payload = value;
        log.add(QStringLiteral("shelf.dragPayload=") + toString(value));
    }
    // The drop is kept before the answer is given, so a test can look at a refused drop too. The
    // optional id is ignored and nothing is logged.
    bool acceptDrop(const DropData& drop, const std::optional<QUuid>&) override {
        dropped = drop;
        return takesDrops;
    }
    void schedulePrune() override { log.add(QStringLiteral("shelf.schedulePrune")); }
    CallLog& log;
    DragPayload payload = DragPayload::none;
    bool takesDrops = true;
    DropData dropped;
};

struct FakeBatteryMonitor : BatteryMonitor {
    void start() override { ++starts; }
    std::optional<BatterySnapshot> readSnapshot() const override { return snapshot; }
    int starts = 0;
    // What a reading finds; none: a computer without a battery.
    std::optional<BatterySnapshot> snapshot;
};

struct FakeNowPlaying : NowPlayingService {
    explicit FakeNowPlaying(CallLog& log) : log(log) {}
    void start() override {}
    void stop() override {}
    void setActive(bool) override {}
    void markInactive() override {}
    void applyProviderState() override {}
    void updateResyncTimer() override {}
    // Follows the playing field alone: start, stop and markInactive do not change it.
    bool hasInfo() const override { return playing; }
    void perform(const NowPlayingCommand& command) override { commands.push_back(command); }
    CallLog& log;
    bool playing = true;
    std::vector<NowPlayingCommand> commands;
};

struct FakeCenter : LiveActivityCenter {
    explicit FakeCenter(CallLog& log) : log(log) {}
    bool minimal() const override { return minimal_; }
    void setMinimal(bool value) override { minimal_ = value; }
    void setJarSources(const std::set<ActivitySource>&) override {}
    void start() override {}
    void stop() override {}
    void applySettings() override {}
    void publishEars() override { log.add(QStringLiteral("center.publishEars")); }
    void republishEars() override {}
    void handlePowerTransition(const PowerTransitionEvent&) override {}
    std::optional<QUrl> meetingJoinURL(Point, const NotchGeometry&) const override { return meetingURL; }
    void syncModelActivities() override { log.add(QStringLiteral("center.syncModelActivities")); }
    void refreshReminderFeed(bool) override { log.add(QStringLiteral("center.refreshReminderFeed")); }
    // There is one slot for all sources, so an activity from a second source replaces the first.
    // True means the value differs from the stored one: clearing a board that is already empty
    // returns false.
    bool setBoardActivity(const std::optional<LiveActivity>& activity, ActivitySource) override {
        const bool changed = activity != boardActivity;
        boardActivity = activity;
        return changed;
    }
    // The set holds the exceptions, so every source counts as enabled until a test adds it here.
    bool isSourceEnabled(ActivitySource source) const override { return !disabled.contains(source); }
    CallLog& log;
    bool minimal_ = false;
    std::optional<QUrl> meetingURL;
    std::optional<LiveActivity> boardActivity;
    std::set<ActivitySource> disabled;
};

struct FakeBasket : BasketController {
    explicit FakeBasket(CallLog& log) : log(log) {}
    bool isShown() const override { return shown; }
    void hide() override {
        shown = false;
        log.add(QStringLiteral("basket.hide"));
    }
    void show(Point) override {
        shown = true;
        log.add(QStringLiteral("basket.show"));
    }
    CallLog& log;
    bool shown = false;
};

struct FakeCoach : CoachController {
    explicit FakeCoach(CallLog& log) : log(log) {}
    // Other events leave no trace, so they cannot disturb a test that compares the whole log.
    void send(CoachEvent event) override {
        if (event == CoachEvent::gestureUsed) {
            log.add(QStringLiteral("coach.gestureUsed"));
        }
    }
    CallLog& log;
};

}  // namespace orbly::test
