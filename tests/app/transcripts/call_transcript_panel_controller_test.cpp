/*
 * Drives the panel controller with a fake window, fake screens and a real transcript model and
 * notch, and checks when the card shows, where it sits and when it fades in. The model's state
 * picks the card, the notch geometry and the screens give the frame, and the wanted flag decides
 * whether most cards may appear. Tests either call update() for an immediate result, or change the
 * notch or the tab and call settle(), because those changes reach the controller through the event
 * loop. Nothing shows until attach() has given it a notch.
 */
#include "app/transcripts/call_transcript_panel_controller.h"

#include "app/shell/notch_view_model.h"
#include "app/transcripts/call_transcript_model.h"
#include "platform/screens/screen_service.h"
#include "tests/app/transcripts/call_transcript_card_states.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace orbly {
namespace {

using testing::CardPhase;
using testing::consentIn;

// A notch centred at x 640 on a 1280 × 800 display (model coordinates, y up); collapsed
// without ears the panels hang under the hover rect's bottom, 750.
NotchGeometry notchAt(double centreX, Rect windowFrame = {320, 600, 640, 200}) {
    // With y pointing up, a rect's y is its bottom edge: the notch's 768 + 32 reaches the
    // display's top at 800. The hover rect ends at 750 and the live-activity rect at 730, so a
    // test can tell from the panel's height which of them it hangs under.
    NotchGeometry geometry;
    geometry.notchRect = {centreX - 50, 768, 100, 32};
    geometry.earsRect = {centreX - 120, 768, 240, 32};
    geometry.hoverRect = {centreX - 80, 750, 160, 50};
    geometry.liveActivityRect = {centreX - 160, 730, 320, 70};
    geometry.expandedRect = {centreX - 320, 600, 640, 200};
    geometry.windowFrame = windowFrame;
    return geometry;
}

// Keeps the whole history of frames and counts the calls to the front, so tests can tell a move
// from a fresh showing and count the updates that placed the window.
struct FakeWindow final : CallTranscriptPanelWindow {
    void setFrame(const Rect& frame) override { frames.push_back(frame); }
    void orderFront() override {
        ++fronts;
        visible = true;
    }
    void orderOut() override { visible = false; }
    bool isVisible() const override { return visible; }

    std::vector<Rect> frames;
    int fronts = 0;
    bool visible = false;
};

class CallTranscriptPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        screens.setScreens({platform::ScreenInfo{QStringLiteral("A"), QStringLiteral("A"), 1, {0, 0, 1280, 800},
                                                 {0, 0, 1280, 800}, true}});
        notch.setGeometry(notchAt(640));
        CallTranscriptPanelController::Environment env;
        env.screens = &screens;
        // The controller takes ownership of the window; the fixture keeps a plain pointer to look
        // at it, valid only while the controller holds the window.
        env.makeWindow = [this](CallTranscriptCardViewModel&) {
            auto made = std::make_unique<FakeWindow>();
            window = made.get();
            ++windowsMade;
            return made;
        };
        env.visibleTabID = [this] { return tab; };
        // The receiver is the connection's context object, so Qt drops the connection when it is
        // destroyed.
        env.observeVisibleTab = [this](QObject* receiver, std::function<void()> changed) {
            return QObject::connect(&tabSource, &QObject::objectNameChanged, receiver,
                                    [changed](const QString&) { changed(); });
        };
        panel = std::make_unique<CallTranscriptPanelController>(model, std::move(env));
    }

    // An update may post further events, so several rounds are run instead of one.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    void setPhase(CardPhase phase, bool locked = false) { model.setConsent(consentIn(phase, CallTapPlan::processes({77}), locked)); }
    // An offer needs both the available phase and the id of the call it is for.
    void offer() {
        setPhase(CardPhase::available);
        model.setOfferCallID(QStringLiteral("call-1"));
    }
    bool shown() const { return window && window->isVisible(); }
    // Gives an empty rect before a window exists or has been placed, so a failed showing ends in a
    // mismatch, not a crash.
    Rect lastFrame() const { return window && !window->frames.empty() ? window->frames.back() : Rect{}; }

    // The call-notes panel publishes its visible tab (every publication, equal or not).
    void publishTab(std::optional<QString> value) {
        // The value is stored before the signal goes out, since the controller reads it back
        // through visibleTabID. Qt emits objectNameChanged only for a different name, so the
        // running number makes an equal tab signal as well.
        tab = std::move(value);
        tabSource.setObjectName(QString::number(++publications));
    }

    CallTranscriptModel model{CallTranscriptModel::Environment{}};
    NotchViewModel notch{NotchViewModel::Services{}};
    platform::FakeScreenService screens;
    std::optional<QString> tab;
    QObject tabSource;
    int publications = 0;
    FakeWindow* window = nullptr;
    int windowsMade = 0;
    // Declared last and so destroyed first, while the model, notch, screens and tab source it uses
    // still exist.
    std::unique_ptr<CallTranscriptPanelController> panel;
};

TEST_F(CallTranscriptPanelTest, EachKindTakesItsSizeLeftEdge198RightOfTheNotchCentre) {
    struct Case {
        CardPhase phase;
        bool failure;
        Size size;
    };
    // For the offer, 76 high, the expected frame is x 640 + 198 = 838 and y 746 - 76 = 670. A
    // taller card keeps its top at 746 and grows downwards.
    const Case cases[] = {
        {CardPhase::available, false, {340, 76}},
        {CardPhase::confirming, false, {380, 360}},
        {CardPhase::transcribing, false, {380, 300}},
        {CardPhase::idle, true, {340, 104}},
    };
    panel->attach(&notch);
    for (const Case& c : cases) {
        setPhase(c.phase);
        model.setOfferCallID(QStringLiteral("call-1"));
        model.setFailure(c.failure ? std::optional<QString>(QStringLiteral("Broken")) : std::nullopt);
        // Set again for each case, so that no card depends on what the one before it left in the
        // flag.
        panel->wanted = true;
        panel->update();
        ASSERT_TRUE(shown()) << c.size.width << "x" << c.size.height;
        // Top 4 under the hover rect's bottom (750), left edge at 640 + 198.
        EXPECT_EQ(lastFrame(), (Rect{838, 746 - c.size.height, c.size.width, c.size.height}));
    }
    EXPECT_EQ(windowsMade, 1) << "the window is made once and kept";
}

TEST_F(CallTranscriptPanelTest, KindNoneHidesAndClearsWantedLaterCardsWaitButAConfirmationShows) {
    panel->attach(&notch);
    offer();
    panel->wanted = true;
    panel->update();
    ASSERT_TRUE(shown());

    // With the phase idle, no offer and no failure, there is no card left to show.
    setPhase(CardPhase::idle);
    model.setOfferCallID(std::nullopt);
    panel->update();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(panel->wanted);

    // Offer, live and message wait for `wanted`.
    offer();
    panel->update();
    EXPECT_FALSE(shown());
    setPhase(CardPhase::transcribing);
    panel->update();
    EXPECT_FALSE(shown());
    setPhase(CardPhase::idle);
    model.setFailure(QStringLiteral("Broken"));
    panel->update();
    EXPECT_FALSE(shown());
    model.clearFailure();

    // A confirmation shows although the flag is still false, and showing it doesn't set the flag.
    setPhase(CardPhase::confirming);
    panel->update();
    EXPECT_TRUE(shown());
    EXPECT_FALSE(panel->wanted);
}

TEST_F(CallTranscriptPanelTest, ALockHidesKeepsWantedAndTheNextUpdateAfterUnlockShowsInPlace) {
    panel->attach(&notch);
    setPhase(CardPhase::idle);
    model.setFailure(QStringLiteral("Broken"));
    panel->wanted = true;
    panel->update();
    ASSERT_TRUE(shown());
    const Rect before = lastFrame();

    // The failure stays in the model during the lock, so the same card is there to come back, and
    // the kept flag lets it return without being asked for again.
    setPhase(CardPhase::idle, true);
    panel->update();
    EXPECT_FALSE(shown());
    EXPECT_TRUE(panel->wanted);

    setPhase(CardPhase::idle, false);
    panel->update();
    EXPECT_TRUE(shown());
    EXPECT_EQ(lastFrame(), before);
}

TEST_F(CallTranscriptPanelTest, TheTranscriptTabKeepsLiveAndMessageButNotOfferOrConfirmation) {
    struct Case {
        CardPhase phase;
        bool failure;
        bool shownBesideTheTab;
    };
    const Case cases[] = {
        {CardPhase::available, false, true},
        {CardPhase::confirming, false, true},
        {CardPhase::starting, false, false},
        {CardPhase::paused, false, false},
        {CardPhase::idle, true, false},
    };
    panel->attach(&notch);
    for (const Case& c : cases) {
        // Each card is tried with the transcript tab, another tab and no tab at all. Only the
        // transcript tab can hide one, and only the live and message cards give way to it.
        for (const auto& visibleTab : {std::optional<QString>(QStringLiteral("transcript")),
                                       std::optional<QString>(QStringLiteral("notes")), std::optional<QString>()}) {
            publishTab(visibleTab);
            setPhase(c.phase);
            model.setOfferCallID(QStringLiteral("call-1"));
            model.setFailure(c.failure ? std::optional<QString>(QStringLiteral("Broken")) : std::nullopt);
            panel->wanted = true;
            panel->update();
            const bool expected = visibleTab == QStringLiteral("transcript") ? c.shownBesideTheTab : true;
            EXPECT_EQ(shown(), expected) << static_cast<int>(c.phase) << " " << visibleTab.value_or("<none>").toStdString();
        }
    }
}

TEST_F(CallTranscriptPanelTest, TheHideActionClearsTheFailureSoTheMessageDoesNotReturn) {
    panel->attach(&notch);
    setPhase(CardPhase::idle);
    // The failure carries a permission too, to check that hiding clears both.
    model.setFailure(QStringLiteral("Broken"), SystemPermission::microphone);
    panel->wanted = true;
    panel->update();
    ASSERT_TRUE(shown());

    panel->card().hide();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(panel->wanted);
    EXPECT_FALSE(model.failure().has_value());
    EXPECT_FALSE(model.failurePermission().has_value());
    // A further update would bring the card back if either the flag or the failure had survived.
    panel->update();
    EXPECT_FALSE(shown());
}

TEST_F(CallTranscriptPanelTest, ThePanelStaysOnItsScreen) {
    struct Case {
        const char* name;
        std::vector<platform::ScreenInfo> screens;
        double notchCentre;
        Rect windowFrame;
        Rect expected;
    };
    const auto screen = [](Rect frame) {
        return platform::ScreenInfo{QStringLiteral("S"), QStringLiteral("S"), 1, frame, frame, true};
    };
    // The wished left edge is the notch centre + 198, and the right edge must stay 8 inside the
    // area. Near the right edge, 1100 + 198 = 1298 is too far, so x becomes 1280 - 8 - 340 = 932.
    // On the second screen 2240 + 198 = 2438 fits as it is. With no screen, the window frame ends
    // at 2700 + 600 = 3300, which gives 3300 - 8 - 340 = 2952.
    const Case cases[] = {
        // 340 + 16 does not fit: the screen less 16, 8 from its left edge.
        {"narrow", {screen({0, 0, 300, 800})}, 150, {0, 600, 300, 200}, {8, 670, 284, 76}},
        // Near the right edge: pushed left to stay 8 inside.
        {"right edge", {screen({0, 0, 1280, 800})}, 1100, {780, 600, 640, 200}, {932, 670, 340, 76}},
        // The second screen holds the notch.
        {"second screen", {screen({0, 0, 1280, 800}), screen({1280, 0, 1920, 800})}, 2240, {1920, 600, 640, 200},
         {2438, 670, 340, 76}},
        // No screen holds the notch: the notch window's frame stands in.
        {"no screen", {screen({0, 0, 1280, 800})}, 3000, {2700, 600, 600, 200}, {2952, 670, 340, 76}},
    };
    panel->attach(&notch);
    offer();
    panel->wanted = true;
    for (const Case& c : cases) {
        screens.setScreens(c.screens);
        notch.setGeometry(notchAt(c.notchCentre, c.windowFrame));
        // Places the panel at once, without waiting for the update that the geometry change
        // schedules.
        panel->update();
        EXPECT_EQ(lastFrame(), c.expected) << c.name;
    }
}

TEST_F(CallTranscriptPanelTest, NotchChangesMoveAVisiblePanelWithoutFadingAndOnlyAHiddenOneFades) {
    panel->attach(&notch);
    offer();
    panel->wanted = true;
    panel->update();
    ASSERT_TRUE(shown());
    EXPECT_EQ(panel->fadeCount(), 1);
    int fadeSignals = 0;
    // Connected after the first showing, so this counter runs one behind fadeCount().
    QObject::connect(&panel->card(), &CallTranscriptCardViewModel::fadeIn, [&] { ++fadeSignals; });

    // Ears appear, the notch opens to a live activity, the notch moves.
    notch.setEarsVisible(true);
    notch.setPresentation(NotchPresentation::liveActivity);
    notch.setGeometry(notchAt(700));
    EXPECT_EQ(lastFrame().x, 838) << "the move waits for a later turn of the event loop";
    // The new frame comes from the centre at 700 and the bottom at 730: x is 700 + 198 = 898 and y
    // is 730 - 4 - 76 = 650.
    settle();
    // The live-activity rect's bottom (730) is now the anchor.
    EXPECT_EQ(lastFrame(), (Rect{898, 650, 340, 76}));
    EXPECT_EQ(panel->fadeCount(), 1);
    EXPECT_EQ(fadeSignals, 0);
    EXPECT_EQ(window->fronts, 1);

    // Ordering out directly leaves the flag set, so the next update shows the panel again, this
    // time with a fade.
    panel->orderOut();
    panel->update();
    EXPECT_EQ(panel->fadeCount(), 2);
    EXPECT_EQ(fadeSignals, 1);
    EXPECT_TRUE(shown());
}

TEST_F(CallTranscriptPanelTest, DeliveriesRunOneQueuedUpdateEachAndEqualTabsAreDropped) {
    offer();
    panel->wanted = true;
    panel->attach(&notch);
    EXPECT_EQ(windowsMade, 0) << "attaching schedules, it does not show";
    settle();
    ASSERT_TRUE(shown());
    // The baseline is taken after the attach has settled, so the counts below cover just the
    // changes that follow.
    const std::size_t frames = window->frames.size();

    // The two changes cancel out, yet each must place the window once; merging them would give a
    // single frame.
    notch.setEarsVisible(true);
    notch.setEarsVisible(false);
    settle();
    EXPECT_EQ(window->frames.size(), frames + 2) << "deliveries are not coalesced";

    // Two publications of the same tab add one frame, taking the total from 2 to 3 above the
    // baseline.
    publishTab(QStringLiteral("notes"));
    publishTab(QStringLiteral("notes"));
    settle();
    EXPECT_EQ(window->frames.size(), frames + 3) << "the repeated tab is dropped";

    // No notch geometry: hidden; its arrival shows the panel again.
    notch.setGeometry(std::nullopt);
    settle();
    EXPECT_FALSE(shown());
    notch.setGeometry(notchAt(640));
    settle();
    EXPECT_TRUE(shown());
}

// No attach() here: update() must return before it makes a window and leave the flag set, so the
// request isn't lost.
TEST_F(CallTranscriptPanelTest, WithoutANotchNothingShows) {
    offer();
    panel->wanted = true;
    panel->update();
    EXPECT_EQ(windowsMade, 0);
    EXPECT_TRUE(panel->wanted);
}

}  // namespace
}  // namespace orbly
