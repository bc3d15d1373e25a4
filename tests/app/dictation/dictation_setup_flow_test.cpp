/*
 * Tests the model behind the dictation setup window, then the window itself, over a settings store
 * in memory and a fake permission centre. A test hands open() a map of permission statuses and a
 * trigger; the fixture stores the trigger, loads the centre and then builds the model, which turns
 * both into an ordered list of steps. The tests read back the steps, the subtitle and the stored
 * completion flag, or change the centre and the settings under the living model to see it follow.
 * The last test puts the same model behind a real view.
 */
#include "app/compose/app_qml_types.h"
#include "app/dictation/dictation_setup_flow.h"
#include "app/dictation/dictation_setup_window.h"
#include "corvana/ui/corvana_qml_api.h"

#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/settings_store.h"
#include "tests/app/dictation/fake_permission_centre.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::testing {
namespace {

// Speech and input monitoring default to restricted, so a test names them when its plan holds
// them. systemAudioRecording is there although no expected plan contains it.
QVariantMap statuses(const QString& microphone, const QString& accessibility, const QString& input = "restricted",
                     const QString& speech = "restricted") {
    return {{"microphone", microphone},
            {"speechRecognition", speech},
            {"accessibility", accessibility},
            {"inputMonitoring", input},
            {"systemAudioRecording", "granted"}};
}

// The model is declared after settings, centre and needsSpeech, so it is destroyed before them.
// That order matters: it is given the centre's address and a lambda that reads needsSpeech through
// this.
struct FlowFixture : ::testing::Test {
    MemorySettingsStore settings;
    FakePermissionCentre centre;
    bool needsSpeech = false;
    std::unique_ptr<DictationSetupFlowModel> model;
    int closes = 0;

    FlowFixture() { settings.registerDefaults(DictationSettings::registrationDefaults()); }
    // A test may call this again. The previous model is still alive while the trigger and statuses
    // change, and goes once its successor is built, so it can still react to the new values and
    // write the completion flag.
    void open(const QVariantMap& states, const QString& trigger = "shortcut") {
        settings.setValue(DictationSettings::Keys::trigger, trigger);
        centre.set(states);
        model = std::make_unique<DictationSetupFlowModel>(
            DictationSetupFlowModel::Environment{settings, &centre, [this] { return needsSpeech; }});
        // The counter belongs to the fixture, not the model, so it keeps counting across several
        // open() calls until a test resets it.
        QObject::connect(model.get(), &DictationSetupFlowModel::closeRequested, [this] { ++closes; });
    }
    // Keeps the order of the steps, so comparing the result checks their sequence as well as their
    // presence.
    QStringList permissions() const {
        QStringList names;
        for (const QVariant& step : model->steps()) {
            names << step.toMap().value("permission").toString();
        }
        return names;
    }
    // Gives the first step marked current, or an empty string when no step is, as when each one is
    // granted or restricted.
    QString current() const {
        for (const QVariant& step : model->steps()) {
            if (step.toMap().value("current").toBool()) {
                return step.toMap().value("permission").toString();
            }
        }
        return {};
    }
    // Reads the stored setting rather than the model, so the tests see what would outlast the
    // window.
    bool completed() const { return settings.boolValue(DictationSettings::Keys::setupCompleted); }
};

// The current step is the first that is neither granted nor restricted, and its place in the plan
// gives the subtitle. In the "fn" row the microphone is granted and speech is restricted by
// default, so accessibility, third of four, is current: "Step 3 of 4". With no current step the
// subtitle is the ready text or names what is missing.
TEST_F(FlowFixture, StepsFollowTheTriggerAndTheStatuses) {
    const QString ready = "Everything's ready. Hold your shortcut and talk.";
    // Nothing is ready while a step is restricted: the subtitle says what is missing.
    const QString noModel = "Speech recognition needs the package pocketsphinx-en-us. Install it, then open this "
                            "window again.";
    const QString noRecord = "Holding a key to dictate needs an X server that offers RECORD; choose a shortcut instead.";
    const struct {
        const char* trigger;
        bool speech;
        QVariantMap states;
        QStringList steps;
        QString current;
        QString subtitle;
    } cases[] = {
        {"shortcut", false, statuses("notDetermined", "notDetermined"), {"microphone", "accessibility"}, "microphone",
         "Step 1 of 2"},
        // An unknown trigger text is the shortcut.
        {"globe", false, statuses("notDetermined", "notDetermined"), {"microphone", "accessibility"}, "microphone",
         "Step 1 of 2"},
        {"rightOption", false, statuses("granted", "granted", "restricted"),
         {"microphone", "accessibility", "inputMonitoring"}, "", noRecord},
        {"rightOption", false, statuses("granted", "granted", "granted"),
         {"microphone", "accessibility", "inputMonitoring"}, "", ready},
        {"shortcut", true, statuses("granted", "granted", "granted", "restricted"),
         {"microphone", "speechRecognition", "accessibility"}, "", noModel},
        {"shortcut", true, statuses("granted", "granted", "granted", "granted"),
         {"microphone", "speechRecognition", "accessibility"}, "", ready},
        {"fn", true, statuses("granted", "notDetermined", "notDetermined"),
         {"microphone", "speechRecognition", "accessibility", "inputMonitoring"}, "accessibility", "Step 3 of 4"},
        // A restricted step is passed over; a denied one is current.
        {"shortcut", false, statuses("restricted", "unknown"), {"microphone", "accessibility"}, "accessibility",
         "Step 2 of 2"},
        {"shortcut", false, statuses("denied", "granted"), {"microphone", "accessibility"}, "microphone",
         "Step 1 of 2"},
    };
    for (const auto& c : cases) {
        needsSpeech = c.speech;
        open(c.states, c.trigger);
        EXPECT_EQ(permissions(), c.steps) << c.trigger;
        EXPECT_EQ(current(), c.current) << c.trigger;
        EXPECT_EQ(model->subtitle(), c.subtitle) << c.trigger;
    }
}

// With the shortcut trigger and no speech step the plan is microphone, then accessibility, hence
// the indexes 0 and 1. The centre's status "notDetermined" becomes the step state "notAsked".
TEST_F(FlowFixture, AccessibilityIsOptionalAndNeverDenied) {
    open(statuses("granted", "notDetermined"));
    const QVariantMap accessibility = model->steps().at(1).toMap();
    EXPECT_FALSE(accessibility.value("required").toBool());
    EXPECT_EQ(accessibility.value("state"), "notAsked");
    EXPECT_EQ(accessibility.value("title"), "Title of accessibility");
    EXPECT_TRUE(model->steps().at(0).toMap().value("required").toBool());
}

// The change from one missing step to none stores completion without finish(). No close is
// requested, so the window can stay up with the ready text.
TEST_F(FlowFixture, GrantingTheLastStepWhileOpenCompletesAtOnce) {
    open(statuses("granted", "notDetermined"));
    EXPECT_FALSE(model->allGranted());
    centre.set("accessibility", "granted");
    EXPECT_TRUE(model->allGranted());
    EXPECT_EQ(model->subtitle(), "Everything's ready. Hold your shortcut and talk.");
    EXPECT_TRUE(completed());
    EXPECT_EQ(closes, 0);
}

TEST_F(FlowFixture, AllGrantedAtOpeningCompletesOnlyWithDone) {
    open(statuses("granted", "granted"));
    // This permission is outside the plan. Its change must not be taken for the last step being
    // granted, since the plan was already complete at opening.
    centre.set("systemAudioRecording", "denied");
    EXPECT_FALSE(completed());
    model->finish();
    EXPECT_TRUE(completed());
    EXPECT_EQ(closes, 1);
}

// Accessibility stays undecided in each row, so the microphone alone settles whether finish()
// stores completion. The close request comes in either case.
TEST_F(FlowFixture, LaterCompletesOnlyWithTheRequiredStepsGranted) {
    const struct {
        QString microphone;
        bool completes;
    } cases[] = {{"granted", true}, {"denied", false}, {"restricted", false}};
    for (const auto& c : cases) {
        // The rows share one settings store: without this reset the first row's true would still
        // be there for the second.
        settings.setValue(DictationSettings::Keys::setupCompleted, false);
        closes = 0;
        open(statuses(c.microphone, "notDetermined"));
        model->finish();
        EXPECT_EQ(completed(), c.completes) << c.microphone.toStdString();
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(FlowFixture, ButtonsAskTheCentre) {
    open(statuses("notDetermined", "notDetermined"));
    model->fix("microphone");
    model->refresh();
    // The exact list also shows that opening the model requested nothing by itself.
    EXPECT_EQ(centre.requests, QStringList{"microphone"});
    EXPECT_EQ(centre.refreshes, 1);
}

// Under the shortcut trigger the undecided input monitoring is left out of the plan. Switching to
// "fn" brings it in as the third step, and it becomes current because the first two are granted.
TEST_F(FlowFixture, AChangedTriggerRebuildsThePlan) {
    open(statuses("granted", "granted", "notDetermined"));
    settings.setValue(DictationSettings::Keys::trigger, "fn");
    EXPECT_EQ(permissions(), (QStringList{"microphone", "accessibility", "inputMonitoring"}));
    EXPECT_EQ(current(), "inputMonitoring");
}

// The window: made once, 420 wide, titled and closable only; its cards follow the centre
// and Done closes it.
TEST_F(FlowFixture, TheWindowShowsThePlanAndDoneClosesIt) {
    open(statuses("granted", "notDetermined"));
    registerAppQmlTypes();
    QQmlEngine engine;
    corvana::prepareEngine(engine);
    // The window works on the fixture's model and the local engine. It is declared after the
    // engine, so it is destroyed first.
    DictationSetupWindow window(*model, &engine);
    window.show();
    QQuickView* view = window.window();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(window.viewErrors().isEmpty()) << window.viewErrors().toStdString();
    EXPECT_EQ(view->title(), "Set Up Dictation");
    EXPECT_EQ(view->width(), 420);
    EXPECT_FALSE(view->flags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(view->flags().testFlag(Qt::WindowMaximizeButtonHint));
    // Showing the window refreshes the statuses once; the second show() below brings the count to
    // 2.
    EXPECT_EQ(centre.refreshes, 1);
    // The visual tree: the cards come from a Repeater.
    std::function<QQuickItem*(QQuickItem*, const char*)> walk = [&walk](QQuickItem* at, const char* name) -> QQuickItem* {
        if (at->objectName() == QLatin1String(name)) {
            return at;
        }
        for (QQuickItem* child : at->childItems()) {
            if (QQuickItem* found = walk(child, name)) {
                return found;
            }
        }
        return nullptr;
    };
    const auto item = [view, &walk](const char* name) { return walk(view->rootObject(), name); };
    EXPECT_EQ(item("setupSubtitle")->property("text"), "Step 2 of 2");
    EXPECT_EQ(item("setupFinish")->property("text"), "Later");
    ASSERT_NE(item("stepCard_accessibility"), nullptr);

    // The view follows the centre's change signal at once.
    centre.set("accessibility", "granted");
    EXPECT_EQ(item("setupFinish")->property("text"), "Done");
    // Emitting the signal by name runs the button's handler without a mouse event, and on this
    // thread it has finished before the next line looks at the view.
    QMetaObject::invokeMethod(item("setupFinish"), "clicked");
    EXPECT_FALSE(view->isVisible());
    window.show();
    EXPECT_EQ(window.window(), view);
    EXPECT_EQ(centre.refreshes, 2);
}

}  // namespace
}  // namespace orbly::testing
