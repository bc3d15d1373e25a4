/*
 * Gives tests a live-activity centre whose inputs they set by hand and whose output they read from
 * plain lists. Setters on the fake services store a value and then emit the change signal, which
 * reaches the centre by way of the view model; the monitors are fakes made on demand, with raw
 * pointers left in the fixture. SetUp builds the model and the centre, and a test then calls
 * startWith before it feeds anything. Replacing the model requires dropping the centre first and
 * calling make afterwards, since the centre is attached to one model.
 */
#pragma once

#include "app/activities/app_live_activity_center.h"
#include "app/activities/custom_activity_hub.h"
#include "app/activities/fake_activity_monitors.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/jar_layout.h"
#include "tests/kit/activities/activities_test_support.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The live-activity centre over fake monitors and fake services that publish what the
// test sets, a manual clock and settings in memory. Ears and peeks are recorded.
namespace orbly::testing {

// The playback controls do nothing and commands are only recorded, so the state changes solely
// through the setters. Each setter stores before it emits, because a listener reads the value back
// through the getters during the signal.
struct FakeNowPlayingFeed final : NowPlayingService {
    void start() override {}
    void stop() override {}
    void setActive(bool) override {}
    void markInactive() override {}
    void applyProviderState() override {}
    void updateResyncTimer() override {}
    std::optional<NowPlayingInfo> info() const override { return current; }
    std::optional<NowPlayingInfo> trackFlash() const override { return flash; }
    std::optional<QImage> artwork() const override { return image; }
    std::optional<RGBColor> tint() const override { return colour; }
    void perform(const NowPlayingCommand& command) override { commands.push_back(command); }
    void setInfo(const std::optional<NowPlayingInfo>& value) {
        current = value;
        Q_EMIT infoChanged();
    }
    void setFlash(const std::optional<NowPlayingInfo>& value) {
        flash = value;
        Q_EMIT trackFlashChanged();
    }
    void setArtwork(const std::optional<QImage>& newImage, const std::optional<RGBColor>& newTint) {
        // Both values are stored before either signal, so a listener to the first one never sees
        // the new image with the old tint.
        image = newImage;
        colour = newTint;
        Q_EMIT artworkChanged();
        Q_EMIT tintChanged();
    }
    std::optional<NowPlayingInfo> current;
    std::optional<NowPlayingInfo> flash;
    std::optional<QImage> image;
    std::optional<RGBColor> colour;
    std::vector<NowPlayingCommand> commands;
};

// Timers do not run down or fall due here: checkDue is empty, and a test publishes the next board
// or cycle itself.
struct FakeTimerFeed final : TimerService {
    void checkDue() override {}
    TimerBoard board() const override { return timers; }
    PomodoroCycle focus() const override { return cycle; }
    void setBoard(const TimerBoard& value) {
        timers = value;
        Q_EMIT boardChanged();
    }
    void setFocus(const PomodoroCycle& value) {
        cycle = value;
        Q_EMIT focusChanged();
    }
    TimerBoard timers;
    PomodoroCycle cycle;
};

struct FakeCalendarFeed final : CalendarService {
    void setPanelVisible(bool) override {}
    void stopRefreshTimer() override {}
    // Counts the request but leaves the list alone and emits nothing; new events come only from
    // setEvents.
    void refresh() override { ++refreshes; }
    QList<AgendaEvent> events() const override { return list; }
    void setEvents(const QList<AgendaEvent>& value) {
        list = value;
        Q_EMIT eventsChanged();
    }
    QList<AgendaEvent> list;
    int refreshes = 0;
};

// Reading afresh and reading the last snapshot give the same value, as there is no device behind
// it. An empty optional stands for no reading.
struct FakeBatteryFeed final : BatteryMonitor {
    void start() override {}
    std::optional<BatterySnapshot> readSnapshot() const override { return current; }
    std::optional<BatterySnapshot> snapshot() const override { return current; }
    void setSnapshot(const std::optional<BatterySnapshot>& value) {
        current = value;
        Q_EMIT snapshotChanged();
    }
    std::optional<BatterySnapshot> current;
};

// Paths are kept in the order they were added, duplicates included, while itemPaths returns them
// as a set, so adding one path twice shows as one item there and two in the list.
struct FakeShelfStore final : ShelfStore {
    std::set<QString> itemPaths() const override { return {added.begin(), added.end()}; }
    void save() override {}
    void add(const std::vector<QString>& paths) override { added.insert(added.end(), paths.begin(), paths.end()); }
    std::vector<QString> added;
};

// Everything but the title and the playing flag is fixed, so two calls with the same arguments
// describe the same track.
inline NowPlayingInfo track(const QString& title, bool playing = true) {
    return NowPlayingInfo(NowPlayingInfo::Source::adapter, title, QStringLiteral("Ørjan Nilsen"), QStringLiteral("Ærø"),
                          playing, 240, 12, std::nullopt, std::nullopt, std::nullopt);
}

// Seconds since 2001 → a date.
inline QDateTime dateAt(double seconds) {
    // The factor is applied before the cast, so fractions survive down to the millisecond: 0.5
    // becomes 500 ms after the reference date, not 0.
    return QDateTime::fromMSecsSinceEpoch(qint64((seconds + kReferenceDateOffset) * 1000), Qt::UTC);
}

// The title fills the first two arguments, so events with one title differ only in their times and
// link. Start and end are seconds since 2001, usually written as t0 plus an offset.
inline AgendaEvent meetingEvent(const QString& title, double start, double end, bool withLink = true) {
    return AgendaEvent(title, title, dateAt(start), dateAt(end), false, std::nullopt, QStringLiteral("Work"),
                       std::nullopt, std::nullopt,
                       withLink ? std::optional<QUrl>(QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij")))
                                : std::nullopt);
}

class CenterFixture : public ::testing::Test {
public:
    // Wall time of the fixture's start, seconds since 2001 (2025-01-15 09:00 UTC).
    static constexpr double t0 = 758624400;

    void SetUp() override {
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        // Home and runtime folder both point into the temporary directory, so the custom hub below
        // keeps away from the real user's files.
        variables["HOME"] = (dir / "home").string();
        variables["XDG_RUNTIME_DIR"] = runtime.string();
        model = std::make_unique<NotchViewModel>(
            NotchViewModel::Services{&shelf, &battery, &nowPlaying, &calendar, &timers});
        model->setTabs(TabPreferences({NotchTab::home, NotchTab::shelf}, NotchTab::home));
        make();
    }

    // The centre's callbacks write to published, peeks and opened, which are declared after it and
    // would be destroyed first. A fixture that overrides this has to call it before it drops its
    // model.
    void TearDown() override { center.reset(); }

    // A new centre (the old one goes first), attached to the model, callbacks installed.
    void make() {
        // After this the monitor pointers dangle until the factories have run again; a test must
        // not use them in between.
        center.reset();
        ActivityMonitorFactory factory;
        // The factories run when the centre asks for a monitor, so a slot stays null for a source
        // that has not been asked for yet.
        factory.privacy = [this] { return own(privacy); };
        factory.volume = [this] { return own(volume); };
        factory.bluetooth = [this] { return own(bluetooth); };
        factory.downloads = [this] { return own(downloads); };
        factory.drives = [this] { return own(drives); };
        factory.capsLock = [this] { return own(capsLock); };
        factory.micMute = [this] { return own(micMute); };
        factory.reminderFeed = [this] { return own(reminders); };
        factory.agents = [this](NotchViewModel&) { return own(agents); };
        factory.mailCodes = [this](NotchViewModel&) { return own(mailCodes); };
        // The one real part among the monitors: a hub on the fixture's clock. The variables are
        // read when the factory runs, so a test can change them until then.
        factory.custom = [this] {
            return std::make_unique<CustomActivityHub>(clock, testing::environmentWith(variables));
        };
        AppLiveActivityCenter::Options options;
        options.clock = clock;
        options.openURL = [this](const QUrl& url) { opened.push_back(url); };
        center = std::make_unique<AppLiveActivityCenter>(settings, std::move(factory), options);
        // The recorders are installed after the attachment, so anything published while attaching
        // is not in the lists.
        center->attachModel(*model);
        center->onEarsChanged = [this](const EarLayout& ears) { published.push_back(ears); };
        center->onPeek = [this](const LiveActivity& activity, double seconds) { peeks.push_back({activity, seconds}); };
        // The flag is read at each question, so a test can forbid and allow peeks midway without a
        // new centre.
        center->allowsPeek = [this](const LiveActivity&) { return allowPeeks; };
    }

    // What the controller does: start, then its first settings pass with these jar sources.
    void startWith(std::set<ActivitySource> sources) {
        // The jar sources are set before the settings pass so that the pass already sees them. The
        // final settle delivers what these calls queued.
        center->start();
        center->setJarSources(std::move(sources));
        center->applySettings();
        settle();
    }

    // Runs what was scheduled on the main thread.
    static void settle() { QCoreApplication::processEvents(); }

    // Takes seconds since 2001, the scale of t0, and converts to the clock's own: setNow(t0 + 60)
    // makes it 09:01 UTC.
    void setNow(double seconds) { clock->setNow(seconds + kReferenceDateOffset); }

    template <typename T>
    std::unique_ptr<T> own(T*& slot) {
        // Ownership goes to the caller and the slot keeps a plain pointer, valid as long as the
        // centre holds the monitor. Moving the unique_ptr does not move the object, so the address
        // stays right. A second call redirects the slot to the newer monitor.
        auto monitor = std::make_unique<T>();
        slot = monitor.get();
        return monitor;
    }

    struct Peek {
        LiveActivity activity;
        double seconds;
    };

    TempDir dir;
    // Initialised from dir, so it must stay declared after it.
    std::filesystem::path runtime = dir / "run";
    std::map<std::string, std::string> variables;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0, t0 + kReferenceDateOffset);
    MemorySettingsStore settings;
    FakeNowPlayingFeed nowPlaying;
    FakeTimerFeed timers;
    FakeCalendarFeed calendar;
    FakeBatteryFeed battery;
    FakeShelfStore shelf;
    // Declared after the feeds and the shelf it points to, so it is destroyed before them.
    std::unique_ptr<NotchViewModel> model;
    FakePrivacyMonitor* privacy = nullptr;
    FakeVolumeMonitor* volume = nullptr;
    FakeBluetoothMonitor* bluetooth = nullptr;
    FakeDownloadsMonitor* downloads = nullptr;
    FakeDriveMonitor* drives = nullptr;
    FakeCapsLockMonitor* capsLock = nullptr;
    FakeMicMuteController* micMute = nullptr;
    FakeReminderFeed* reminders = nullptr;
    FakeActivityCompanion* agents = nullptr;
    FakeActivityCompanion* mailCodes = nullptr;
    std::unique_ptr<AppLiveActivityCenter> center;
    std::vector<EarLayout> published;
    std::vector<Peek> peeks;
    std::vector<QUrl> opened;
    bool allowPeeks = true;
};

}  // namespace orbly::testing
