/*
 * Drives the transcript card's QML offscreen and checks what it shows and what its buttons do. A
 * test brings the consent state, the model or a fake recorder into some state, calls show() to
 * load and size the card, then finds items by object name to read their properties or click them.
 * Presses go through the view model to the controller, the fake clipboard, the opened-URL list or
 * the hide counter, where the test looks for their effect. The view is loaded once per test, so
 * later states must reach it through the model and the card property. The last test compares whole
 * window pictures with stored references.
 */
#include "app/compose/app_qml_types.h"
#include "app/settings/permission_center.h"
#include "app/shell/notch_look.h"
#include "app/transcripts/call_transcript_card_view_model.h"
#include "app/transcripts/call_transcript_panel_controller.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "platform/clipboard/system_clipboard.h"
#include "tests/app/transcripts/call_transcript_fixture.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {

const QUrl kView(QStringLiteral("qrc:/Orbly/App/transcripts/qml/CallTranscriptCardView.qml"));

// Takes a fresh random id per call, so two turns with the same text still count as different
// lines. To make a line grow, a test edits the text of a turn it already has and so keeps the id.
TranscriptTurn line(TranscriptSpeaker speaker, QString text, bool final, bool starred = false) {
    return TranscriptTurn(Uuid::random(), speaker, std::nullopt, std::move(text), 0, 1, final, starred);
}

// The card offscreen over the real controller, in a window of the panel's size for the
// card's kind.
class CallTranscriptViewsTest : public testing::TranscriptFixture {
protected:
    // The base fixture goes first because the card is built over its model and clock. The theme is
    // attached to the engine here, before show() loads any QML into it.
    void SetUp() override {
        TranscriptFixture::SetUp();
        corvana::CorvanaThemeStore::attach(fixture.engine(), theme);
        CallTranscriptCardViewModel::Environment env;
        env.clipboard = &clipboard;
        env.clock = &clock;
        // Looks at the member when the card asks, not when the card is built, so a test can swap
        // settingsURL later. With no function set, the answer is nullopt: there is no settings
        // page.
        env.settingsURL = [this](SystemPermission permission) {
            return settingsURL ? settingsURL(permission) : std::nullopt;
        };
        env.openURL = [this](const QUrl& url) { opened.push_back(url); };
        card = std::make_unique<CallTranscriptCardViewModel>(model, env);
        card->onHide = [this] { ++hides; };
        startFeature();
    }
    void TearDown() override {
        // NotchLook is shared by the whole process, so a snapshot date left behind would freeze
        // the elapsed time in the tests that run afterwards.
        NotchLook::shared().setSnapshotDate({});
        NotchLook::shared().setIncreaseContrast(false);
    }

    // Loads the card once and sizes it for the kind shown now.
    void prepare() {
        // Kept apart from show() so that a test with its own inline QML can register the types and
        // set up the engine without loading the card.
        registerAppQmlTypes();
        corvana::prepareEngine(fixture.engine());
    }
    // Call this again after the card's kind changes: the first call loads the view, later ones
    // keep it and only fit the size to the new kind. A failed load ends show() but not the calling
    // test, as a gtest ASSERT returns only from the function it is in.
    void show() {
        if (!fixture.root()) {
            prepare();
            ASSERT_TRUE(fixture.load(kView, {{QStringLiteral("card"), QVariant::fromValue<QObject*>(card.get())}}))
                << fixture.errors().toStdString();
        }
        settle();
        // The kind is read after settle(), so that the size fits the kind the card ends up with.
        // Item and window get the same size, which keeps scene positions, used for clicks, and
        // grabbed pictures in step with the real panel.
        const Size size = CallTranscriptPanelController::cardSize(card->kind());
        auto* root = qobject_cast<QQuickItem*>(fixture.root());
        root->setSize(QSizeF(size.width, size.height));
        fixture.window()->resize(QSize(int(size.width), int(size.height)));
        fixture.settle(250);
        // The loader's previous content goes now, so look-ups find only what is shown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QQuickItem* item(const char* name) const { return fixture.findItem(QString::fromLatin1(name)); }
    // A missing item gives "<missing name>" instead of an empty string, so a failed comparison
    // names the item, and a check for empty text cannot pass just because the item is gone.
    QString text(const char* name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
    }
    // Shown: the item and every ancestor visible.
    bool shown(const char* name) const {
        // False for a hidden item and for one that does not exist at all. EXPECT_FALSE(shown(...))
        // therefore also holds when the loader never created the item.
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // Mouse events take window positions, and the scene's origin is the window's top left corner.
    // A 40 by 20 item at scene position (10, 80) gives (30, 90).
    QPoint centreOf(QQuickItem* target) const {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    // A null target is reported as a failure here and no click is sent, but the calling test goes
    // on, so its next expectations may fail as well.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centreOf(target));
        fixture.settle();
    }
    void click(const char* name) { click(item(name)); }
    void hover(QQuickItem* target) {
        QTest::mouseMove(fixture.window(), centreOf(target));
        fixture.settle();
    }
    void hoverAway() {
        // The corner point stands for "nowhere": the move makes the item under the pointer lose
        // its hover before the next item is tried.
        QTest::mouseMove(fixture.window(), QPoint(1, 1));
        fixture.settle();
    }
    // Every delegate row of the list, in order.
    std::vector<QQuickItem*> rows() const {
        // The content item may hold children other than rows, hence the filter by name, and the
        // order of its children need not be the order on screen, hence the sort by y. Without a
        // list the result is empty, as it is for a list with no lines.
        std::vector<QQuickItem*> found;
        QQuickItem* list = item("liveLines");
        if (!list) {
            return found;
        }
        auto* content = list->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* child : content->childItems()) {
            if (child->objectName() == QStringLiteral("liveLine")) {
                found.push_back(child);
            }
        }
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        return found;
    }
    // Searches at any depth below the parent. Rows repeat the same object names, so a look-up has
    // to start from one row rather than from the root.
    static QQuickItem* child(QQuickItem* parent, const char* name) {
        return parent->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    QImage grab() const { return fixture.window()->grabWindow(); }

    // Reports the call before asking to start, since the confirmation belongs to a call. The
    // default plan taps one process, which is the case without the system-wide warning. If the
    // explainer has not been seen, the explainer page comes up instead of the sheet.
    void confirming(CallTapPlan plan = CallTapPlan::processes({testing::kCallPID})) {
        setCall(testing::makeCall(QStringLiteral("call-1")));
        controller->send(CallTranscriptConsent::Event::openStart(std::move(plan)));
        settle();
    }

    MemorySettingsStore themeSettings;
    // Built on themeSettings, which is why that member is declared before it.
    corvana::CorvanaThemeStore theme{themeSettings};
    platform::FakeSystemClipboard clipboard;
    std::function<std::optional<QUrl>(SystemPermission)> settingsURL;
    std::vector<QUrl> opened;
    std::unique_ptr<CallTranscriptCardViewModel> card;
    int hides = 0;
    // Declared last so that it is destroyed first: the QML items go while the card, the theme and
    // the clipboard they use are still alive.
    test::QmlFixture fixture;
};

TEST_F(CallTranscriptViewsTest, TheOfferNamesTheCallNotNowHidesAndStartOpensTheConfirmation) {
    setCall(testing::makeCall(QStringLiteral("call-1"), QStringLiteral("Zoom")));
    show();
    EXPECT_EQ(card->kindName(), QStringLiteral("offer"));
    EXPECT_EQ(text("offerTitle"), QStringLiteral("Transcribe this call?"));
    EXPECT_EQ(text("offerCall"), QStringLiteral("Zoom"));

    click("offerStart");
    EXPECT_EQ(hides, 0) << "Start… never hides";
    EXPECT_EQ(phase(), QStringLiteral("confirming"));
    // Back to the offer, so that the Not now button exists again. The second show() also gives the
    // window the offer's size.
    controller->send(CallTranscriptConsent::Event::cancelStart());
    show();

    // Hiding runs through the card's onHide callback and needs no controller, so the count must
    // still go up.
    model.setController(nullptr);
    click("offerNotNow");
    EXPECT_EQ(hides, 1) << "hides even without a controller";
}

TEST_F(CallTranscriptViewsTest, WithoutACallTheOffersSecondLineIsEmpty) {
    // The offer's card with a consent that knows no call.
    CallTranscriptGate gate;
    gate.featureEnabled = true;
    gate.systemSupported = true;
    CallTranscriptConsent consent(gate, true);
    // The call is known by id but has an empty title. The offer is tied to it by the same id,
    // "call-1", set through setOfferCallID below.
    consent.handle(CallTranscriptConsent::Event::callChanged(testing::makeCall(QStringLiteral("call-1"), QString())));
    model.setController(nullptr);
    model.setConsent(consent);
    model.setOfferCallID(QStringLiteral("call-1"));
    show();
    ASSERT_EQ(card->kindName(), QStringLiteral("offer"));
    EXPECT_NE(text("offerCall"), QStringLiteral("Zoom"));
    // A new consent with the same gate has not been told of a call, so there is no title to take
    // and the card answers with an empty string.
    model.setConsent(CallTranscriptConsent(gate, true));
    EXPECT_EQ(card->callTitle(), QString());
}

TEST_F(CallTranscriptViewsTest, TheFactsNameTheRetention) {
    struct Case {
        TranscriptRetention retention;
        QString fact;
    };
    const Case cases[] = {
        {TranscriptRetention::never,
         QStringLiteral("Only text is kept, on this computer. No audio is saved and nothing is uploaded.")},
        {TranscriptRetention::week,
         QStringLiteral("Only text is kept, on this computer, for 7 days. No audio is saved and nothing is uploaded.")},
    };
    // Written before make() and startFeature(), so that the consent they set up starts with the
    // explainer unseen and confirming() opens that page first.
    settings.setValue(CallTranscriptPreferences::explainerSeenKey, false);
    make();
    startFeature();
    // The card can simply be replaced here because the view is not loaded yet and nothing points
    // to the old one. An empty environment is enough, as this test neither copies, opens links nor
    // hides.
    card = std::make_unique<CallTranscriptCardViewModel>(model, CallTranscriptCardViewModel::Environment{});
    confirming();
    show();
    ASSERT_TRUE(shown("explainerTitle"));
    for (const Case& c : cases) {
        // The retention changes while the page is open, so the sentence must follow the model
        // without a reload. "never" names no period, while "week" adds "for 7 days".
        model.setRetention(c.retention);
        fixture.settle();
        EXPECT_EQ(text("factStorage"), c.fact);
    }
    click("explainerContinue");
    EXPECT_TRUE(shown("sheetCheckbox")) << "Continue leads to the sheet";
}

TEST_F(CallTranscriptViewsTest, TheWarningShowsOnlyForASystemWidePlan) {
    struct Case {
        CallTapPlan plan;
        bool warning;
    };
    const Case cases[] = {
        {CallTapPlan::processes({testing::kCallPID}), false},
        {CallTapPlan::systemWideExcludingSelf(), true},
        {CallTapPlan::unavailable(), false},
    };
    for (const Case& c : cases) {
        confirming(c.plan);
        show();
        // An unavailable plan shows no warning either: the text is about hearing the whole
        // computer, which only the system-wide plan does.
        EXPECT_EQ(shown("sheetWarning"), c.warning) << static_cast<int>(c.plan.kind);
        if (c.warning) {
            EXPECT_EQ(text("sheetWarningText"),
                      QStringLiteral("Orbly couldn't find this call's audio on its own, so it will transcribe all "
                                     "sound this computer plays (except Orbly) until you stop."));
        }
        // Ends this round's confirmation, so that the next pass opens a new one with its own plan
        // instead of sending openStart while a sheet is still up.
        controller->send(CallTranscriptConsent::Event::cancelStart());
    }
}

TEST_F(CallTranscriptViewsTest, StartIsDisabledUntilTickedAndTheNoticeCopiesOnEveryPress) {
    confirming();
    show();
    QQuickItem* start = item("sheetStart");
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->isEnabled());
    // The opacity is checked beside isEnabled() because it is what the user sees: 0.4 while the
    // box is unticked, 1.0 once it is ticked.
    EXPECT_DOUBLE_EQ(start->opacity(), 0.4);

    click("sheetCheckbox");
    EXPECT_TRUE(card->acknowledged());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_DOUBLE_EQ(start->opacity(), 1.0);
    click("sheetCheckbox");
    EXPECT_FALSE(start->isEnabled()) << "unticking disables it again";
    click("sheetCheckbox");

    QQuickItem* notice = item("sheetCopyNotice");
    EXPECT_EQ(notice->property("title").toString(), QStringLiteral("Copy notice"));
    // Puts other text on the clipboard first, so that the match below can only come from the
    // press.
    clipboard.setContents({{QStringLiteral("text/plain")}, QStringLiteral("earlier"), {}, {}, {}});
    click(notice);
    EXPECT_EQ(clipboard.contents().string, text("sheetNotice"));
    EXPECT_EQ(notice->property("title").toString(), QStringLiteral("Notice copied"));
    EXPECT_EQ(notice->property("symbol").toString(), QStringLiteral("checkmark"));
    int events = 0;
    QObject::connect(&model, &CallTranscriptModel::consentChanged, [&] { ++events; });
    // By now the title already says "Notice copied", so only counting can show that a second press
    // does something: one more clipboard write and one more consentChanged.
    const int writes = clipboard.writes;
    click(notice);
    EXPECT_EQ(clipboard.writes, writes + 1);
    EXPECT_EQ(events, 1);
}

TEST_F(CallTranscriptViewsTest, TheLearningPageHidesCheckboxAndNoticeAndStartStillWorks) {
    confirming();
    show();
    // The box is ticked first because the learning page hides it. Start on that page must rely on
    // the acknowledgement kept in the consent, not on a visible checkbox.
    click("sheetCheckbox");
    EXPECT_EQ(text("sheetLink"), QStringLiteral("Learn about consent"));
    click("sheetLink");
    EXPECT_EQ(text("sheetLink"), QStringLiteral("Back"));
    EXPECT_TRUE(shown("sheetFacts"));
    EXPECT_FALSE(shown("sheetCheckbox"));
    EXPECT_FALSE(shown("sheetNoticeBox"));
    click("sheetStart");
    EXPECT_EQ(card->kindName(), QStringLiteral("live"));
    EXPECT_TRUE(model.consent().session());
}

TEST_F(CallTranscriptViewsTest, TheLiveHeaderFollowsThePhase) {
    // Set before startTranscribing(), which makes the recorder. With no answer ready the start
    // stays pending, which holds the phase at "starting" until the test calls pendingStart itself.
    prepareRecorder = [](testing::FakeRecorder& made) { made.startAnswer.reset(); };
    startTranscribing();
    show();
    ASSERT_EQ(phase(), QStringLiteral("starting"));
    EXPECT_EQ(text("liveState"), QStringLiteral("Transcribing"));
    QQuickItem* dot = child(item("liveDot"), "redDotShape");
    // A border of 0 is the filled dot. The same item is read again after the pause, when the
    // border of 1.5 makes it a ring.
    EXPECT_EQ(dot->property("border").value<QObject*>()->property("width").toDouble(), 0.0);
    EXPECT_EQ(item("livePauseResume")->property("symbol").toString(), QStringLiteral("pause.fill"));
    EXPECT_TRUE(fixture.find(QStringLiteral("liveClock"))->property("running").toBool()) << "ticks while live";
    // 75 seconds after the start is one minute and 15 seconds, shown as "1:15". The fixed date
    // also stops the clock item, since nothing is left to tick for.
    NotchLook::shared().setSnapshotDate(testing::kStartedAt.addSecs(75));
    fixture.settle();
    EXPECT_FALSE(fixture.find(QStringLiteral("liveClock"))->property("running").toBool()) << "a snapshot draws once";
    EXPECT_EQ(text("liveElapsed"), QStringLiteral("1:15"));
    NotchLook::shared().setSnapshotDate({});
    // Delivers the held-back success, so that the session leaves "starting" before the pause
    // button is pressed.
    recorder->pendingStart(std::expected<void, CallTranscriptFailure>{});
    settle();

    click("livePauseResume");
    ASSERT_EQ(phase(), QStringLiteral("paused"));
    EXPECT_EQ(text("liveState"), QStringLiteral("Paused"));
    EXPECT_EQ(dot->property("border").value<QObject*>()->property("width").toDouble(), 1.5);
    EXPECT_EQ(item("livePauseResume")->property("symbol").toString(), QStringLiteral("play.fill"));
    // The recorder's answer has to be in place before the click, because the press itself asks it
    // to resume.
    recorder->resumeAnswer = std::expected<void, CallTranscriptFailure>{};
    click("livePauseResume");
    EXPECT_EQ(phase(), QStringLiteral("transcribing"));

    click("liveStopDelete");
    EXPECT_TRUE(testing::contains(log, "stop discard")) << "deleted at the first press";
}

TEST_F(CallTranscriptViewsTest, LinesShowTheirSpeakerCopyAndStarAsTheirStateAllows) {
    startTranscribing();
    show();
    EXPECT_TRUE(shown("livePlaceholder"));
    EXPECT_TRUE(rows().empty());

    // The tags are there to prove that a spoken line is never read as markup: it must show as
    // plain text and reach the clipboard letter for letter. Accents and the emoji check that
    // nothing is lost on the way.
    const TranscriptTurn a = line(TranscriptSpeaker::call, QStringLiteral("<b>Café</b> at 9? 👍"), true);
    const TranscriptTurn b = line(TranscriptSpeaker::you, QStringLiteral("Sure, se"), false);
    model.setLines({a, b});
    fixture.settle();
    EXPECT_FALSE(shown("livePlaceholder"));
    const auto shownRows = rows();
    // Fatal on purpose, since the lines below index both rows.
    ASSERT_EQ(shownRows.size(), 2u);
    EXPECT_EQ(child(shownRows[0], "liveLineSpeaker")->property("text").toString(), QStringLiteral("Call"));
    EXPECT_EQ(child(shownRows[1], "liveLineSpeaker")->property("text").toString(), QStringLiteral("You"));
    QQuickItem* textA = child(shownRows[0], "liveLineText");
    QQuickItem* textB = child(shownRows[1], "liveLineText");
    EXPECT_EQ(textA->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(textA->property("color").value<QColor>(), QColor(Qt::white));
    EXPECT_LT(textB->property("color").value<QColor>().alphaF(), 0.9) << "a partial line is secondary";
    EXPECT_TRUE(child(shownRows[0], "liveLineStar")->isVisible());
    EXPECT_FALSE(child(shownRows[1], "liveLineStar")->isVisible()) << "no star on a partial line";

    click(textA);
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("<b>Café</b> at 9? 👍"));
    EXPECT_TRUE(child(shownRows[0], "liveLineCopied")->isVisible());
    click(textB);
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("Sure, se"));
    // Only the last copied line carries the mark, so copying the second line has to clear it from
    // the first.
    EXPECT_FALSE(child(shownRows[0], "liveLineCopied")->isVisible()) << "the mark moved";
    EXPECT_TRUE(child(shownRows[1], "liveLineCopied")->isVisible());
}

// Once the lines overflow the list, the newest stays in view: a new last line is scrolled
// to, and so is the last line growing below the fold while the list shows its end; a user
// who scrolled up to read stays there while it grows, until a new line comes.
TEST_F(CallTranscriptViewsTest, TheListFollowsItsLastLine) {
    // Twelve lines are meant to be more than the card can hold. They are set before show(), so the
    // list meets them at its first showing, which must not count as a follow.
    startTranscribing();
    std::vector<TranscriptTurn> lines;
    for (int i = 0; i < 12; ++i) {
        lines.push_back(line(i % 2 ? TranscriptSpeaker::you : TranscriptSpeaker::call,
                             QStringLiteral("Line %1 with enough words to take some room in the card").arg(i), true));
    }
    model.setLines(lines);
    show();
    QQuickItem* list = item("liveLines");
    QQuickItem* live = list->parentItem();
    ASSERT_EQ(live->property("follows").toInt(), 0) << "the first showing does not scroll";
    // At the end, the top of the visible part plus its height equals the content's height, give or
    // take one pixel. With 500 of content in a list 200 high, a contentY of 300 is the end and 290
    // is not.
    const auto atEnd = [list] {
        return std::abs(list->property("contentY").toDouble() + list->height() -
                        list->property("contentHeight").toDouble()) <= 1.0;
    };

    lines.push_back(line(TranscriptSpeaker::call, QStringLiteral("Gro"), false));
    model.setLines(lines);
    // The list scrolls once the new row is laid out, which a busy machine does late.
    EXPECT_TRUE(QTest::qWaitFor(atEnd, 5000)) << "the new row's bottom at the list's bottom";
    EXPECT_EQ(live->property("follows").toInt(), 1);
    EXPECT_GT(list->property("contentY").toDouble(), 0);

    // Editing the last turn in place keeps its id, so the list sees the same line growing and not
    // a new one arriving.
    lines.back().text = QStringLiteral("Growing partial line that goes on and on, wrapping over several lines of the "
                                       "card as the caller keeps talking about the quarterly numbers and the launch");
    // Taken before the lines are set. The list is already at its end, so atEnd() alone would be
    // true before the longer text is laid out; waiting for a greater height as well rules that
    // out.
    const double shortHeight = list->property("contentHeight").toDouble();
    model.setLines(lines);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("contentHeight").toDouble() > shortHeight && atEnd(); }, 5000))
        << "the grown line's end stayed below the fold";

    // Scrolled up to read (dragged down): growth leaves the list where the user put it.
    const QPoint from = centreOf(list);
    // Ten moves of 20 pixels make a drag of 200. Small steps let the list recognise a drag, and
    // pulling down brings earlier lines into view.
    QTest::mousePress(fixture.window(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(fixture.window(), from + QPoint(0, step * 20));
    }
    QTest::mouseRelease(fixture.window(), Qt::LeftButton, {}, from + QPoint(0, 200));
    // The list may glide on after the release. Reading contentY before it rests would give a
    // position that changes by itself.
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->property("moving").toBool(); }, 5000));
    fixture.settle();
    const double readAt = list->property("contentY").toDouble();
    ASSERT_FALSE(atEnd()) << "the drag did not scroll up";
    const int follows = live->property("follows").toInt();
    lines.back().text += QStringLiteral(" and more");
    model.setLines(lines);
    // There is no signal for "nothing happened", so this waits a fixed time before checking that
    // neither the position nor the counter moved.
    fixture.settle(300);
    EXPECT_EQ(live->property("follows").toInt(), follows);
    EXPECT_EQ(list->property("contentY").toDouble(), readAt);

    // A new turn ends the reading pause: the list scrolls to its end again and the counter goes up
    // by exactly one.
    lines.push_back(line(TranscriptSpeaker::you, QStringLiteral("Next"), true));
    model.setLines(lines);
    EXPECT_TRUE(QTest::qWaitFor([&] { return live->property("follows").toInt() == follows + 1 && atEnd(); }, 5000));
    EXPECT_EQ(live->property("follows").toInt(), follows + 1);
}

// "No sound from the call yet." only while the call side is listened to (not while
// paused); the microphone's loss and a refused save have their notices too.
TEST_F(CallTranscriptViewsTest, TheLiveNoticesComeAndGo) {
    startTranscribing();
    show();
    for (const char* notice : {"liveSilent", "liveMicrophone", "liveSaveProblem"}) {
        EXPECT_FALSE(shown(notice)) << notice;
    }
    model.setCallSilent(true);
    model.setMicrophoneMissing(true);
    model.setSaveProblem(QStringLiteral("The transcript couldn't be saved (No space left on device). Orbly keeps it and tries again."));
    fixture.settle();
    EXPECT_TRUE(shown("liveSilent"));
    EXPECT_EQ(text("liveSilentText"), QStringLiteral("No sound from the call yet."));
    EXPECT_TRUE(shown("liveMicrophone"));
    EXPECT_EQ(text("liveMicrophoneText"),
              QStringLiteral("No microphone: your side isn't transcribed until one is connected."));
    EXPECT_TRUE(shown("liveSaveProblem"));
    EXPECT_EQ(text("liveSaveProblemText"),
              QStringLiteral("The transcript couldn't be saved (No space left on device). Orbly keeps it and tries again."));
    // These events bring the consent to "paused" while the silent and microphone flags stay set.
    // The two notices must hide because of the phase, while the save problem does not depend on
    // listening and stays.
    controller->send(CallTranscriptConsent::Event::captureStarted());
    controller->send(CallTranscriptConsent::Event::pause());
    fixture.settle();
    ASSERT_EQ(phase(), QStringLiteral("paused"));
    EXPECT_FALSE(shown("liveSilent")) << "paused, the call is not listened to";
    EXPECT_FALSE(shown("liveMicrophone"));
    EXPECT_TRUE(shown("liveSaveProblem"));
    // Resumed before the flags are cleared, so that the notices go because of the flags and not
    // because the call is paused.
    controller->send(CallTranscriptConsent::Event::resume());
    model.setCallSilent(false);
    model.setMicrophoneMissing(false);
    model.setSaveProblem(std::nullopt);
    fixture.settle();
    for (const char* notice : {"liveSilent", "liveMicrophone", "liveSaveProblem"}) {
        EXPECT_FALSE(shown(notice)) << notice;
    }
}

TEST_F(CallTranscriptViewsTest, WithoutTheControllerTheLiveButtonsChangeNothing) {
    startTranscribing();
    show();
    // A copy, not a reference, so that it still holds the old state when compared after the three
    // clicks.
    const CallTranscriptConsent before = model.consent();
    const auto logged = log.size();
    model.setController(nullptr);
    for (const char* name : {"livePauseResume", "liveStopSave", "liveStopDelete"}) {
        click(name);
    }
    EXPECT_EQ(model.consent(), before);
    EXPECT_EQ(log.size(), logged);
    click("liveHide");
    EXPECT_EQ(hides, 1);
}

// A transcript the store refused is kept in memory: its message offers Copy, which copies
// it from there; other failures have no Copy.
TEST_F(CallTranscriptViewsTest, TheMessageOfARefusedSaveOffersCopy) {
    model.setFailure(QStringLiteral("Could not start."));
    show();
    ASSERT_EQ(card->kindName(), QStringLiteral("message"));
    EXPECT_FALSE(shown("messageCopyTranscript"));
    model.setFailure(QStringLiteral("The transcript couldn't be saved (No space left on device). Orbly keeps it and tries again."));
    // This id, not given with the first failure, names the transcript that is still in memory. The
    // press is checked through the log entry carrying it, which shows that the right transcript
    // was asked for.
    model.setFailureTranscriptID(testing::kSessionID);
    fixture.settle();
    ASSERT_TRUE(shown("messageCopyTranscript"));
    click("messageCopyTranscript");
    EXPECT_TRUE(testing::contains(log, "copy " + testing::kSessionID.toStdString()));
}

TEST_F(CallTranscriptViewsTest, TheMessageOffersSettingsOnlyWhereAPageExists) {
    struct Case {
        const char* name;
        std::function<std::optional<QUrl>(SystemPermission)> settingsURL;
        bool openSettings;
    };
    const Case cases[] = {
        {"a page", [](SystemPermission) { return std::optional<QUrl>(QUrl(QStringLiteral("settings://privacy"))); },
         true},
        {"the centre's (Linux)", &PermissionCenter::settingsURL, false},
    };
    for (const Case& c : cases) {
        // The card already exists, but its environment asks this member on each call, so the new
        // answer applies. Clearing the failure first makes each pass raise its message anew.
        settingsURL = c.settingsURL;
        model.clearFailure();
        model.setFailure(QStringLiteral("Allow the microphone in system settings to transcribe your side."),
                         SystemPermission::microphone);
        show();
        EXPECT_EQ(text("messageText"), QStringLiteral("Allow the microphone in system settings to transcribe your side."));
        EXPECT_EQ(shown("messageOpenSettings"), c.openSettings) << c.name;
        ASSERT_TRUE(shown("messageClose"));
        // Close is the main button whether or not a settings page exists, so Open System Settings
        // must not be primary when both are shown.
        EXPECT_TRUE(item("messageClose")->property("primary").toBool());
        if (c.openSettings) {
            EXPECT_FALSE(item("messageOpenSettings")->property("primary").toBool());
            EXPECT_LT(item("messageOpenSettings")->x(), item("messageClose")->x()) << "Open System Settings first";
            click("messageOpenSettings");
            EXPECT_EQ(opened.size(), 1u);
            EXPECT_EQ(card->kindName(), QStringLiteral("message")) << "it does not change the card";
        }
    }
    click("messageClose");
    EXPECT_EQ(hides, 1);
}

TEST_F(CallTranscriptViewsTest, CardControlsDrawAsTheirFlagsSay) {
    // Only the engine is prepared and the card is not loaded, as the controls are drawn alone in a
    // small scene of their own.
    prepare();
    ASSERT_TRUE(fixture.loadData(R"(
import QtQuick
import "qrc:/Orbly/App/transcripts/qml"
Item {
    width: 300; height: 120
    Row {
        y: 10; x: 10; spacing: 20
        CardButton { objectName: "both"; title: "Delete"; primary: true; destructive: true }
        CardButton { objectName: "plain"; title: "Close" }
        CardButton { objectName: "red"; title: "Remove"; destructive: true }
        IconButton { objectName: "icon"; symbol: "pause.fill"; label: "Pause" }
    }
    RedDot { objectName: "hollow"; x: 10; y: 80; hollow: true }
    RedDot { objectName: "filled"; x: 40; y: 80 }
}
)")) << fixture.errors().toStdString();
    fixture.settle();
    const auto titleOf = [this](const char* name) { return child(item(name), "cardButtonTitle"); };
    // Where both flags are set, primary decides the title's colour: black, not red.
    EXPECT_EQ(titleOf("both")->property("color").value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(titleOf("plain")->property("color").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(titleOf("red")->property("color").value<QColor>().redF(), 1.0);
    EXPECT_DOUBLE_EQ(titleOf("plain")->x(), 0.0) << "no symbol, no gap";
    EXPECT_FALSE(child(item("plain"), "cardButtonSymbol")->isVisible());

    QQuickItem* plain = item("plain");
    const auto fill = [](QQuickItem* button, const char* name) {
        return child(button, name)->property("color").value<QColor>().alphaF();
    };
    // The tolerance is small enough to keep the two states apart: 0.08 to 0.10 at rest, 0.15 to
    // 0.17 under the pointer.
    EXPECT_NEAR(fill(plain, "cardButtonFill"), 0.09, 0.01);
    hover(plain);
    EXPECT_NEAR(fill(plain, "cardButtonFill"), 0.16, 0.01);
    hoverAway();

    QQuickItem* icon = item("icon");
    EXPECT_DOUBLE_EQ(child(icon, "iconButtonSymbol")->opacity(), 0.75);
    EXPECT_NEAR(fill(icon, "iconButtonCircle"), 0.06, 0.01);
    hover(icon);
    EXPECT_DOUBLE_EQ(child(icon, "iconButtonSymbol")->opacity(), 1.0);
    EXPECT_NEAR(fill(icon, "iconButtonCircle"), 0.12, 0.01);

    // Both dots measure 8 by 8, so switching between filled and hollow does not shift the text
    // beside them.
    for (const char* name : {"hollow", "filled"}) {
        EXPECT_EQ(item(name)->width(), 8.0) << name;
        EXPECT_EQ(item(name)->height(), 8.0) << name;
    }
    QQuickItem* ring = child(item("hollow"), "redDotShape");
    EXPECT_EQ(ring->property("border").value<QObject*>()->property("width").toDouble(), 1.5);
    EXPECT_EQ(ring->property("color").value<QColor>().alpha(), 0);
}

TEST_F(CallTranscriptViewsTest, MatchesTheReferencePictures) {
    NotchLook::shared().setSnapshotDate(testing::kStartedAt.addSecs(0).addSecs(0));
    // Sizes the window for the current kind, then compares. An empty answer means the picture
    // matches; otherwise it says what went wrong. The ASSERT leaves only this lambda, so the
    // remaining pictures are still checked.
    const auto check = [this](const char* name) {
        show();
        const QImage fresh = grab();
        ASSERT_FALSE(fresh.isNull()) << name;
        const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                           QString::fromLatin1(name), "ORBLY_UPDATE_REFERENCES");
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    };
    setCall(testing::makeCall(QStringLiteral("call-1"), QStringLiteral("Weekly sync · Zoom")));
    check("transcript-offer.png");

    settings.setValue(CallTranscriptPreferences::explainerSeenKey, false);
    make();
    startFeature();
    // The view lets go of the old view model before it goes.
    auto fresh = std::make_unique<CallTranscriptCardViewModel>(model, CallTranscriptCardViewModel::Environment{});
    fixture.root()->setProperty("card", QVariant::fromValue<QObject*>(fresh.get()));
    card = std::move(fresh);
    setCall(testing::makeCall(QStringLiteral("call-2"), QStringLiteral("Weekly sync · Zoom")));
    // The system-wide plan is chosen so that the consent picture, taken later from the same
    // confirmation, includes the warning.
    controller->send(CallTranscriptConsent::Event::openStart(CallTapPlan::systemWideExcludingSelf()));
    check("transcript-explainer.png");
    controller->send(CallTranscriptConsent::Event::explainerAcknowledged());
    controller->send(CallTranscriptConsent::Event::setAcknowledged(true));
    check("transcript-consent.png");

    // A fixed start time and session id, in place of the current time and a random id, keep the
    // live picture the same from run to run.
    controller->send(CallTranscriptConsent::Event::confirmStart(testing::kStartedAt, testing::kSessionID));
    settle();
    // 754 seconds are 12 minutes and 34 seconds, so the header has two digits of minutes to draw.
    NotchLook::shared().setSnapshotDate(testing::kStartedAt.addSecs(754));
    // One picture covers the three looks of a line: final, final with a star, and partial.
    model.setLines({line(TranscriptSpeaker::call, QStringLiteral("Can everyone see the roadmap? Jürgen, you first."), true),
                    line(TranscriptSpeaker::you, QStringLiteral("Yes — the café launch moved to June"), true, true),
                    line(TranscriptSpeaker::call, QStringLiteral("Great, then let's"), false)});
    check("transcript-live.png");

    // The session has to end first, so that the card is free to show the failure message instead
    // of the live lines.
    controller->send(CallTranscriptConsent::Event::stop(false));
    settle();
    model.setFailure(QStringLiteral("Couldn't capture the call's audio. Check system audio recording in system settings."),
                     SystemPermission::systemAudioRecording);
    check("transcript-message.png");
}

}  // namespace
}  // namespace orbly
