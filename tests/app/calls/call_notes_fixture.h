/*
 * Runs the call-notes controller in a test with no real window, sound server or waiting. The
 * harness constructor prepares the fake screen, the view model and the default settings. start()
 * then builds the controller from the chosen options, hooks up the editor, attaches it and
 * switches it on. Callbacks passed to the controller write back into the harness's public members,
 * which a test reads to see what was done. The timers, the stores and now() share one manual
 * clock, so advance() moves time for all of them.
 */
#pragma once

#include "app/calls/call_notes_controller.h"
#include "app/calls/call_notes_panel.h"
#include "app/calls/call_notes_panel_tabs.h"
#include "app/shell/feature_bus.h"
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "app/shell/palette_extension_registry.h"
#include "kit/foundation/clock.h"
#include "kit/notch/notch_geometry.h"
#include "platform/feedback/screen_reader.h"
#include "platform/input/fake_global_hot_keys.h"
#include "platform/platform.h"
#include "tests/app/calls/calendar_fixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

namespace orbly::test {

// The note's editor: records what the controller does to it.
class FakeTextView final : public CallNoteTextView {
public:
    QString text;
    // An index into text in QString units. Inserts happen here, and replaceText() moves it to
    // wherever the caller says.
    qsizetype caret = 0;
    bool inWindow = true;
    bool refuses = false;
    int focused = 0;

    bool replaceText(const QString& value, qsizetype at) override {
        // A refusal returns before anything is written, so text and caret keep their old values.
        if (refuses) {
            return false;
        }
        text = value;
        caret = at;
        return true;
    }
    void insertAtSelection(const QString& value) override {
        // With text "ab" and caret 1, inserting "xy" gives "axyb" and caret 3, so a second insert
        // follows the first.
        text.insert(caret, value);
        caret += value.size();
    }
    bool isInWindow() const override { return inWindow; }
    void focus() override { ++focused; }
};

// The notes window without a window: its state as the controller set it.
class FakeCallNotesPanel final : public CallNotesPanel {
public:
    Rect currentFrame;
    double opacity = 1;
    bool visible = false;
    bool key = false;
    // Counts calls, not changes: setting the same frame twice adds two.
    int framesSet = 0;
    int orderedFront = 0;

    Rect frame() const override { return currentFrame; }
    void setFrame(const Rect& frame) override {
        currentFrame = frame;
        ++framesSet;
    }
    void setContentOpacity(double value) override { opacity = value; }
    void orderFront() override {
        visible = true;
        ++orderedFront;
    }
    void orderOut() override {
        // Cleared before the key state, so a handler run by setKey(false) already finds
        // isVisible() false.
        visible = false;
        setKey(false);
    }
    void makeKey() override {
        // A hidden window can't become key, so makeKey() has an effect only after orderFront().
        if (visible) {
            setKey(true);
        }
    }
    bool isVisible() const override { return visible; }
    bool isKey() const override { return key; }

    // The user clicks into the window (true) or elsewhere.
    void setKey(bool value) {
        // A repeated value stops here, so the handler runs once per change, and hiding a window
        // that isn't key stays silent.
        if (key == value) {
            return;
        }
        // Stored before the handler runs, so isKey() called from it gives the new value.
        key = value;
        if (onKeyChanged) {
            onKeyChanged(value);
        }
    }
};

// The calendar service with events set by the test.
class FakeCalendar final : public CalendarService {
public:
    QList<AgendaEvent> list;
    void setPanelVisible(bool) override {}
    void stopRefreshTimer() override {}
    void refresh() override {}
    QList<AgendaEvent> events() const override { return list; }
    void publish(QList<AgendaEvent> events) {
        // The list is replaced before the signal, so a slot that calls events() reads the new
        // events. Assigning list directly changes it without a signal.
        list = std::move(events);
        Q_EMIT eventsChanged();
    }
};

// One 1920×1080 display with a virtual notch at its top centre.
inline NotchGeometry testGeometry() {
    ScreenMetrics metrics;
    metrics.frame = {0, 0, 1920, 1080};
    return *NotchGeometry::notchStyle(metrics, true);
}

// A call-notes controller over fakes: the fake platform (settings in memory, hot keys,
// screen reader, clipboard), a manual clock and its timers, a note store in a temporary
// folder (or none), the panel and editor fakes, the app's bus and palette registry.
struct CallNotesHarnessOptions {
    // False leaves the controller's store unset; harness store() still works on the folder.
    bool store = true;
    // False passes no panel factory, so the harness's panel pointer stays null.
    bool panel = true;
    bool geometry = true;
};

class CallNotesHarness {
public:
    using Options = CallNotesHarnessOptions;

    // The options type lives outside the class because a nested struct's member initialisers can't
    // be used in this default argument while the class is incomplete. No controller exists yet, so
    // a test can change settings or events before start().
    explicit CallNotesHarness(Options options = {}) : options_(options) {
        // This downcast, like those in the accessors below, is valid because the platform comes
        // from createFake().
        auto& screens = static_cast<platform::FakeScreenService&>(platform->screens());
        platform::ScreenInfo display;
        display.id = QStringLiteral("one");
        display.frame = {0, 0, 1920, 1080};
        display.visibleFrame = display.frame;
        screens.setScreens({display});
        NotchViewModel::Services modelServices;
        modelServices.calendar = &calendar;
        model = std::make_unique<NotchViewModel>(modelServices);
        if (options.geometry) {
            model->setGeometry(testGeometry());
        }
        platform->settings().registerDefaults(CallNotesPreferences::registrationDefaults());
    }

    ~CallNotesHarness() {
        // Null when the test did not call start(). Detaching here happens while all the members
        // the controller points to are still alive.
        if (controller) {
            controller->detach();
        }
    }

    // The controller made, attached and switched on.
    CallNotesController& start() {
        CallNotesController::Services services(*platform, *clock);
        services.schedule = timers.scheduler();
        services.detector = std::make_unique<CallDetector>(CallAppCatalog::standard(), *platform);
        if (options_.store) {
            // Same folder and clock as store(), so a test reads back the files the controller
            // writes.
            services.store = CallNoteStore{std::filesystem::path(folder.path().toStdString()) / "Call Notes", clock};
        }
        if (options_.panel) {
            services.makePanel = [this] {
                auto made = std::make_unique<FakeCallNotesPanel>();
                // The controller owns the panel; this pointer only observes it and is valid as
                // long as the controller keeps it. panelsMade shows whether a panel was reused or
                // made again.
                panel = made.get();
                ++panelsMade;
                return made;
            };
        }
        services.extensions = [this] { return &registry; };
        services.openSettings = [this] { ++settingsShown; };
        // Read at each call, so a test can flip the flag after start().
        services.captureProtected = [this] { return captureProtected; };
        services.revealFile = [this](const QString& file) { revealed.push_back(file); };
        services.openFolder = [this](const QString& folder) { opened.push_back(folder); };
        // Calendar, locale and zone are fixed so that dates and times in notes don't depend on the
        // machine.
        services.calendar = Calendar(kBerlin);
        services.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        services.timeZone = kBerlin;
        controller = std::make_unique<CallNotesController>(std::move(services));
        // Attached before the controller is switched on, so anything it writes on start already
        // has an editor.
        controller->ui().editor().attach(&editor);
        FeatureEnvironment environment;
        environment.model = model.get();
        environment.bus = &bus;
        controller->attach(environment);
        controller->setEnabled(true);
        return *controller;
    }

    QDateTime now() const {
        // Seconds become whole milliseconds by rounding, since truncation could lose one to
        // floating-point error. The result is in UTC: the starting 09:00 in Berlin reads 08:00.
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(clock->now() * 1000)), Qt::UTC);
    }
    // Time passes; the waits that fall due run.
    void advance(double seconds) { timers.advance(seconds); }
    // The queued hops run.
    static void settle() {
        // Several passes, because work run in one may queue more for the next.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    SettingsStore& settings() { return platform->settings(); }
    platform::FakeScreenReader& screenReader() {
        return static_cast<platform::FakeScreenReader&>(platform->screenReader());
    }
    platform::FakeGlobalHotKeys& hotKeys() { return static_cast<platform::FakeGlobalHotKeys&>(platform->hotKeys()); }
    CallNoteStore store() const {
        return CallNoteStore{std::filesystem::path(folder.path().toStdString()) / "Call Notes", clock};
    }
    // Every note file's modification count by the store: the files in the folder.
    std::vector<std::filesystem::path> noteFiles() const {
        std::vector<std::filesystem::path> files;
        // With the error code, a folder that doesn't exist yet gives an empty list instead of an
        // exception. The order of the files is unspecified.
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(store().directory, error)) {
            if (entry.path().extension() == ".md") {
                files.push_back(entry.path());
            }
        }
        return files;
    }

    // 2025-03-07 09:00 in Berlin, a Friday.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000, berlin(2025, 3, 7, 9, 0));
    // Built from clock, which must therefore be declared first.
    ManualTimers timers{clock};
    std::unique_ptr<platform::Platform> platform = platform::Platform::createFake();
    QTemporaryDir folder;
    FeatureBus bus;
    PaletteExtensionRegistry registry;
    FakeCalendar calendar;
    std::unique_ptr<NotchViewModel> model;
    FakeTextView editor;
    FakeCallNotesPanel* panel = nullptr;
    int panelsMade = 0;
    int settingsShown = 0;
    bool captureProtected = false;
    std::vector<QString> revealed;
    std::vector<QString> opened;
    // Declared after the objects it uses, so it is destroyed before them.
    std::unique_ptr<CallNotesController> controller;

private:
    Options options_;
};

}  // namespace orbly::test
