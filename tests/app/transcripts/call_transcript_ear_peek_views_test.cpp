/*
 * Loads the QML views for a call transcript's ear and peek offscreen and checks their text, icons,
 * rings, hit zones and clicks. A load helper turns a state into a live activity, builds a new
 * engine over the shared model, and leaves the view in the fixture, where the checks look items up
 * by name. Time comes from the test's own now or from the snapshot date in NotchLook. Tests that
 * need a click or button to do something also call makeController, which puts the real controller
 * and saved operations over a store in a temporary directory.
 */
#include "app/activities/activity_glyphs.h"
#include "app/compose/app_qml_types.h"
#include "app/shell/activity_hit_zones.h"
#include "app/shell/feature_bus.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "app/transcripts/call_transcript_activity_views.h"
#include "app/transcripts/call_transcript_controller.h"
#include "app/transcripts/saved_transcript_operations.h"
#include "app/transcripts/transcript_store_worker.h"
#include "app/transcripts/transcripts_qml_types.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/foundation/clock.h"
#include "kit/transcripts/call_transcript_preferences.h"
#include "kit/transcripts/transcript_markdown.h"
#include "platform/clipboard/system_clipboard.h"
#include "tests/app/transcripts/transcript_test_support.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {
namespace ear_peek_test {

using State = CallTranscriptActivity::State;

// Expected times are offsets from this start, so 75 seconds later reads 1:15.
const double kStartedAt = secondsSinceReferenceDate(1'800'000'000);
// Names the stored document, while kCallID names the call it came from. The peek matches on the
// call and copies by this ID.
const QString kSavedID = QStringLiteral("0A0A0A0A-0000-4000-8000-00000000000A");
const QString kCallID = QStringLiteral("call-1");

// Start and call are the same for each state, so cases differ by state alone and a save recorded
// for kCallID belongs to this activity.
CallTranscriptActivity activity(State state) { return CallTranscriptActivity{state, kStartedAt, kCallID}; }

// A panel that only remembers what it was told.
struct FakePanel final : CallTranscriptPanel {
    // Keeps a reference to the log, so the log has to outlive the panel. The fixture declares
    // panelLog before the controller for that reason.
    explicit FakePanel(QStringList& log) : log(log) {}
    void attach(NotchViewModel*) override {}
    // Visibility changes here and not when wanted is set. The two log words tell an update that
    // shows the panel from one that leaves it hidden.
    void update() override {
        visible = wanted;
        log << (wanted ? "shown" : "update");
    }
    bool isVisible() const override { return visible; }
    void orderOut() override {
        visible = false;
        log << "hidden";
    }
    QStringList& log;
    bool visible = false;
};

// The five views offscreen over the app's model, a controller with saved transcripts on
// disk, and a wall clock of the test's own.
class CallTranscriptEarPeekViews : public ::testing::Test {
protected:
    // The QML types have to be registered before an engine loads a view that imports them, so this
    // happens here and not in fresh.
    CallTranscriptEarPeekViews() : clock(0, testing::kTranscriptStart.toSecsSinceEpoch()) {
        registerAppQmlTypes();
        registerTranscriptsQmlTypes();
        settings.registerDefaults(CallTranscriptPreferences::defaults());
        CallTranscriptModel::Environment env;
        // Passed as a plain pointer: the clipboard is declared before the model and so is
        // destroyed after it.
        env.clipboard = &clipboard;
        // Zone and locale are pinned because the copy test compares the full rendered Markdown,
        // which must not vary with the machine's settings.
        env.timeZone = QTimeZone::utc();
        env.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        model = std::make_unique<CallTranscriptModel>(std::move(env));
    }
    // The views go while the model and notch they point to still exist. The snapshot date sits in
    // a shared object and would freeze the clock of whichever test runs next.
    void TearDown() override {
        fixture_.reset();
        NotchLook::shared().setSnapshotDate({});
    }
    // The saved operations are built first because the controller takes them as a service. Both
    // get the same worker, so their store work goes through one queue.
    void makeController() {
        CallTranscriptSavedOperations::Services saved(*model, settings, clock);
        saved.store = worker;
        // Scheduled work is dropped here and in the controller's services below, so nothing that
        // waits for a timer runs during a test.
        saved.schedule = [](double, std::function<void()>) {};
        auto operations = std::make_shared<CallTranscriptSavedOperations>(std::move(saved));
        CallTranscriptController::Services services(settings, clock);
        services.schedule = [](double, std::function<void()>) {};
        services.store = worker;
        services.saved = operations;
        services.makePanel = [this](CallTranscriptModel&) { return std::make_unique<FakePanel>(panelLog); };
        controller = std::make_unique<CallTranscriptController>(std::move(services), *model);
        FeatureEnvironment environment;
        // The same notch that loadPeek sets the peek on.
        environment.model = &notch;
        environment.bus = &bus;
        controller->attach(environment);
    }
    // A new engine for each view: the fixture keeps only its last root.
    void fresh() {
        // The new fixture is built before the assignment destroys the old one. Item pointers found
        // earlier belong to the old engine and must not be used after this.
        fixture_ = std::make_unique<test::QmlFixture>();
        corvana::prepareEngine(fixture_->engine());
        // The views object is looked up by engine, so a new engine needs its model and clock set
        // again.
        auto& views = CallTranscriptActivityViews::of(fixture_->engine());
        views.setModel(model.get());
        // Read through the member at call time, so a test moves the clock by assigning now without
        // reloading the view.
        views.setNow([this] { return now; });
    }
    test::QmlFixture& fixture() { return *fixture_; }
    // A part of the ears as the notch draws it: the generic glyph handing its slot to ours.
    bool loadGlyph(const QVariantMap& glyph, const char* part) {
        fresh();
        const bool loaded = fixture().loadData(QByteArrayLiteral("import QtQuick\nimport Orbly.App\n"
                                                                 "ActivityGlyph { property var given; glyph: given }"),
                                               {{QStringLiteral("given"), glyph}});
        if (loaded) {
            fixture().root()->setProperty("part", QString::fromLatin1(part));
            // Larger than the 18-point ear, so the centre of its button lies inside the window and
            // can be clicked.
            fixture().window()->resize(60, 60);
            auto* root = qobject_cast<QQuickItem*>(fixture().root());
            // The size is taken after the part is set, since the part decides what is shown and so
            // how much room it asks for.
            root->setSize({root->implicitWidth(), root->implicitHeight()});
            fixture().settle();
        }
        return loaded;
    }
    bool loadEarGlyph(State state) {
        return loadGlyph(ActivityGlyphs::earGlyph(LiveActivity(activity(state)), true, kStartedAt, palette), "earGlyph");
    }
    // The value is built for the moment of the start, yet the view reads 0:05 with now at 5.3
    // seconds: the text follows the clock given in fresh, not the time passed here.
    bool loadEarValue(State state) {
        return loadGlyph(ActivityGlyphs::chipValue(LiveActivity(activity(state)), kStartedAt, std::nullopt, palette),
                         "earValue");
    }
    bool loadPeek(State state) {
        // The peek is set before the view loads, so its first bindings already see the activity.
        notch.setPeek(LiveActivity(activity(state)));
        fresh();
        const bool loaded = fixture().load(QUrl(QStringLiteral("qrc:/Orbly/App/activities/qml/PeekView.qml")),
                                           {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&notch)},
                                            {QStringLiteral("notchWidth"), 180},
                                            {QStringLiteral("notchHeight"), 32}});
        if (loaded) {
            fixture().window()->resize(420, 80);
            // The root is stretched over the whole window by hand, as the notch that would lay it
            // out is not part of this test.
            qobject_cast<QQuickItem*>(fixture().root())->setSize({420, 80});
            fixture().settle();
        }
        return loaded;
    }
    QQuickItem* item(const char* name) { return fixture().findItem(QString::fromLatin1(name)); }
    // A missing item gives an invalid QVariant, which converts to an empty string, 0 or false.
    QVariant prop(const char* name, const char* property) {
        QQuickItem* found = item(name);
        return found ? found->property(property) : QVariant();
    }
    // The border is a grouped property, so its width sits on an object behind the item. The -1
    // tells a missing item or border from a real width of 0.
    double borderWidth(const char* name) {
        QQuickItem* found = item(name);
        QObject* border = found ? found->property("border").value<QObject*>() : nullptr;
        return border ? border->property("width").toDouble() : -1;
    }
    // Zones are looked up by engine, so this answers for the view loaded last.
    bool hasZone(const char* id) {
        return ActivityHitZones::of(fixture().engine()).zones().contains(QString::fromLatin1(id));
    }
    // Store work finishes on the worker first, then its answers are delivered here. Handling an
    // answer can queue more work, hence several rounds instead of one.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            worker->waitUntilIdle();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Declared before the worker, so the directory is still there while the worker winds down.
    testing::TempDir base;
    std::shared_ptr<SerialTranscriptStoreWorker> worker =
        std::make_shared<SerialTranscriptStoreWorker>(TranscriptStore::defaultRoot(base.path()));
    // Members are destroyed in reverse order, so what the model and controller hold by reference
    // or pointer has to stay above them.
    ManualClock clock;
    MemorySettingsStore settings;
    platform::FakeSystemClipboard clipboard;
    std::unique_ptr<CallTranscriptModel> model;
    QStringList panelLog;
    FeatureBus bus;
    NotchViewModel notch{NotchViewModel::Services{}};
    // Goes before what it was given.
    std::unique_ptr<CallTranscriptController> controller;
    const ActivityGlyphs::Palette palette;
    std::unique_ptr<test::QmlFixture> fixture_;
    // Chosen between two whole seconds: the clock shows 0:05 with 0.7 seconds left until it
    // changes.
    double now = kStartedAt + 5.3;
};

TEST_F(CallTranscriptEarPeekViews, TheDotsAndTheGlyphsZoneFollowTheState) {
    // The ring marks a paused transcript. The click zone exists while the transcript is going, but
    // not in a snapshot, so the last case differs from the first by its zone alone.
    const struct {
        State state;
        bool snapshot;
        bool ring;
        bool zone;
        const char* icon;
    } cases[] = {
        {State::transcribing, false, false, true, "record.circle"},
        {State::paused, false, true, true, "record.circle"},
        {State::ended, false, false, false, "checkmark.circle.fill"},
        {State::transcribing, true, false, false, "record.circle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.state).toStdString() + (c.snapshot ? " snapshot" : ""));
        // Set for each case before its views load. The invalid date clears the snapshot, so a live
        // case does not inherit one.
        NotchLook::shared().setSnapshotDate(c.snapshot ? ActivityGlyphs::dateAt(kStartedAt + 75) : QDateTime());
        ASSERT_TRUE(loadEarGlyph(c.state)) << fixture().errors().toStdString();
        ASSERT_NE(item("callTranscriptEarDot"), nullptr);
        // Here the ring just has to exist. The collapsed dot below is held to an exact width of
        // 1.5, or 0 without a ring.
        EXPECT_EQ(borderWidth("callTranscriptEarDot") > 0, c.ring);
        EXPECT_EQ(hasZone("ears.callTranscript"), c.zone);
        // The dot is half the ear's 18-point square.
        EXPECT_EQ(qobject_cast<QQuickItem*>(fixture().root())->implicitWidth(), 18);

        ASSERT_TRUE(loadGlyph(ActivityGlyphs::collapsedGlyph(LiveActivity(activity(c.state))), "collapsedGlyph"));
        ASSERT_NE(item("callTranscriptCollapsedDot"), nullptr);
        EXPECT_EQ(borderWidth("callTranscriptCollapsedDot"), c.ring ? 1.5 : 0);
        EXPECT_EQ(prop("callTranscriptCollapsedGlyph", "implicitWidth").toDouble(), 6);

        ASSERT_TRUE(loadPeek(c.state)) << fixture().errors().toStdString();
        EXPECT_EQ(prop("callTranscriptPeekIcon", "name").toString(), QString::fromLatin1(c.icon));
        // Colours are compared as #rrggbb text, which leaves alpha out. An ended transcript takes
        // the accent, the going states the transcript red.
        EXPECT_EQ(prop("callTranscriptPeekIcon", "color").value<QColor>().name(),
                  (c.state == State::ended ? NotchLook::accent() : CallTranscriptActivityViews::transcriptRed()).name());
    }
}

TEST_F(CallTranscriptEarPeekViews, TheClockCountsWholeSecondsFromTheStartPausesIncluded) {
    // Seconds are cut off, not rounded: 59.9 gives 0:59 and 125.5 gives 2:05. Hours appear when
    // needed, as 3665 is 3600 + 60 + 5 and gives 1:01:05. A time before the start is held at 0:00,
    // and an ended transcript has no clock text.
    const struct {
        State state;
        double elapsed;
        const char* text;
    } cases[] = {
        {State::transcribing, 59.9, "0:59"},
        {State::transcribing, 3665, "1:01:05"},
        {State::paused, 125.5, "2:05"},
        {State::transcribing, -3, "0:00"},
        {State::ended, 80, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallTranscriptActivityViews::earValue(activity(c.state), kStartedAt + c.elapsed),
                  QString::fromLatin1(c.text))
            << c.elapsed;
    }

    // The function is right by now; this part checks that the view uses it and keeps itself up to
    // date, even while paused.
    ASSERT_TRUE(loadEarValue(State::paused)) << fixture().errors().toStdString();
    QQuickItem* clock = item("callTranscriptEarValue");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->property("text").toString(), u"0:05");
    EXPECT_TRUE(clock->property("ticking").toBool());
    // The timer aims at the next whole second instead of running at a fixed rate. From 5.3 to 6
    // seconds are 700 ms, and the check accepts 700 to 702.
    QObject* tick = fixture().find(QStringLiteral("clockTick"));
    ASSERT_NE(tick, nullptr);
    // 0.7 s to the sixth second.
    EXPECT_NEAR(tick->property("interval").toInt(), 701, 1);
    // Time is moved by hand and the timer's signal is emitted directly, so the test does not wait
    // for real time to pass.
    now = kStartedAt + 6.0;
    QMetaObject::invokeMethod(tick, "triggered");
    EXPECT_EQ(clock->property("text").toString(), u"0:06");

    // The state changes on the item already loaded, so the text and the ticking have to react
    // without a new view.
    clock->setProperty("activity", CallTranscriptActivityViews::toVariant(activity(State::ended)));
    EXPECT_EQ(clock->property("text").toString(), u"");
    EXPECT_FALSE(clock->property("ticking").toBool());
}

TEST_F(CallTranscriptEarPeekViews, ASnapshotFreezesTheClockAtItsDate) {
    // The date must be in place before loading, as it takes the place of now: 75 seconds give 1:15
    // although now is at 5.3.
    NotchLook::shared().setSnapshotDate(ActivityGlyphs::dateAt(kStartedAt + 75));
    ASSERT_TRUE(loadEarValue(State::transcribing)) << fixture().errors().toStdString();
    EXPECT_EQ(prop("callTranscriptEarValue", "text").toString(), u"1:15");
    EXPECT_FALSE(prop("callTranscriptEarValue", "ticking").toBool());
    // A clock still following now would read 8:20 after this.
    now = kStartedAt + 500;
    fixture().settle();
    EXPECT_EQ(prop("callTranscriptEarValue", "text").toString(), u"1:15");
}

TEST_F(CallTranscriptEarPeekViews, TheGlyphsClickTogglesThePanelThroughTheController) {
    // The view is loaded before the controller exists and is not reloaded later. What links the
    // two is the model they share.
    ASSERT_TRUE(loadEarGlyph(State::transcribing));
    // No controller yet: nothing happens.
    QMetaObject::invokeMethod(&CallTranscriptActivityViews::of(fixture().engine()), "togglePanel");
    EXPECT_TRUE(panelLog.isEmpty());

    makeController();
    QQuickItem* button = item("callTranscriptEarButton");
    ASSERT_NE(button, nullptr);
    // Mouse events take window coordinates, so the button's centre is mapped out of its own.
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseClick(fixture().window(), Qt::LeftButton, {}, centre);
    // The first click makes the controller want the panel and update it; the second orders it out.
    EXPECT_EQ(panelLog, QStringList{"shown"});
    QTest::mouseClick(fixture().window(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(panelLog, (QStringList{"shown", "hidden"}));
}

TEST_F(CallTranscriptEarPeekViews, AnEndedPeekOffersItsButtonsOnceTheTranscriptIsSaved) {
    makeController();
    const TranscriptDocument document = testing::documentWith(kSavedID, {QStringLiteral("Let's ship on Friday.")},
                                                              testing::kTranscriptStart);
    // Written through a store of its own on the worker's root. The model hears nothing of it, so
    // the test reports the save with setLastSaved below.
    ASSERT_TRUE(TranscriptStore(worker->root()).save(document));

    ASSERT_TRUE(loadPeek(State::ended)) << fixture().errors().toStdString();
    // The text says saved before the model has a save for this call. The buttons and their zone
    // are what wait for it.
    EXPECT_EQ(prop("callTranscriptDetailText", "text").toString(), u"Transcript saved");
    EXPECT_FALSE(prop("callTranscriptPeekButtons", "visible").toBool());
    EXPECT_FALSE(hasZone("peek.callTranscript"));

    // Saved for another call: still no buttons.
    model->setLastSaved(QStringLiteral("call-2"), kSavedID);
    fixture().settle();
    EXPECT_FALSE(prop("callTranscriptPeekButtons", "visible").toBool());

    // The call now matches the activity, so the view already on screen gains its buttons and zone
    // without a reload.
    model->setLastSaved(kCallID, kSavedID);
    fixture().settle();
    EXPECT_TRUE(prop("callTranscriptPeekButtons", "visible").toBool());
    EXPECT_TRUE(hasZone("peek.callTranscript"));
    EXPECT_EQ(ActivityHitZones::of(fixture().engine()).zones().at(QStringLiteral("peek.callTranscript")).presentation,
              NotchPresentation::liveActivity);
    EXPECT_EQ(prop("copyTranscriptButton", "label").toString(), u"Copy transcript");
    EXPECT_EQ(prop("addTranscriptToShelfButton", "label").toString(), u"Add transcript to Shelf");

    // Text that differs from the transcript, so the test can tell when the copy has happened.
    clipboard.writeText(QStringLiteral("before"), false);
    QMetaObject::invokeMethod(item("copyTranscriptButton"), "clicked");
    // The copy runs after the click returns.
    EXPECT_EQ(clipboard.string(), u"before");
    // The copy loads the document on the worker and comes back through the event loop, so the wait
    // has to drive both.
    ASSERT_TRUE(testing::waitFor([this] {
        settle();
        return clipboard.string() != u"before";
    }));
    // These options must equal the ones the copy uses, since the texts are compared whole.
    TranscriptMarkdown::Options options(true, true);
    options.groupGap = 2.0;
    // Read back from disk instead of rendering the document above, so the comparison uses what the
    // copy itself could load.
    const auto loaded = TranscriptStore(worker->root()).load(kSavedID);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(clipboard.string(), TranscriptMarkdown::render(*loaded, options, QLocale(QLocale::English, QLocale::UnitedStates),
                                                             QTimeZone::utc()));
}

// A transcript the store refused (a full disk) is not "saved": the peek says so and offers
// Copy, from memory, but not the shelf's file.
TEST_F(CallTranscriptEarPeekViews, AnEndedPeekOfARefusedTranscriptSaysSoAndOffersCopy) {
    makeController();
    ASSERT_TRUE(loadPeek(State::ended)) << fixture().errors().toStdString();
    // Recorded after the view has loaded: the text has to turn from saved to not saved in place.
    model->setUnsaved(kCallID, kSavedID);
    fixture().settle();
    EXPECT_EQ(prop("callTranscriptDetailText", "text").toString(), u"Transcript not saved");
    EXPECT_TRUE(prop("callTranscriptPeekButtons", "visible").toBool());
    EXPECT_TRUE(prop("copyTranscriptButton", "visible").toBool());
    EXPECT_FALSE(prop("addTranscriptToShelfButton", "visible").toBool());

    // Saved by a later try: the saved peek with both buttons.
    model->clearUnsaved(kSavedID);
    // Clearing the refusal goes by the transcript's ID, while this ties the saved transcript to
    // the call. The peek needs both to offer the shelf.
    model->setLastSaved(kCallID, kSavedID);
    fixture().settle();
    EXPECT_EQ(prop("callTranscriptDetailText", "text").toString(), u"Transcript saved");
    EXPECT_TRUE(prop("addTranscriptToShelfButton", "visible").toBool());
}

TEST_F(CallTranscriptEarPeekViews, AGoingTranscriptsPeekHasOnlyItsState) {
    // The save names this very call, so the buttons stay hidden because of the state and not for
    // want of a transcript.
    model->setLastSaved(kCallID, kSavedID);
    for (const auto& [state, text] : {std::pair{State::transcribing, "Transcribing"},
                                      std::pair{State::paused, "Transcript paused"}}) {
        ASSERT_TRUE(loadPeek(state)) << fixture().errors().toStdString();
        EXPECT_EQ(prop("callTranscriptDetailText", "text").toString(), QString::fromLatin1(text));
        EXPECT_FALSE(prop("callTranscriptPeekButtons", "visible").toBool());
    }
}

}  // namespace ear_peek_test
}  // namespace
}  // namespace orbly
