/*
 * Feeds recogniser events into a dictation text session and checks the text it hands back.
 * Segments enter through handle, the rule pipeline turns the final ones into clean text, and
 * completed sentences may go to a refiner while speech is still arriving. A later finish call
 * gathers what is there and reports through a callback, not through a return value. Most tests
 * share one hand-moved clock between session and fake refiner, so a result appears after the test
 * advances time; the last test uses Qt's real event loop.
 */
#include "kit/dictation/dictation_text_session.h"

#include "fake_dictation_refiner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::FakeDictationRefiner;
using testing::ManualScheduler;

// Purpose comes before mode here, the reverse of the DictationRequest constructor, because the
// tests vary the purpose more. The docs category would give plain anyway, but the mode is passed
// explicitly.
DictationRequest request(DictationPurpose purpose = DictationPurpose::dictation,
                         DictationMode mode = DictationMode::plain) {
    return DictationRequest(DictationLocale(u"en-US"),
                            DictationContext(QStringLiteral("org.example.editor"), std::nullopt, std::nullopt,
                                             std::nullopt, AppCategory::docs),
                            mode, purpose, DictationAudioInput::microphone(), {});
}

// Expected strings below depend on these rules acting together: "asap" is expanded, "orbly" gains
// its capital, and "twenty three" becomes 23. Switching one off changes what several tests expect,
// including the sentences used as keys for the model's answers.
DictationPipelineOptions everyRule() {
    DictationPipelineOptions options;
    options.spokenCommands = options.removeFillers = options.selfCorrection = options.numbers = options.toneRules =
        true;
    options.replacements = {DictationReplacement{QStringLiteral("asap"), QStringLiteral("as soon as possible"), false}};
    options.terms = {QStringLiteral("Orbly")};
    return options;
}

DictationEvent finalSegment(const QString& text) { return DictationEvent::segmentOf(DictationSegment(text, true)); }
DictationEvent partialSegment(const QString& text) { return DictationEvent::segmentOf(DictationSegment(text, false)); }

// Session and model run on the same manual timers, so a delay in a scripted answer and the
// session's own time limit are measured on one clock.
class TextSessionTest : public ::testing::Test {
protected:
    // The request is moved into the session, while the refiner stays shared: a test can go on
    // scripting answers and reading counters through model after the session exists.
    std::shared_ptr<DictationTextSession> make(std::shared_ptr<DictationRefiner> refiner,
                                               DictationRequest r = request()) {
        return DictationTextSession::create(std::move(r), DictationTextPipeline(everyRule()), std::move(refiner),
                                            timers.clock, timers.scheduler());
    }
    std::shared_ptr<DictationTextSession> make() { return make(model); }

    // Starts finish; the result lands in the returned slot once it is ready.
    std::shared_ptr<std::optional<QString>> finish(DictationTextSession& session) {
        // The slot is shared with the callback, so a completion that runs after this helper has
        // returned still writes to live memory. The optional tells "not finished yet" apart from
        // "finished with an empty text", which the no-speech tests rely on.
        auto out = std::make_shared<std::optional<QString>>();
        session.finish([out](QString text) { *out = std::move(text); });
        // Holds for all callers of this helper, including sessions that have nothing to refine:
        // even a result that is known at once must arrive later.
        EXPECT_FALSE(*out) << "completion ran inside the call";
        return out;
    }

    // Must stay declared before model, whose initialiser takes a reference to it; members are
    // built in declaration order.
    ManualScheduler timers;
    std::shared_ptr<FakeDictationRefiner> model = std::make_shared<FakeDictationRefiner>(timers);
};

// Four reasons not to refine lead to the same text: no refiner, a model that is not ready, an
// unsupported language, and a call transcript even though the model is available.
TEST_F(TextSessionTest, WithoutRefinementFinishIsThePipelinesOutputOfTheFinalText) {
    struct Case {
        const char* name;
        bool withRefiner;
        DictationRefineAvailability availability;
        DictationPurpose purpose;
        // Zero without a refiner, since the session has nobody to ask; the fake still exists in
        // that row but is not passed in.
        int availabilityCalls;
    };
    const Case cases[] = {
        {"no refiner", false, DictationRefineAvailability::available, DictationPurpose::dictation, 0},
        {"model not ready", true, DictationRefineAvailability::modelNotReady, DictationPurpose::dictation, 1},
        {"unsupported language", true, DictationRefineAvailability::unsupportedLanguage, DictationPurpose::dictation, 1},
        {"call transcript", true, DictationRefineAvailability::available, DictationPurpose::callTranscript, 1},
    };
    for (const Case& c : cases) {
        // A fresh fake for each row starts the counters at zero, so the counts below belong to one
        // session.
        model = std::make_shared<FakeDictationRefiner>(timers);
        model->availabilityAnswer = c.availability;
        auto session = make(c.withRefiner ? model : nullptr, request(c.purpose));
        EXPECT_FALSE(session->isRefining()) << c.name;
        session->prewarm();
        session->handle(DictationEvent::ready());
        // The rules drop "um", turn the spoken "period" into a full stop and capitalise the first
        // word. The second final segment then starts a new sentence and gets its own capital.
        session->handle(finalSegment(QStringLiteral("so um the new build ships on friday period")));
        session->handle(DictationEvent::levelOf(0.4));
        session->handle(finalSegment(QStringLiteral("send it asap period")));
        // Unfinished words show up in rawText but stay out of currentText and out of the finished
        // result.
        session->handle(partialSegment(QStringLiteral("and one more")));
        EXPECT_EQ(session->currentText(), QStringLiteral("So the new build ships on friday. Send it as soon as possible."));
        EXPECT_EQ(session->rawText(),
                  QStringLiteral("so um the new build ships on friday period send it asap period and one more"));
        auto out = finish(*session);
        // No time has to pass, but the queued completion needs one turn of the scheduler before
        // the slot is filled.
        timers.advance(0);
        EXPECT_EQ(*out, QStringLiteral("So the new build ships on friday. Send it as soon as possible.")) << c.name;
        EXPECT_TRUE(model->requests.isEmpty()) << c.name;
        EXPECT_EQ(model->prewarmCalls, 0) << c.name;
        // One call covers the whole run from creation to finish, so the session does not ask again
        // at isRefining, prewarm or finish.
        EXPECT_EQ(model->availabilityCalls, c.availabilityCalls) << c.name;
    }
}

// Follows two sentences through the early path, where requests leave on final segments and finish
// merely joins the answers.
TEST_F(TextSessionTest, CompletedSentencesGoToTheModelWhileTheUserSpeaks) {
    auto session = make();
    ASSERT_TRUE(session->isRefining());
    session->prewarm();
    EXPECT_EQ(model->prewarmCalls, 1);
    EXPECT_EQ(model->lastInstructions, QString());

    // Even a complete sentence is held back while it is partial, because the recogniser may still
    // rewrite it.
    session->handle(partialSegment(QStringLiteral("let us meet at noon period")));
    EXPECT_TRUE(model->requests.isEmpty());
    // One full sentence and two words that may still grow: only the sentence is sent.
    session->handle(finalSegment(QStringLiteral("let us meet at noon period see you")));
    EXPECT_EQ(model->requests, QStringList{QStringLiteral("Let us meet at noon.")});
    EXPECT_EQ(model->lastInstructions, DictationRefinePrompt::instructions(DictationMode::plain, DictationLocale()));
    // A blank final segment leaves the final text as it was.
    session->handle(finalSegment(QStringLiteral("  ")));
    EXPECT_EQ(model->requests.size(), 1);
    model->answers.insert(QStringLiteral("See you tomorrow at the office."),
                          FakeDictationRefiner::says(QStringLiteral("See you tomorrow at the office!")));
    // Completing the second sentence (the recogniser wrote the period) offers both again;
    // only the new one is sent.
    session->handle(finalSegment(QStringLiteral("tomorrow at the office.")));
    EXPECT_EQ(model->requests,
              (QStringList{QStringLiteral("Let us meet at noon."), QStringLiteral("See you tomorrow at the office.")}));

    // Both answers are delivered here, before finish, so finish can use work that is already done.
    timers.advance(0);
    auto out = finish(*session);
    timers.advance(0);
    EXPECT_EQ(*out, QStringLiteral("Let us meet at noon. See you tomorrow at the office!"));
    // The first sentence has no scripted answer and comes out unchanged, yet it counts as accepted
    // along with the second.
    EXPECT_EQ(session->streamingRefiner()->acceptedCount(), 2);
}

// A sentence may leave early if the words as said already close it. Marks that the rules add do
// not count, since more speech could still change them.
TEST_F(TextSessionTest, CompletenessIsJudgedOnTheRawText) {
    struct Case {
        const char* said;
        QStringList requested;
    };
    // In the last row the line break closes the first piece: "The plan is fixed" goes out without
    // an end mark, while "and it works" waits.
    const Case cases[] = {
        // Ends in "?" as said: complete, so its only sentence goes out.
        {"are we meeting at noon?", {QStringLiteral("Are we meeting at noon?")}},
        // The rules end it with "?", but what was said does not end a sentence yet.
        {"what time is it question mark", {}},
        {"the plan is fixed\nand it works", {QStringLiteral("The plan is fixed")}},
    };
    for (const Case& c : cases) {
        // The rows share one model, so requests from the previous row have to be cleared; the
        // session itself is new each time.
        model->requests.clear();
        auto session = make();
        session->handle(finalSegment(QString::fromUtf8(c.said)));
        EXPECT_EQ(model->requests, c.requested) << c.said;
    }
}

TEST_F(TextSessionTest, NoSpeechGivesNothingAndStopsPendingWork) {
    auto session = make();
    const QString sentence = QStringLiteral("We ship the new build on friday.");
    // The delay of 5 keeps the request in flight while the failure events arrive.
    model->answers.insert(sentence, FakeDictationRefiner::says(QStringLiteral("We ship the new build on Friday."), 5));
    session->handle(finalSegment(QStringLiteral("we ship the new build on friday.")));
    ASSERT_EQ(model->requests, QStringList{sentence});
    // A time limit ends the recording but says nothing against the words already heard, so speech
    // still counts as detected.
    session->handle(DictationEvent::failed(DictationError::of(DictationError::Kind::timeLimit)));
    EXPECT_TRUE(session->speechDetected());
    // Unlike the time limit, this failure wipes the text although a whole sentence had been
    // received.
    session->handle(DictationEvent::failed(DictationError::of(DictationError::Kind::noSpeech)));
    EXPECT_FALSE(session->speechDetected());
    EXPECT_EQ(session->currentText(), QString());

    auto out = finish(*session);
    ManualScheduler::settle();
    EXPECT_EQ(*out, QString());
    EXPECT_EQ(session->streamingRefiner()->inFlightCount(), 0);
    // Reaches the moment the answer was due. The result list stays empty, so an answer to stopped
    // work is not recorded.
    timers.advance(5);
    EXPECT_TRUE(session->streamingRefiner()->results().isEmpty());
}

// Neither a blank final segment nor a partial one that was never confirmed yields final text, so
// finish completes with an empty string and sends no request.
TEST_F(TextSessionTest, AnEmptyFinalTextNeverTouchesTheModel) {
    auto session = make();
    session->handle(finalSegment(QStringLiteral(" \t ")));
    session->handle(partialSegment(QStringLiteral("this never became final")));
    auto out = finish(*session);
    ManualScheduler::settle();
    EXPECT_EQ(*out, QString());
    EXPECT_TRUE(model->requests.isEmpty());
}

TEST_F(TextSessionTest, CancelStopsPendingWork) {
    auto session = make();
    session->handle(finalSegment(QStringLiteral("we ship the new build on friday.")));
    ASSERT_EQ(session->streamingRefiner()->inFlightCount(), 1);
    session->cancel();
    EXPECT_EQ(session->streamingRefiner()->inFlightCount(), 0);
    // Gives the cancelled answer time to arrive; nothing may be added to the results afterwards.
    timers.advance(1);
    EXPECT_TRUE(session->streamingRefiner()->results().isEmpty());
}

// The model's answer goes through part of the rules once more. Number, term and end-mark slips are
// repaired, but a word that happens to be a spoken command has to remain a word.
TEST_F(TextSessionTest, TheLastPassAppliesNumbersToneAndTermsButNoCommands) {
    auto session = make();
    const QString said = QStringLiteral(
        "please tell orbly to ship the twenty three fixes to the whole team before the review on friday because the "
        "customers in berlin paris madrid rome vienna zurich oslo lisbon dublin prague warsaw athens stockholm "
        "helsinki budapest brussels are waiting period");
    const QString cleaned = QStringLiteral(
        "Please tell Orbly to ship the 23 fixes to the whole team before the review on friday because the customers "
        "in berlin paris madrid rome vienna zurich oslo lisbon dublin prague warsaw athens stockholm helsinki "
        "budapest brussels are waiting.");
    // The model spells the number out, drops the term's capital, adds a word that is a
    // spoken command and leaves off the period: within the guard's limits for 30 words.
    QString answer = cleaned;
    // QString::replace edits in place and returns a reference, so the chain changes answer itself;
    // chop(1) then takes off the final full stop.
    answer.replace(QStringLiteral("Orbly"), QStringLiteral("orbly"))
        .replace(QStringLiteral("23 fixes"), QStringLiteral("twenty three fixes newline"))
        .chop(1);
    model->answers.insert(cleaned, FakeDictationRefiner::says(answer, 0.5));
    session->handle(finalSegment(said));
    EXPECT_TRUE(model->requests.isEmpty());  // "period" was said, not written: not complete yet

    auto out = finish(*session);
    // The answer needs 0.5: after 0.4 the slot is still empty, and the further 0.1 completes it.
    timers.advance(0.4);
    EXPECT_FALSE(*out);
    timers.advance(0.1);
    ASSERT_TRUE(*out);
    EXPECT_EQ(model->requests, QStringList{cleaned});
    // One difference from the cleaned text survives, the word "newline". Had commands been applied
    // again, it would have become a line break.
    QString expected = cleaned;
    expected.replace(QStringLiteral("23 fixes"), QStringLiteral("23 fixes newline"));
    EXPECT_EQ(**out, expected);
}

TEST_F(TextSessionTest, AModelThatMissesTheBudgetLeavesTheRulesText) {
    auto session = make();
    model->answers.insert(QStringLiteral("Send the report to the whole team."),
                          FakeDictationRefiner::says(QStringLiteral("Send the report to the entire team."), 3));
    session->handle(finalSegment(QStringLiteral("send the report to the whole team period")));
    auto out = finish(*session);
    // The answer would take 3, longer than the budget, so moving the clock by exactly finishBudget
    // must already deliver the rule text with "whole" and not "entire".
    timers.advance(DictationTextSession::finishBudget);
    ASSERT_TRUE(*out);
    EXPECT_EQ(**out, QStringLiteral("Send the report to the whole team."));
}

// A model that answers through the event loop, the way a real one hands its answer back.
class EventLoopRefiner : public DictationRefiner {
public:
    DictationRefineAvailability availability(const DictationRequest&) override {
        return DictationRefineAvailability::available;
    }
    void prewarm() override {}
    // The completion is copied into the timer's lambda because it runs after refine has returned.
    // The text is copied again inside, since the captured one is const and replace works in place.
    void refine(const QString& text, const QString&, Completion completion) override {
        QTimer::singleShot(0, QCoreApplication::instance(), [completion, text] {
            completion(Result(QString(text).replace(QStringLiteral("recieved"), QStringLiteral("received"))));
        });
    }
};

// No clock or scheduler is passed, so the session falls back on its defaults, which need a running
// Qt event loop.
TEST(DictationTextSession, FinishesOnRealTimersWithoutBlockingTheEventLoop) {
    auto session = DictationTextSession::create(request(), DictationTextPipeline(everyRule()),
                                                std::make_shared<EventLoopRefiner>());
    session->handle(finalSegment(QStringLiteral("we recieved the signed contract today.")));
    // Has no end mark, so it is not complete while speaking; by the end it has gained a capital
    // and a full stop.
    session->handle(finalSegment(QStringLiteral("thanks to everyone involved")));
    QEventLoop loop;
    std::optional<QString> out;
    // The callback must come after loop.exec has started: a quit before exec has no effect, and
    // the test would then wait for the long timer.
    session->finish([&](QString text) {
        out = std::move(text);
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);  // a bound for a broken build, never reached
    loop.exec();
    EXPECT_EQ(out, QStringLiteral("We received the signed contract today. Thanks to everyone involved."));
}

}  // namespace
}  // namespace orbly
