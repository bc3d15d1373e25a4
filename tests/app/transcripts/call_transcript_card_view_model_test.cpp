/*
 * Tests the view model behind the transcript card: which card is shown, its texts and what its
 * buttons do. Most tests run it over the real controller and model of a shared fixture, with a
 * fake clipboard and a clock set by hand. A button press goes from the view model through the
 * controller to the consent or the recorder, and the test then reads the model, the clipboard or
 * the fixture's log. Several tests take the controller away midway to show which buttons still
 * work without it. The star test builds its own controller with a recorder that keeps lines.
 */
#include "app/transcripts/call_transcript_card_view_model.h"

#include "app/settings/permission_center.h"
#include "app/shell/notch_look.h"
#include "tests/app/transcripts/call_transcript_card_states.h"
#include "tests/app/transcripts/call_transcript_fixture.h"
#include "platform/clipboard/system_clipboard.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::CardPhase;
using testing::consentIn;
using Kind = CallTranscriptCardKind;

TEST(CallTranscriptCardKindTest, ConfirmOverLiveOverMessageOverOfferOverNone) {
    struct Case {
        CardPhase phase;
        bool failure;
        bool offerCall;
        Kind::Kind expected;
    };
    const Case cases[] = {
        {CardPhase::idle, false, false, Kind::none},
        {CardPhase::idle, false, true, Kind::none},
        {CardPhase::available, false, false, Kind::none},
        {CardPhase::available, false, true, Kind::offer},
        // A dismissed call is not offered again.
        {CardPhase::dismissed, false, true, Kind::none},
        // An offer never hides a failure.
        {CardPhase::available, true, true, Kind::message},
        {CardPhase::idle, true, false, Kind::message},
        // A failure never hides an open confirmation or a running transcript.
        {CardPhase::confirming, true, true, Kind::confirm},
        {CardPhase::explaining, false, false, Kind::confirm},
        {CardPhase::starting, true, false, Kind::live},
        {CardPhase::transcribing, true, true, Kind::live},
        {CardPhase::paused, false, false, Kind::live},
    };
    for (const Case& c : cases) {
        const auto failure = c.failure ? std::optional<QString>(QStringLiteral("Broken")) : std::nullopt;
        // This is the id that cardCall gives its call, so the offer belongs to the call held in
        // the consent.
        const auto offerCall = c.offerCall ? std::optional<QString>(QStringLiteral("call-1")) : std::nullopt;
        EXPECT_EQ(Kind::of(consentIn(c.phase), failure, offerCall), c.expected)
            << static_cast<int>(c.phase) << " failure " << c.failure << " offer " << c.offerCall;
    }
}

// The card's view model over the real controller, on a fixture that records what it does.
class CardViewModelTest : public testing::TranscriptFixture {
protected:
    void SetUp() override {
        TranscriptFixture::SetUp();
        CallTranscriptCardViewModel::Environment env;
        env.clipboard = &clipboard;
        env.clock = &clock;
        // Looks up the fixture's function at the time of the call, so a test can set or change it
        // after the card is made. An unset function means that there is no settings page.
        env.settingsURL = [this](SystemPermission permission) { return settingsURL ? settingsURL(permission) : std::nullopt; };
        env.openURL = [this](const QUrl& url) { opened.push_back(url); };
        card = std::make_unique<CallTranscriptCardViewModel>(model, env);
        card->onHide = [this] { ++hides; };
        startFeature();
    }
    // NotchLook is shared by the whole process, so a snapshot date left behind would freeze the
    // elapsed time in later tests.
    void TearDown() override { NotchLook::shared().setSnapshotDate({}); }

    // Brings a call to the open confirmation through the controller, not the card, so that the
    // tests start from a state that the buttons under test did not make.
    void confirming(const CallContext& call = testing::makeCall(QStringLiteral("call-1"))) {
        setCall(call);
        controller->openStart();
        settle();
    }
    // Each turn gets a random id, so a test has to keep the turn to address its line later.
    static TranscriptTurn turn(TranscriptSpeaker speaker, QString text, bool final) {
        return TranscriptTurn(Uuid::random(), speaker, std::nullopt, std::move(text), 0, 1, final, false);
    }

    // Declared before the card, whose environment holds a pointer to it, so that it is destroyed
    // after the card.
    platform::FakeSystemClipboard clipboard;
    std::function<std::optional<QUrl>(SystemPermission)> settingsURL;
    std::vector<QUrl> opened;
    std::unique_ptr<CallTranscriptCardViewModel> card;
    int hides = 0;
};

TEST_F(CardViewModelTest, TheOfferNamesTheCallAndNotNowHidesEvenWithoutAController) {
    EXPECT_EQ(card->callTitle(), QString()) << "no call: an empty second line";
    setCall(testing::makeCall(QStringLiteral("call-1"), QStringLiteral("Zoom")));
    EXPECT_EQ(card->kindName(), QStringLiteral("offer"));
    EXPECT_EQ(card->callTitle(), QStringLiteral("Zoom"));

    card->openStart();
    EXPECT_EQ(hides, 0) << "Start… never hides";
    EXPECT_EQ(card->kindName(), QStringLiteral("confirm"));
    // Cancelling returns to available and does not dismiss the call, so Not now still has an offer
    // to refuse.
    card->cancelStart();
    EXPECT_EQ(phase(), QStringLiteral("available"));

    card->notNow();
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(model.consent().shouldOffer()) << "the call was dismissed";

    // Without a controller the call cannot be dismissed, but the card must still go away, so the
    // hide comes a second time.
    model.setController(nullptr);
    card->notNow();
    EXPECT_EQ(hides, 2);
}

TEST_F(CardViewModelTest, StartWaitsForTheTickAndSendsTheClocksDateWithAnUpperCaseId) {
    // 9:30 differs from the 9:01 used elsewhere, so the session's start date below can come just
    // from this clock.
    clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC).toSecsSinceEpoch());
    confirming();
    EXPECT_FALSE(card->canStart());
    EXPECT_DOUBLE_EQ(card->startOpacity(), 0.4);
    // Pressed without the tick on purpose: the view model itself has to refuse, not just the look
    // of the button.
    card->confirmStart();
    EXPECT_EQ(phase(), QStringLiteral("confirming")) << "disabled until ticked";

    card->setAcknowledged(true);
    EXPECT_TRUE(card->canStart());
    EXPECT_DOUBLE_EQ(card->startOpacity(), 1.0);
    // Taking the tick back disables the button again, so the tick is not a one-way step.
    card->setAcknowledged(false);
    EXPECT_FALSE(card->canStart());
    card->setAcknowledged(true);

    card->confirmStart();
    const CallTranscriptSession* session = model.consent().session();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->startedAt, QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    EXPECT_TRUE(Uuid::parse(session->id.toStdString()).has_value());
    // Parsing alone would not show the letter case, so the text is also compared with its own
    // upper-case form.
    EXPECT_EQ(session->id, session->id.toUpper());
}

TEST_F(CardViewModelTest, TheExplainerComesFirstAndContinueLeadsToTheSheet) {
    // The setting is written before make() and startFeature() run again, so that the feature
    // starts with the explainer unseen.
    settings.setValue(CallTranscriptPreferences::explainerSeenKey, false);
    make();
    startFeature();
    // The card is made again after make(), with an empty environment: the explainer steps need
    // neither clipboard nor clock.
    card = std::make_unique<CallTranscriptCardViewModel>(model, CallTranscriptCardViewModel::Environment{});
    confirming();
    EXPECT_TRUE(card->showsExplainer());
    card->continueExplainer();
    EXPECT_FALSE(card->showsExplainer());
    // The explainer and the sheet share the kind confirm, so showsExplainer is what tells them
    // apart.
    EXPECT_EQ(card->kindName(), QStringLiteral("confirm"));
}

TEST_F(CardViewModelTest, CopyNoticeCopiesAndSendsOnEveryPress) {
    confirming();
    EXPECT_EQ(card->noticeButtonTitle(), QStringLiteral("Copy notice"));
    EXPECT_EQ(card->noticeButtonSymbol(), QStringLiteral("doc.on.doc"));
    // Earlier text on the clipboard makes sure that the notice found below was put there by the
    // press.
    clipboard.setContents({{QStringLiteral("text/plain")}, QStringLiteral("earlier"), {}, {}, {}});
    card->copyNotice();
    EXPECT_EQ(clipboard.contents().string,
              QStringLiteral("Heads up: I'm taking an on-device transcript of this call for my notes. Tell me if "
                             "you'd rather I didn't."));
    EXPECT_EQ(card->noticeButtonTitle(), QStringLiteral("Notice copied"));
    EXPECT_EQ(card->noticeButtonSymbol(), QStringLiteral("checkmark"));
    int published = 0;
    QObject::connect(&model, &CallTranscriptModel::consentChanged, [&] { ++published; });
    // Setting the earlier text and the first press came before this, so the second press is
    // measured from here.
    const int writes = clipboard.writes;
    card->copyNotice();
    EXPECT_EQ(clipboard.writes, writes + 1);
    EXPECT_EQ(published, 1) << "the event goes again";

    // Here the controller is needed even for the copy: without it the clipboard stays as it was,
    // unlike Not now, which still hides.
    model.setController(nullptr);
    card->copyNotice();
    EXPECT_EQ(clipboard.writes, writes + 1) << "no controller: nothing";
}

TEST_F(CardViewModelTest, FactsAndWarningFollowRetentionAndPlan) {
    struct Retention {
        TranscriptRetention retention;
        QString fact;
    };
    const Retention retentions[] = {
        {TranscriptRetention::never,
         QStringLiteral("Only text is kept, on this computer. No audio is saved and nothing is uploaded.")},
        {TranscriptRetention::week,
         QStringLiteral("Only text is kept, on this computer, for 7 days. No audio is saved and nothing is uploaded.")},
    };
    // The sentence names a period just when one is set: never gives no number, week gives 7 days.
    for (const Retention& r : retentions) {
        model.setRetention(r.retention);
        EXPECT_EQ(card->storageFact(), r.fact);
    }
    struct Plan {
        CallTapPlan plan;
        bool warning;
    };
    const Plan plans[] = {
        {CallTapPlan::processes({77}), false},
        {CallTapPlan::systemWideExcludingSelf(), true},
        {CallTapPlan::unavailable(), false},
    };
    for (const Plan& p : plans) {
        // Puts a ready-made consent straight into the model, which allows plans to be tried
        // without a call or a controller step. The system-wide plan alone brings the warning; an
        // unavailable plan does not.
        model.setConsent(consentIn(CardPhase::confirming, p.plan));
        EXPECT_EQ(card->systemWide(), p.warning) << static_cast<int>(p.plan.kind);
    }
    EXPECT_EQ(CallTranscriptCardViewModel::linkTitle(false), QStringLiteral("Learn about consent"));
    EXPECT_EQ(CallTranscriptCardViewModel::linkTitle(true), QStringLiteral("Back"));
}

TEST_F(CardViewModelTest, LiveHeaderFollowsThePhaseAndItsButtonsReachTheController) {
    // Takes away the recorder's ready answer, so its start stays pending and the starting phase
    // can be looked at.
    prepareRecorder = [](testing::FakeRecorder& made) { made.startAnswer.reset(); };
    startTranscribing();
    EXPECT_EQ(phase(), QStringLiteral("starting"));
    EXPECT_EQ(card->kindName(), QStringLiteral("live"));
    // The header already says Transcribing while the recorder is still starting, so this text does
    // not tell the two phases apart.
    EXPECT_EQ(card->stateText(), QStringLiteral("Transcribing"));
    EXPECT_FALSE(card->paused());
    // A default-made expected<void> holds success, so this answer lets the pending start go
    // through.
    recorder->pendingStart(std::expected<void, CallTranscriptFailure>{});
    settle();

    card->pause();
    EXPECT_TRUE(card->paused());
    EXPECT_EQ(card->stateText(), QStringLiteral("Paused"));
    card->resume();
    EXPECT_EQ(phase(), QStringLiteral("transcribing"));

    // The first press stops and deletes.
    card->stop(true);
    EXPECT_TRUE(testing::contains(log, "stop discard"));
    EXPECT_FALSE(card->hasSession());
}

TEST_F(CardViewModelTest, WithoutTheControllerTheLiveButtonsDoNothing) {
    startTranscribing();
    ASSERT_EQ(phase(), QStringLiteral("transcribing"));
    // A copy of the consent and the length of the log are kept, so that a change of state and a
    // call that reached the recorder would both show.
    const CallTranscriptConsent before = model.consent();
    const auto logged = log.size();
    model.setController(nullptr);
    card->pause();
    card->resume();
    card->stop(false);
    card->stop(true);
    card->toggleStar(QString::fromStdString(Uuid::random().toString()));
    EXPECT_EQ(model.consent(), before);
    EXPECT_EQ(log.size(), logged);
    card->hide();
    EXPECT_EQ(hides, 1) << "the hide button still works";
}

TEST_F(CardViewModelTest, CopyingALineMovesTheMarkAndCopiesOnlyItsText) {
    const TranscriptTurn a = turn(TranscriptSpeaker::you, QStringLiteral("Café at 9? 👍"), true);
    // The accent and the emoji check that the text reaches the clipboard unchanged beyond plain
    // ASCII.
    const TranscriptTurn b = turn(TranscriptSpeaker::call, QStringLiteral("still spea"), false);
    const TranscriptTurn empty = turn(TranscriptSpeaker::call, QString(), true);
    model.setLines({a, b, empty});
    const QString idA = QString::fromStdString(a.id.toString());
    const QString idB = QString::fromStdString(b.id.toString());
    // The return value is the id of the line to mark as copied, so copying another line moves the
    // mark.
    EXPECT_EQ(card->copyLine(idA), idA);
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("Café at 9? 👍"));
    EXPECT_EQ(card->copyLine(idB), idB) << "a partial line is copied as it is now";
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("still spea"));
    EXPECT_EQ(card->copyLine(QString::fromStdString(empty.id.toString())),
              QString::fromStdString(empty.id.toString()));
    // A line without text is still a known line: its id comes back and the clipboard now holds an
    // empty string in place of the last copy.
    EXPECT_EQ(clipboard.contents().string, QString());
    const int writes = clipboard.writes;
    // An unknown id returns an empty string and writes nothing, so the last copy is kept.
    EXPECT_EQ(card->copyLine(QString::fromStdString(Uuid::random().toString())), QString());
    EXPECT_EQ(clipboard.writes, writes);
}

TEST_F(CardViewModelTest, TheElapsedTimeTicksWithTheClockAndStandsStillInASnapshot) {
    startTranscribing();
    // Used just for the snapshot below, which is set relative to the session's start.
    const double started = testing::kStartedAt.toSecsSinceEpoch();
    // The fixture starts at 9:01.
    clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 1), Qt::UTC).toSecsSinceEpoch() + 65);
    EXPECT_TRUE(card->ticks());
    EXPECT_EQ(card->elapsedText(), QStringLiteral("1:05"));
    clock.setNow(clock.now() + 3600);
    EXPECT_EQ(card->elapsedText(), QStringLiteral("1:01:05"));

    // The snapshot date wins over the clock, which still stands at 3665 s: 42 s after the start
    // reads 0:42, and the ticking stops.
    NotchLook::shared().setSnapshotDate(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(started) + 42, Qt::UTC));
    EXPECT_FALSE(card->ticks());
    EXPECT_EQ(card->elapsedText(), QStringLiteral("0:42"));
}

TEST_F(CardViewModelTest, TheListFollowsOnlyANewLastId) {
    struct Case {
        const char* before;
        const char* after;
        bool follows;
    };
    const Case cases[] = {
        {"", "A", true},    // the first line
        {"A", "B", true},   // a new line
        {"A", "A", false},  // the last line grew
        {"A", "", false},   // the list emptied
    };
    // The list follows when the new last id is not empty and differs from the old one. Without the
    // first condition, emptying the list would count as a new line.
    for (const Case& c : cases) {
        EXPECT_EQ(CallTranscriptCardViewModel::follows(QString::fromLatin1(c.before), QString::fromLatin1(c.after)),
                  c.follows)
            << c.before << " → " << c.after;
    }
    const TranscriptTurn growing = turn(TranscriptSpeaker::call, QStringLiteral("Hel"), false);
    model.setLines({growing});
    const QString first = card->lastLineID();
    // A copy keeps the id and just the text changes, as when a partial line grows. The last id
    // therefore stays the same and the list does not follow.
    TranscriptTurn grown = growing;
    grown.text = QStringLiteral("Hello there");
    model.setLines({grown});
    EXPECT_EQ(card->lastLineID(), first);
}

TEST_F(CardViewModelTest, OpenSystemSettingsOnlyWhereAPageExists) {
    const QUrl page(QStringLiteral("settings://privacy/microphone"));
    struct Case {
        const char* name;
        std::optional<SystemPermission> permission;
        std::function<std::optional<QUrl>(SystemPermission)> settingsURL;
        bool shows;
    };
    const Case cases[] = {
        {"no permission", std::nullopt, [page](SystemPermission) { return std::optional<QUrl>(page); }, false},
        {"a page", SystemPermission::microphone, [page](SystemPermission) { return std::optional<QUrl>(page); },
         true},
        {"the centre's (Linux)", SystemPermission::microphone, &PermissionCenter::settingsURL, false},
        {"no function", SystemPermission::microphone, nullptr, false},
    };
    for (const Case& c : cases) {
        // The button needs both a permission in the failure and a page for it, so the cases take
        // away one or the other. An empty function stands for an environment that offers no pages.
        settingsURL = c.settingsURL;
        model.setFailure(QStringLiteral("Allow the microphone."), c.permission);
        EXPECT_EQ(card->kindName(), QStringLiteral("message")) << c.name;
        EXPECT_EQ(card->showsOpenSettings(), c.shows) << c.name;
        opened.clear();
        // Pressed even where the button is not shown, to check that nothing opens without a page.
        card->openSettings();
        EXPECT_EQ(opened.size(), c.shows ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(model.failure(), QStringLiteral("Allow the microphone.")) << "opening changes nothing";
}

// A recorder that keeps lines with stars and counts its checkpoints.
class StarRecorder final : public CallTranscriptRecorder {
public:
    // The session is moved in and kept for the recorder's life, since session() hands out a
    // reference to it.
    explicit StarRecorder(CallTranscriptSession session) : session_(std::move(session)) {}
    const CallTranscriptSession& session() const override { return session_; }
    // Start, pause, resume and stop answer before they return, so the controller has to cope with
    // a callback that runs inside its own call.
    void start(StartDone done) override { done({}); }
    void pause(std::function<void()> done) override { done(); }
    void resume(StartDone done) override { done({}); }
    void stop(bool, StopDone done) override { done(std::nullopt); }
    void abandon() override {}
    std::vector<TranscriptTurn> recentTurns(int) const override { return turns; }
    bool hasCallFeed() const override { return true; }
    void retarget(const CallTapPlan&) override {}
    // Flips the star of a final line and returns true. A partial line gives the same false as an
    // unknown id, so the caller sees it as not found.
    bool toggleStar(const Uuid& id) override {
        for (TranscriptTurn& turn : turns) {
            if (turn.id == id && turn.isFinal) {
                turn.starred = !turn.starred;
                return true;
            }
        }
        return false;
    }
    void scheduleCheckpoint() override { ++checkpoints; }

    std::vector<TranscriptTurn> turns;
    int checkpoints = 0;

private:
    CallTranscriptSession session_;
};

TEST(CallTranscriptCardStarTest, AStarGoesThroughTheRecorderOnlyForAFinalLine) {
    MemorySettingsStore settings;
    settings.registerDefaults(CallTranscriptPreferences::defaults());
    // With the explainer marked as seen, opening the start leads straight to the confirmation that
    // the events below answer.
    settings.setValue(CallTranscriptPreferences::explainerSeenKey, true);
    ManualClock clock;
    testing::TranscriptScheduler timers;
    FeatureBus bus;
    const TranscriptTurn final(Uuid::random(), TranscriptSpeaker::call, std::nullopt, QStringLiteral("Agreed."), 0, 1,
                               true, false);
    const TranscriptTurn partial(Uuid::random(), TranscriptSpeaker::you, std::nullopt, QStringLiteral("So"), 1, 2,
                                 false, false);
    // Borrowed: the controller side owns the recorder, and the factory below fills this in once a
    // session starts. It is checked for null before use.
    StarRecorder* recorder = nullptr;
    CallTranscriptController::Services services(settings, clock);
    services.schedule = timers.scheduler();
    services.bus = &bus;
    // The listed process carries the same app id as the call from cardCall, so the call has a
    // matching audio process.
    services.audioProcesses = [] { return std::vector<AudioProcessInfo>{{77, QStringLiteral("us.zoom.xos")}}; };
    // Captures the locals above by reference. They are declared before the controller, so they are
    // still alive whenever it calls this.
    services.makeRecorder = [&](const CallTranscriptSession& session) -> std::unique_ptr<CallTranscriptRecorder> {
        auto made = std::make_unique<StarRecorder>(session);
        made->turns = {final, partial};
        recorder = made.get();
        return made;
    };
    CallTranscriptModel model{CallTranscriptModel::Environment{}};
    CallTranscriptController controller(std::move(services), model);
    FeatureEnvironment env;
    env.bus = &bus;
    controller.attach(env);
    // The controller is attached and enabled before the call appears on the bus, so the call
    // reaches it as a change.
    controller.setEnabled(true);
    bus.setCurrentCall(std::make_shared<const CallContext>(testing::cardCall()));
    testing::TranscriptFixture::settle();
    controller.openStart();
    controller.send(CallTranscriptConsent::Event::setAcknowledged(true));
    controller.send(CallTranscriptConsent::Event::confirmStart(testing::kStartedAt, testing::kSessionID));
    // The start is finished here, so the recorder exists before the pointer is used.
    testing::TranscriptFixture::settle();
    ASSERT_NE(recorder, nullptr);
    CallTranscriptCardViewModel card(model, {});

    // The star takes the whole way: card, controller, recorder, then the lines in the model. The
    // local turn is a copy and never changes, so the result is read from the model.
    card.toggleStar(QString::fromStdString(final.id.toString()));
    ASSERT_EQ(model.lines().size(), 2u);
    EXPECT_TRUE(model.lines()[0].starred) << "the change callback republished the lines";
    EXPECT_EQ(recorder->checkpoints, 1);

    // The recorder refuses the partial line, so the star stays off and the checkpoint count stays
    // at 1.
    card.toggleStar(QString::fromStdString(partial.id.toString()));
    EXPECT_FALSE(model.lines()[1].starred);
    EXPECT_EQ(recorder->checkpoints, 1) << "a partial line is never found: no save";
}

}  // namespace
}  // namespace orbly
