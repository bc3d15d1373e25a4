/*
 * Loads the dictation's ear and peek views offscreen and checks what they draw for a given phase,
 * bar level and moment. A test sets up the live state, the wall clock or the settings look-up,
 * then loads a view; each load starts with a new QML engine that is handed those same services.
 * Items are found by object name and read through their properties, and button clicks come back as
 * lines in a shared list of calls. Some tests skip QML and check the variant maps from which the
 * views draw. The snapshot date is shared by the whole process, so it is put back after each test.
 */
#include "app/activities/activity_glyphs.h"
#include "app/compose/app_qml_types.h"
#include "app/dictation/dictation_activity_views.h"
#include "app/dictation/dictation_live_state.h"
#include "app/dictation/dictation_qml_types.h"
#include "app/shell/activity_hit_zones.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_environment.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/activities/ear_layout.h"
#include "kit/dictation/dictation_waveform.h"
#include "kit/foundation/clock.h"
#include "tests/support/qml_test_helper.h"

#include <QCoreApplication>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Phase = DictationActivity::Phase;

// The start of every run in these tests. Clock texts follow from an offset to it, so a view read
// at kStartedAt + 5.3 shows 0:05.
const double kStartedAt = secondsSinceReferenceDate(1'800'000'000);

// The start time is fixed, so two activities built here differ just in their phase and in whether
// they are hands-free.
DictationActivity activity(Phase phase, bool latched = false) {
    return DictationActivity{std::move(phase), kStartedAt, latched};
}

// Gathers the field named by key from each button map, in button order. A button without that key
// adds an empty string, so the result keeps one element per button.
QStringList symbolsOf(const QVariantList& buttons, const char* key) {
    QStringList out;
    for (const QVariant& button : buttons) {
        out << button.toMap().value(QString::fromLatin1(key)).toString();
    }
    return out;
}

// The ear and peek views offscreen, over a live state and a wall clock of the test's own.
class DictationEarPeekViews : public ::testing::Test {
protected:
    // The QML types are registered before fresh() makes the first engine. The callbacks can be set
    // after it, because the services hold a pointer to live and not its callbacks of that moment.
    void SetUp() override {
        registerAppQmlTypes();
        registerDictationQmlTypes();
        fresh();
        live.copyLast = [this] { calls << "copy"; };
        live.addCorrection = [this](const QUuid& id) { calls << "correct " + id.toString(); };
        live.openSettings = [this](SystemPermission p) { calls << "settings " + toString(p); };
    }
    // The look is one shared object, so a snapshot date left in it would freeze the clock and bars
    // of the next test in this process.
    void TearDown() override {
        NotchLook::shared().setSnapshotDate({});
        NotchLook::shared().setIncreaseContrast(false);
    }
    // A new engine and window for each view: the fixture keeps only its last view, and an
    // earlier one left running would outlive its engine.
    void fresh() {
        // Delegates a view dropped are deleted later; they go while their engine is there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The new fixture is built before the assignment destroys the old one, so for a moment two
        // engines exist. Item pointers taken from the earlier view are invalid after this line.
        fixture_ = std::make_unique<test::QmlFixture>();
        corvana::prepareEngine(fixture_->engine());
        // The services must be in place before a view loads. The clock reads now through this, so
        // a test can move time under a loaded view; lookup is handed over here, so a test sets it
        // first and then loads again.
        DictationActivityViews::of(fixture_->engine()).setServices({&live, [this] { return now; }, lookup});
    }
    test::QmlFixture& fixture() { return *fixture_; }
    // Unlike loadView, this does not settle: callers may still set properties on the root and then
    // settle once themselves.
    bool loadGlyph(const QByteArray& qml, const QVariantMap& properties) {
        fresh();
        return fixture().loadData(qml, properties);
    }
    // The properties come in by value, so adding the activity leaves the caller's map alone. The
    // activity is set as an initial property and is there when the view's first bindings run.
    bool loadView(const char* file, const DictationActivity& a, QVariantMap properties = {}) {
        properties[QStringLiteral("activity")] = DictationActivityViews::toVariant(a);
        fresh();
        // The result is kept while the view settles and returned afterwards, so that an
        // ASSERT_TRUE around the call can print the fixture's errors.
        const bool loaded =
            fixture().load(QUrl(QStringLiteral("qrc:/Orbly/App/dictation/qml/") + QString::fromLatin1(file)), properties);
        fixture().settle();
        return loaded;
    }
    // The peek as the notch shows it: the generic view, which hands its slot to ours.
    bool loadPeek(const DictationActivity& a) {
        // The peek goes through the view model and not straight to the dictation's view, so these
        // tests also cover the choice of view for the slot.
        model.setPeek(LiveActivity(a));
        fresh();
        const bool loaded = fixture().load(QUrl(QStringLiteral("qrc:/Orbly/App/activities/qml/PeekView.qml")),
                                         {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                                          {QStringLiteral("notchWidth"), 180},
                                          {QStringLiteral("notchHeight"), 32}});
        // After a failed load there may be no root to size, so the sizing stands inside this
        // check. Window and root are both given 420 by 80 before settling, so the layout is
        // computed for that room.
        if (loaded) {
            fixture().window()->resize(420, 80);
            qobject_cast<QQuickItem*>(fixture().root())->setSize({420, 80});
            fixture().settle();
        }
        return loaded;
    }
    QQuickItem* item(const char* name) { return fixture().findItem(QString::fromLatin1(name)); }
    // A missing item gives an invalid QVariant, which reads as an empty string, false or 0. A
    // check for a non-empty text or for true therefore also proves that the item exists.
    QVariant prop(const char* name, const char* property) {
        QQuickItem* found = item(name);
        return found ? found->property(property) : QVariant();
    }
    // The ears as the notch shows them, with a timer first and the dictation second.
    bool loadEars(double earWidth) {
        // The timer takes the primary place to push the dictation into the secondary one, where
        // the room decides between its clock and its collapsed glyph.
        EarLayout layout;
        layout.primary = LiveActivity::Timer{QStringLiteral("Tea"), kStartedAt + 600, 600};
        layout.secondary = LiveActivity(activity(Phase::listening(), true));
        fresh();
        model.setEars(layout);
        // Two ears and the 180-wide notch between them: an ear of 102 makes a window of 384, an
        // ear of 46 one of 272.
        const double width = 2 * earWidth + 180;
        const bool loaded = fixture().load(QUrl(QStringLiteral("qrc:/Orbly/App/activities/qml/EarsView.qml")),
                                           {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                                            {QStringLiteral("notchWidth"), 180},
                                            {QStringLiteral("notchHeight"), 32},
                                            {QStringLiteral("leftSpace"), earWidth},
                                            {QStringLiteral("rightSpace"), earWidth}});
        if (loaded) {
            fixture().window()->resize(int(width), 32);
            qobject_cast<QQuickItem*>(fixture().root())->setSize({width, 32});
            fixture().settle();
        }
        return loaded;
    }
    // Drawn: there, with room, and every item above it visible.
    bool drawn(const char* name) {
        // An item can exist and still not be seen, so being found is not enough here. No width
        // counts as not drawn.
        QQuickItem* found = item(name);
        if (!found || found->width() <= 0) {
            return false;
        }
        // Opacity is not passed down in the property: a child of a fully transparent parent still
        // reports 1. Hence the walk up to the top item instead of one look at the item itself.
        for (QQuickItem* p = found; p; p = p->parentItem()) {
            if (!p->isVisible() || p->opacity() <= 0) {
                return false;
            }
        }
        return true;
    }
    // A full meter: every bar at its loudest.
    void loudBars() {
        // The levels stay in live across fresh(), so one call fills the meter for all the views a
        // test loads.
        for (int i = 0; i < 40; ++i) {
            live.pushLevel(1, i);
        }
    }

    // Outlive the views that read them.
    DictationLiveState live;
    NotchViewModel model{NotchViewModel::Services{}};
    std::function<std::optional<QUrl>(SystemPermission)> lookup;
    // Declared after live, model and lookup, so it is destroyed before them, and the views go
    // while what they read still exists.
    std::unique_ptr<test::QmlFixture> fixture_;
    // 5.3 seconds into the run: the clock shows 0:05 and the next whole second is 0.7 seconds
    // away. Tests move it forward to let time pass without waiting.
    double now = kStartedAt + 5.3;
    QStringList calls;
};

TEST_F(DictationEarPeekViews, TheBarsFollowTheEarsSize) {
    const struct {
        double size;
        int count;
        double width;
        double spacing;
    } cases[] = {{17.9, 4, 1.75, 1.25}, {18, 8, 2, 1.5}};
    loudBars();
    for (const auto& c : cases) {
        ASSERT_TRUE(loadView("DictationEarGlyph.qml", activity(Phase::listening()), {{QStringLiteral("size"), c.size}}))
            << fixture().errors().toStdString();
        EXPECT_EQ(prop("dictationBars", "spacing").toDouble(), c.spacing) << c.size;
        int bars = 0;
        // Bars are numbered from 0 without gaps, so the first name not found ends the count. If no
        // bar is found the body does not run, and the count check after the loop fails the case.
        for (; item(("dictationBar" + std::to_string(bars)).c_str()); ++bars) {
            QQuickItem* bar = item(("dictationBar" + std::to_string(bars)).c_str());
            EXPECT_EQ(bar->width(), c.width) << c.size;
            EXPECT_NEAR(bar->height(), 0.72 * c.size, 1e-9) << c.size;
        }
        EXPECT_EQ(bars, c.count) << c.size;
    }
    // Ties the factor to the 12.96 that the snapshot test uses as its full bar height.
    EXPECT_NEAR(0.72 * 18, 12.96, 1e-9);
}

// Eight levels of 0 would give bars of height 0. The height is held at 2 instead, which is the
// bar's width at size 18, so silence shows as a row of dots.
TEST_F(DictationEarPeekViews, ASilentBarIsADotAsWideAsTheBar) {
    const QVariantMap glyph = DictationActivityViews::earGlyph(activity(Phase::listening()), 18,
                                                               QList<double>(8, 0.0), false, false);
    const QVariantMap wave = glyph.value("wave").toMap();
    for (const QVariant& height : wave.value("heights").toList()) {
        EXPECT_EQ(height.toDouble(), 2);
    }
    EXPECT_EQ(wave.value("kind").toString(), u"wave");
}

// Reduced motion stops the breathing but not the dimming, so the dot still differs from the one
// shown while listening. The loud levels are there to prove that finishing ignores them: at full
// level the bars would be far higher than 2.
TEST_F(DictationEarPeekViews, WhileFinishingTheDotDimsAndBreathesUnlessMotionIsReduced) {
    loudBars();
    for (const bool reduce : {false, true}) {
        ASSERT_TRUE(loadView("DictationEarGlyph.qml", activity(Phase::finishing())));
        // The setting belongs to the environment of this root, so it has to be set again after
        // each load and before settling.
        corvana::CorvanaEnvironment::of(fixture().root())->setReduceMotion(reduce);
        fixture().settle();
        QQuickItem* dot = item("dictationRecordingDot");
        ASSERT_NE(dot, nullptr);
        EXPECT_NEAR(dot->opacity(), 0.85, 1e-6) << reduce;
        EXPECT_EQ(dot->property("breathing").toBool(), !reduce) << reduce;
        // The bars lie flat at the resting height (below a bar's width: dots) and dim.
        EXPECT_EQ(item("dictationBar0")->height(), 2);
        EXPECT_EQ(item("dictationBar7")->height(), 2);
        // The tolerance leaves room for an alpha rounded to steps of 1/255.
        EXPECT_NEAR(item("dictationBar0")->property("color").value<QColor>().alphaF(), 0.45, 0.01);
    }
    // The way back: a listening view draws its dot in full and without breathing.
    ASSERT_TRUE(loadView("DictationEarGlyph.qml", activity(Phase::listening())));
    EXPECT_EQ(item("dictationRecordingDot")->opacity(), 1);
    EXPECT_FALSE(item("dictationRecordingDot")->property("breathing").toBool());
}

// Hands-free is put into words just while listening; a latched run that is finishing says plain
// "Finishing". The dot's latched flag follows the activity in all three cases, whatever the words
// say.
TEST_F(DictationEarPeekViews, TheEarSaysWhatTheRunDoes) {
    const struct {
        DictationActivity activity;
        const char* value;
    } cases[] = {
        {activity(Phase::listening(), false), "Listening"},
        {activity(Phase::listening(), true), "Listening, hands-free"},
        {activity(Phase::finishing(), true), "Finishing"},
    };
    for (const auto& c : cases) {
        const QVariantMap glyph = DictationActivityViews::earGlyph(c.activity, 18, {}, false, false);
        EXPECT_EQ(glyph.value("accessibleName").toString(), u"Dictation");
        EXPECT_EQ(glyph.value("accessibleValue").toString(), QString::fromLatin1(c.value));
        EXPECT_EQ(glyph.value("dot").toMap().value("latched").toBool(), c.activity.latched);
    }
}

// No level is pushed here and now stays at 5.3 seconds, so bars and time can come from the
// snapshot alone. 75 seconds after the start reads 1:15.
TEST_F(DictationEarPeekViews, ASnapshotShowsTheSampleBarsAndTheClockAtItsDate) {
    NotchLook::shared().setSnapshotDate(ActivityGlyphs::dateAt(kStartedAt + 75));
    ASSERT_TRUE(loadView("DictationEarGlyph.qml", activity(Phase::listening())));
    DictationWaveform sample;
    sample.bars = DictationWaveform::sampleBars();
    // The sample is brought to eight values, one for each bar of the view at its default size.
    const QList<double> expected = sample.resampled(8);
    for (int i = 0; i < 8; ++i) {
        // Same rule as for live bars: a level of 0.5 gives 6.48, while 0.1 would give 1.296 and is
        // raised to 2.
        EXPECT_NEAR(item(("dictationBar" + std::to_string(i)).c_str())->height(),
                    std::max(2.0, 12.96 * expected[i]), 1e-9);
    }
    // A snapshot is a still picture, so the dot does not breathe and the clock below does not
    // tick, although the phase is listening.
    EXPECT_FALSE(item("dictationRecordingDot")->property("breathing").toBool());
    ASSERT_TRUE(loadView("DictationEarValue.qml", activity(Phase::listening())));
    EXPECT_EQ(prop("dictationEarValue", "text").toString(), u"1:15");
    EXPECT_FALSE(prop("dictationEarValue", "ticking").toBool());
}

// One clock is kept through the whole test and gets new activities, so it is the change from phase
// to phase that is checked and not just a fresh view for each.
TEST_F(DictationEarPeekViews, TheClockTicksOnWholeSecondsFromTheStartAndStopsWhileFinishing) {
    ASSERT_TRUE(loadView("DictationEarValue.qml", activity(Phase::listening())));
    QObject* clock = fixture().root();
    EXPECT_EQ(clock->property("text").toString(), u"0:05");
    EXPECT_TRUE(clock->property("ticking").toBool());
    EXPECT_EQ(clock->property("color").value<QColor>(), QColor(Qt::white));
    QObject* tick = fixture().find(QStringLiteral("clockTick"));
    ASSERT_NE(tick, nullptr);
    // 0.7 s to the sixth second.
    EXPECT_NEAR(tick->property("interval").toInt(), 701, 1);
    now = kStartedAt + 6.0;
    // Raises the timer's signal by hand, so the test need not wait out the interval. The text is
    // worked out again from now, not counted up by one.
    QMetaObject::invokeMethod(tick, "triggered");
    EXPECT_EQ(clock->property("text").toString(), u"0:06");

    // The change to finishing takes the time once more, so the clock moves on from 0:06 to 0:07
    // and then stands.
    now = kStartedAt + 7.2;
    clock->setProperty("activity", DictationActivityViews::toVariant(activity(Phase::finishing())));
    fixture().settle();
    EXPECT_EQ(clock->property("text").toString(), u"0:07");
    EXPECT_FALSE(clock->property("ticking").toBool());
    EXPECT_NEAR(clock->property("color").value<QColor>().alphaF(), 0.56, 0.01);
    // Nearly 23 seconds later the text is unchanged: a finishing clock holds the moment it stopped
    // at.
    now = kStartedAt + 30;
    fixture().settle();
    EXPECT_EQ(clock->property("text").toString(), u"0:07");

    // Once the run has ended, in success or failure, there is no time to show and the text is
    // empty.
    for (const Phase& ended : {Phase::inserted(QStringLiteral("Notes")), Phase::failed(DictationError::of(DictationError::Kind::noSpeech))}) {
        clock->setProperty("activity", DictationActivityViews::toVariant(activity(ended)));
        EXPECT_EQ(clock->property("text").toString(), u"");
    }
}

// The wait is the time to the next whole second plus one millisecond, which puts the tick just
// past the boundary. At 5.3 seconds that is 700 + 1. Exactly on a second it is a full 1000 + 1,
// not 1. Half a second before the start it is 500 + 1, up to second 0. A time that is not a number
// falls back to 1000.
TEST_F(DictationEarPeekViews, TheNextTickLandsOnTheNextWholeSecondOfTheRun) {
    EXPECT_EQ(DictationActivityViews::nextTick(100, 105.3), 701);
    EXPECT_EQ(DictationActivityViews::nextTick(100, 105.0), 1001);
    EXPECT_EQ(DictationActivityViews::nextTick(100, 99.5), 501);
    EXPECT_EQ(DictationActivityViews::nextTick(100, std::nan("")), 1000);
}

// Phases that go well take the accent colour, failures a dimmed one. Microphone and speech
// recognition share an icon, while accessibility and input monitoring have their own. An engine
// error and a cancelled run both get the general exclamation mark.
TEST_F(DictationEarPeekViews, ThePeekIconForEachPhaseAndFailure) {
    using Kind = DictationError::Kind;
    const struct {
        Phase phase;
        const char* symbol;
        bool accent;
    } cases[] = {
        {Phase::listening(), "waveform", true},
        {Phase::finishing(), "waveform", true},
        {Phase::inserted(std::nullopt), "checkmark.circle.fill", true},
        {Phase::failed(DictationError::permissionDenied(SystemPermission::accessibility)), "accessibility", false},
        {Phase::failed(DictationError::permissionDenied(SystemPermission::inputMonitoring)), "keyboard", false},
        {Phase::failed(DictationError::permissionDenied(SystemPermission::microphone)), "mic.slash.fill", false},
        {Phase::failed(DictationError::permissionDenied(SystemPermission::speechRecognition)), "mic.slash.fill", false},
        {Phase::failed(DictationError::engine(QStringLiteral("x"))), "exclamationmark.circle", false},
        {Phase::failed(DictationError::of(Kind::microphoneBusy)), "mic.badge.xmark", false},
        {Phase::failed(DictationError::of(Kind::noSpeech)), "waveform.slash", false},
        {Phase::failed(DictationError::of(Kind::secureField)), "lock.fill", false},
        {Phase::failed(DictationError::of(Kind::assetsMissing)), "globe", false},
        {Phase::failed(DictationError::of(Kind::timeLimit)), "timer", false},
        {Phase::failed(DictationError::of(Kind::cancelled)), "exclamationmark.circle", false},
    };
    for (const auto& c : cases) {
        const QVariantMap icon = DictationActivityViews::peekIcon(activity(c.phase), false);
        EXPECT_EQ(icon.value("symbol").toString(), QString::fromLatin1(c.symbol)) << c.symbol;
        const QColor color = icon.value("color").value<QColor>();
        EXPECT_EQ(color == NotchLook::accent(), c.accent) << c.symbol;
        // The dimmed colour has two strengths: alpha 0.56, and 0.8 when the second argument is
        // true.
        if (!c.accent) {
            EXPECT_NEAR(color.alphaF(), 0.56, 0.01) << c.symbol;
            EXPECT_NEAR(DictationActivityViews::peekIcon(activity(c.phase), true).value("color").value<QColor>().alphaF(),
                        0.8, 0.01);
        }
    }
}

// The correction button depends on the live state and not on the activity: it is absent until an
// entry ID is set, then appears in the peek already loaded.
TEST_F(DictationEarPeekViews, AnInsertedPeekOffersCopyAndACorrectionWhenThereIsOne) {
    ASSERT_TRUE(loadPeek(activity(Phase::inserted(QStringLiteral("Notes"))))) << fixture().errors().toStdString();
    EXPECT_EQ(prop("dictationPeekIcon", "name").toString(), u"checkmark.circle.fill");
    EXPECT_EQ(prop("dictationDetailText", "text").toString(), u"Inserted · Notes");
    ASSERT_NE(item("dictation.copy"), nullptr);
    EXPECT_EQ(item("dictation.correct"), nullptr);
    EXPECT_EQ(prop("dictation.copy", "label").toString(), u"Copy dictated text");

    const QUuid entry = QUuid::createUuid();
    live.setCorrectionEntryID(entry);
    fixture().settle();
    ASSERT_NE(item("dictation.correct"), nullptr);
    EXPECT_EQ(prop("dictation.correct", "symbol").toString(), u"character.book.closed");
    // Each button must also have a hit zone under its own name, filed under the live activity
    // presentation. A button that is drawn but has no zone would fail here.
    const auto& zones = ActivityHitZones::of(fixture().engine()).zones();
    for (const char* id : {"dictation.copy", "dictation.correct"}) {
        ASSERT_TRUE(zones.contains(QString::fromLatin1(id))) << id;
        EXPECT_EQ(zones.at(QString::fromLatin1(id)).presentation, NotchPresentation::liveActivity) << id;
    }
    // The clicks have to reach the callbacks in live, and the correction has to carry the very ID
    // set above.
    QMetaObject::invokeMethod(item("dictation.copy"), "clicked");
    QMetaObject::invokeMethod(item("dictation.correct"), "clicked");
    EXPECT_EQ(calls, (QStringList{"copy", "correct " + entry.toString()}));
}

// Where the text went, or that it waits on the clipboard, in the peek's words, with Copy.
TEST_F(DictationEarPeekViews, SentAndCopiedPeeksSaySoAndOfferCopy) {
    // Two of these are failures, yet the text is on the clipboard, so they offer Copy just as a
    // sent text does. Denied accessibility keeps its own icon and says what to allow.
    const struct {
        Phase phase;
        const char* icon;
        const char* text;
    } cases[] = {
        {Phase::sent(QStringLiteral("XTerm")), "checkmark.circle", "Sent to XTerm"},
        {Phase::failed(DictationError::of(DictationError::Kind::targetLost)), "doc.on.clipboard",
         "Not inserted \u2014 copied to the clipboard"},
        {Phase::failed(DictationError::permissionDenied(SystemPermission::accessibility)), "accessibility",
         "Copied \u00B7 Allow Accessibility to insert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(loadPeek(activity(c.phase))) << fixture().errors().toStdString();
        // The texts hold a dash and a middle dot outside ASCII, so they are read as UTF-8; Latin-1
        // would turn each into several characters.
        EXPECT_EQ(prop("dictationPeekIcon", "name").toString(), QString::fromUtf8(c.icon));
        EXPECT_EQ(prop("dictationDetailText", "text").toString(), QString::fromUtf8(c.text));
        ASSERT_NE(item("dictation.copy"), nullptr);
    }
}

// The button needs two things: a failure caused by a missing permission, and a look-up that
// returns a page for that permission.
TEST_F(DictationEarPeekViews, ASettingsButtonOnlyWhereTheDesktopHasThePage) {
    const DictationActivity denied = activity(Phase::failed(DictationError::permissionDenied(SystemPermission::microphone)));
    // The permission centre's own look-up: no page on this desktop.
    ASSERT_TRUE(loadPeek(denied));
    EXPECT_EQ(prop("dictationPeekIcon", "name").toString(), u"mic.slash.fill");
    EXPECT_EQ(item("dictation.settings"), nullptr);

    // This takes effect with the next loadPeek, which hands the look-up to the new engine's
    // services. It knows a page for the microphone and none for other permissions.
    lookup = [](SystemPermission p) {
        return p == SystemPermission::microphone ? std::optional<QUrl>(QUrl(QStringLiteral("settings://privacy")))
                                                 : std::nullopt;
    };
    ASSERT_TRUE(loadPeek(denied));
    ASSERT_NE(item("dictation.settings"), nullptr);
    EXPECT_EQ(prop("dictation.settings", "symbol").toString(), u"gearshape");
    QMetaObject::invokeMethod(item("dictation.settings"), "clicked");
    EXPECT_EQ(calls, QStringList{"settings microphone"});
}

// The first part asks for the peek's contents directly, on the engine from SetUp with no view
// loaded. The second loads a real peek, to see that no Copy item is made either.
TEST_F(DictationEarPeekViews, OtherPhasesHaveNoButtons) {
    for (const Phase& phase : {Phase::listening(), Phase::finishing(),
                               Phase::failed(DictationError::of(DictationError::Kind::noSpeech))}) {
        const QVariantMap detail = DictationActivityViews::of(fixture().engine()).peekDetail(activity(phase), true);
        EXPECT_TRUE(detail.value("buttons").toList().isEmpty()) << detail.value("text").toString().toStdString();
    }
    ASSERT_TRUE(loadPeek(activity(Phase::failed(DictationError::of(DictationError::Kind::noSpeech)))));
    EXPECT_EQ(prop("dictationPeekIcon", "name").toString(), u"waveform.slash");
    EXPECT_EQ(item("dictation.copy"), nullptr);
    // Reads the buttons' zone names here, not their symbols. An insertion without an app name
    // still offers Copy, and with false as second argument nothing else.
    EXPECT_EQ(symbolsOf(DictationActivityViews::of(fixture().engine())
                            .peekDetail(activity(Phase::inserted(std::nullopt)), false)
                            .value("buttons")
                            .toList(),
                        "zone"),
              QStringList{"dictation.copy"});
}

// The generic ActivityGlyph gets just a map and a part name and must put the dictation's own view
// in its place. The view is looked up by the name it carries inside that slot.
TEST_F(DictationEarPeekViews, TheEarsSlotsDrawTheDictationsViews) {
    const LiveActivity a(activity(Phase::listening(), true));
    const ActivityGlyphs::Palette palette;
    const struct {
        const char* part;
        QVariantMap glyph;
        const char* view;
    } cases[] = {
        {"earGlyph", ActivityGlyphs::earGlyph(a, true, kStartedAt, palette), "dictationEarGlyph"},
        {"earValue", ActivityGlyphs::chipValue(a, kStartedAt, std::nullopt, palette), "dictationEarValue"},
        {"collapsedGlyph", ActivityGlyphs::collapsedGlyph(a), "dictationCollapsedGlyph"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(loadGlyph(QByteArrayLiteral("import QtQuick\nimport Orbly.App\n"
                                                       "ActivityGlyph { property var given; glyph: given }"),
                                     {{QStringLiteral("given"), c.glyph}}))
            << fixture().errors().toStdString();
        // The part is set after loading, so the slot has to fill itself when the part changes.
        fixture().root()->setProperty("part", QString::fromLatin1(c.part));
        fixture().settle();
        QQuickItem* view = item(c.view);
        ASSERT_NE(view, nullptr) << c.part;
        // The surrounding layout goes by the implicit width, so a slot that did not pass on the
        // width of its view would take no room.
        EXPECT_GT(qobject_cast<QQuickItem*>(fixture().root())->implicitWidth(), 0) << c.part;
    }
    // The first chip's glyph is 18 points: eight bars; the dot is a ring for hands-free.
    ASSERT_TRUE(loadGlyph(QByteArrayLiteral("import QtQuick\nimport Orbly.App\n"
                                                   "ActivityGlyph { property var given; glyph: given }"),
                                 {{QStringLiteral("given"), ActivityGlyphs::earGlyph(a, true, kStartedAt, palette)}}));
    fixture().settle();
    EXPECT_NE(item("dictationBar7"), nullptr);
    EXPECT_TRUE(prop("dictationRecordingDot", "latched").toBool());
    ASSERT_TRUE(loadGlyph(QByteArrayLiteral("import QtQuick\nimport Orbly.App\n"
                                                   "ActivityGlyph { property var given; glyph: given; part: \"collapsedGlyph\" }"),
                                 {{QStringLiteral("given"), ActivityGlyphs::collapsedGlyph(a)}}));
    fixture().settle();
    EXPECT_EQ(prop("dictationCollapsedGlyph", "name").toString(), u"waveform");
    EXPECT_EQ(prop("dictationCollapsedGlyph", "color").value<QColor>(), NotchLook::accent());
}

// The ears draw the dictation's own views in its slots: its clock beside a full chip, its
// glyph among the collapsed ones.
TEST_F(DictationEarPeekViews, TheEarsDrawTheDictationsValueAndCollapsedGlyph) {
    // An ear of 102 has room for the clock; one of 46 has not and falls back to the collapsed
    // glyph.
    const struct {
        double earWidth;
        const char* shown;
        const char* absent;
    } cases[] = {
        {102, "dictationEarValue", "dictationCollapsedGlyph"},
        {46, "dictationCollapsedGlyph", "dictationEarValue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.earWidth);
        ASSERT_TRUE(loadEars(c.earWidth)) << fixture().errors().toStdString();
        EXPECT_TRUE(drawn(c.shown));
        // The view that does not fit must not exist at all; being hidden would not pass.
        EXPECT_EQ(item(c.absent), nullptr);
    }
    ASSERT_TRUE(loadEars(102));
    EXPECT_EQ(prop("dictationEarValue", "text").toString(), u"0:05") << "the run's clock, not a text of the ears";
    ASSERT_TRUE(loadEars(46));
    EXPECT_EQ(prop("dictationCollapsedGlyph", "name").toString(), u"waveform");
}

}  // namespace
}  // namespace orbly
