/*
 * Drives dictations through DeliveryFixture and checks where the final text ends up: the inserter
 * or a voice note's destination, the history, the peek, the screen reader's announcements and the
 * text kept for copying again. The inserter's prepared answer decides how an insertion ends; with
 * the answer reset, a request stays open until the test calls complete(), which is how late
 * answers are staged. Tests that need something to happen in the middle of a run spell out press,
 * engine events and release instead of calling dictate(). Calls to advance() move the clock that
 * the time limits depend on.
 */
#include "tests/app/dictation/delivery_fixture.h"

#include "app/dictation/dictation_refiner_factory.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace testing;
using Phase = DictationActivity::Phase;
using Kind = DictationError::Kind;
using Outcome = VoiceNoteRouter::Outcome;

// Follows one successful insertion through every place it leaves a trace. The inserted text is the
// tidied one, while the history entry holds both forms: "Hello there" as text and "hello there" as
// rawText.
TEST(FinalTextDeliveryTest, AnInsertionIsRecordedRememberedAndPeeked) {
    DeliveryFixture f;
    f.start();
    f.dictate(QStringLiteral("hello there"));

    // Sizes are asserted before indexing throughout these tests, so an empty list stops the test
    // instead of being read out of bounds.
    ASSERT_EQ(f.inserter.requests.size(), 1u);
    EXPECT_EQ(f.inserter.requests[0].text, QStringLiteral("Hello there"));
    ASSERT_EQ(f.history.history.entries.size(), 1u);
    const DictationHistoryEntry& entry = f.history.history.entries[0];
    EXPECT_EQ(entry.text, QStringLiteral("Hello there"));
    EXPECT_EQ(entry.rawText, QStringLiteral("hello there"));
    // Stays empty for text that was inserted; entries of voice notes carry their destination here.
    EXPECT_FALSE(entry.destination);
    EXPECT_DOUBLE_EQ(entry.duration, 0) << "the manual timeline keeps wall time still";
    ASSERT_TRUE(f.c.live.correctionEntryID());
    // The two ids have different types, so both are compared as text: without braces and in upper
    // case, the form the entry's id prints in.
    EXPECT_EQ(f.c.live.correctionEntryID()->toString(QUuid::WithoutBraces).toUpper(),
              QString::fromStdString(entry.id.toString()));
    EXPECT_TRUE(f.c.reader.announced.contains(QStringLiteral("Inserted in Editor")));
    ASSERT_EQ(f.c.peeks.size(), 1u);
    EXPECT_EQ(f.c.peeks[0].phase, Phase::inserted(QStringLiteral("Editor")));
    EXPECT_EQ(f.delivery->lastInserted(), QStringLiteral("Hello there"));

    // The test wires this callback itself, then copies through the live activity, so the request
    // passes from there to the delivery and on to the recorded clipboard texts.
    f.c.live.copyLast = [&f] { f.delivery->copyLastInserted(); };
    f.c.live.copyLastInserted();
    EXPECT_EQ(f.copied, QStringList{QStringLiteral("Hello there")});
}

// Once the filler words are taken out of "um uh" nothing is left, and the run ends as if nobody
// had spoken. The user still gets a peek that says so.
TEST(FinalTextDeliveryTest, OnlyFillerWordsFailWithNoSpeechAndInsertNothing) {
    DeliveryFixture f;
    f.start();
    f.dictate(QStringLiteral("um uh"));
    EXPECT_TRUE(f.inserter.requests.empty());
    EXPECT_TRUE(f.history.history.entries.empty());
    ASSERT_EQ(f.c.peeks.size(), 1u);
    EXPECT_EQ(f.c.peeks[0].phase, Phase::failed(DictationError::of(Kind::noSpeech)));
}

TEST(FinalTextDeliveryTest, AHeardPhraseOfTheDictionaryIsInsertedWrittenAndTheHistoryKeepsWhatWasHeard) {
    DeliveryFixture f;
    // Set before start() and the dictation, so that the run finds the phrase. "orb lee" is
    // replaced in the inserted text only, and rawText keeps the words as heard.
    f.dictionary = CompiledDictionary::compile(
        {DictionaryEntry::heard(QStringLiteral("orb lee"), QStringLiteral("Orbly"), 0)});
    f.start();
    f.dictate(QStringLiteral("open orb lee now"));
    ASSERT_EQ(f.inserter.requests.size(), 1u);
    EXPECT_EQ(f.inserter.requests[0].text, QStringLiteral("Open Orbly now."));
    ASSERT_EQ(f.history.history.entries.size(), 1u);
    EXPECT_EQ(f.history.history.entries[0].rawText, QStringLiteral("open orb lee now"));
}

// The first dictation is needed to set a correction target. Without it, the empty target at the
// end would prove nothing.
TEST(FinalTextDeliveryTest, WithHistoryOffNothingIsRecordedAndTheCorrectionTargetIsCleared) {
    DeliveryFixture f;
    f.start();
    f.dictate(QStringLiteral("first one"));
    ASSERT_TRUE(f.c.live.correctionEntryID());

    // Switched between two runs of the same delivery, so the setting has to take effect without a
    // restart. The second text is still inserted, which gives two requests but one entry. A target
    // left over from the first run would point to the wrong text.
    f.historyOn = false;
    f.dictate(QStringLiteral("second one"));
    EXPECT_EQ(f.inserter.requests.size(), 2u);
    EXPECT_EQ(f.history.history.entries.size(), 1u);
    EXPECT_FALSE(f.c.live.correctionEntryID());
}

// After a refusal for a secure field the text is kept nowhere: neither in the history nor for
// copying again. A lost target window is treated differently, as the outcome table further down
// shows.
TEST(FinalTextDeliveryTest, InserterFailuresEndTheRunWithTheirError) {
    DeliveryFixture f;
    f.inserter.answer = TextInserter::Result(std::unexpected(DictationError::of(Kind::secureField)));
    f.start();
    f.dictate(QStringLiteral("my password"));
    EXPECT_TRUE(f.history.history.entries.empty());
    EXPECT_FALSE(f.delivery->lastInserted());
    ASSERT_EQ(f.c.peeks.size(), 1u);
    EXPECT_EQ(f.c.peeks[0].phase, Phase::failed(DictationError::of(Kind::secureField)));
}

// The text goes to the window the run started in, whatever is in front when it ends.
TEST(FinalTextDeliveryTest, TheRunsTextIsForTheWindowItStartedIn) {
    DeliveryFixture f;
    platform::RunningApplication editor;
    editor.pid = 300;
    editor.window = 0x400001;
    f.target = DictationTarget{DictationContext::unknown(), editor};
    f.start();
    f.c.press();
    f.c.settle();
    // The target changes after the run began but before the engine is ready or has heard a word.
    // Reading the target at any later step would give pid 400 instead of 300.
    platform::RunningApplication other;
    other.pid = 400;
    other.window = 0x600001;
    f.target = DictationTarget{DictationContext::unknown(), other};
    f.c.engine->yield(DictationEvent::ready());
    f.c.settle();
    f.c.engine->speak(QStringLiteral("for the editor"));
    f.c.settle();
    f.c.advance(1.0);
    f.c.release();
    f.c.settle();
    ASSERT_EQ(f.inserter.requests.size(), 1u);
    EXPECT_EQ(f.inserter.requests[0].app, editor);
}

TEST(FinalTextDeliveryTest, WhatTheUserReadsOfEachOutcome) {
    const struct {
        const char* name;
        // The second value of Inserted chooses the wording: true gives "Inserted in", false gives
        // "Sent to".
        TextInserter::Result answer;
        Phase phase;
        const char* announced;
        // Failure alone does not decide this: a lost window still records the text, a missing
        // permission does not.
        bool history;
        // Whether the delivery still holds the text for copying again. It is true in every row
        // here, including both failures, so the words are not lost when an insertion fails.
        bool copyReady;
    } cases[] = {
        {"the app showed it took the text", TextInserter::Inserted{QStringLiteral("Editor"), true},
         Phase::inserted(QStringLiteral("Editor")), "Inserted in Editor", true, true},
        {"sent where nothing can tell", TextInserter::Inserted{QStringLiteral("XTerm"), false},
         Phase::sent(QStringLiteral("XTerm")), "Sent to XTerm", true, true},
        {"the window went away: on the clipboard, in the history",
         std::unexpected(DictationError::of(Kind::targetLost)), Phase::failed(DictationError::of(Kind::targetLost)),
         "Not inserted \u2014 copied to the clipboard", true, true},
        {"no accessibility: on the clipboard only",
         std::unexpected(DictationError::permissionDenied(SystemPermission::accessibility)),
         Phase::failed(DictationError::permissionDenied(SystemPermission::accessibility)), "Allow Accessibility to insert",
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryFixture f;
        f.inserter.answer = c.answer;
        f.start();
        f.dictate(QStringLiteral("hello there"));
        ASSERT_EQ(f.c.peeks.size(), 1u);
        EXPECT_EQ(f.c.peeks[0].phase, c.phase);
        EXPECT_TRUE(f.c.reader.announced.contains(QString::fromUtf8(c.announced))) << f.c.reader.announced.join(u'|').toStdString();
        EXPECT_EQ(f.history.history.entries.size(), c.history ? 1u : 0u);
        EXPECT_EQ(f.delivery->lastInserted().has_value(), c.copyReady);
        EXPECT_TRUE(LiveActivity(f.c.peeks[0]).hasPeekActions()) << "Copy is offered";
    }
}

// The button is never released in this test, so the time limit alone ends the run. The text spoken
// so far is still inserted and recorded.
TEST(FinalTextDeliveryTest, ARunCappedAtTenMinutesInsertsItsTextAndThenPeeksTheTimeLimit) {
    DeliveryFixture f;
    f.start();
    f.c.press();
    f.c.settle();
    f.c.engine->yield(DictationEvent::ready());
    f.c.settle();
    for (int i = 0; i < 20; ++i) {
        f.c.engine->speak(QStringLiteral("still talking"));
        // Twenty steps of 30.1 s make 602 s, just past the ten minutes (600 s).
        f.c.advance(30.1);
    }
    EXPECT_FALSE(f.c.controller->runState());
    ASSERT_EQ(f.inserter.requests.size(), 1u);
    EXPECT_TRUE(f.inserter.requests[0].text.startsWith(QStringLiteral("Still talking")));
    // One peek only: the time limit takes the place of the usual "inserted" peek, although the
    // insertion succeeded.
    ASSERT_EQ(f.c.peeks.size(), 1u);
    EXPECT_EQ(f.c.peeks[0].phase, Phase::failed(DictationError::of(Kind::timeLimit)));
    EXPECT_EQ(f.history.history.entries.size(), 1u);
}

TEST(FinalTextDeliveryTest, AnInsertionThatEndsAfterItsRunWasCancelledIsDropped) {
    DeliveryFixture f;
    // Without a prepared answer the request stays open, which leaves room to cancel the run before
    // the inserter replies.
    f.inserter.answer.reset();
    f.start();
    f.dictate(QStringLiteral("late words"));
    ASSERT_EQ(f.inserter.requests.size(), 1u);
    f.c.controller->handleEscape();
    f.c.settle();
    // The reply reports success, but its run is gone. Acting on it would record and peek a
    // dictation the user had cancelled.
    f.inserter.complete(TextInserter::Inserted{QStringLiteral("Editor")});
    EXPECT_TRUE(f.history.history.entries.empty());
    EXPECT_FALSE(f.delivery->lastInserted());
    EXPECT_TRUE(f.c.peeks.empty());
}

// At the check after the second 40 s, the first insertion is at least 80 s old and the second 40
// s, so the text survives only if the minute restarted. Another 20.5 s make 60.5 s, and it is
// gone.
TEST(FinalTextDeliveryTest, TheTextToCopyAgainGoesSixtySecondsAfterTheLastInsertion) {
    DeliveryFixture f;
    f.start();
    f.dictate(QStringLiteral("first"));
    f.c.advance(40);
    f.dictate(QStringLiteral("second"));
    f.c.advance(40);
    EXPECT_EQ(f.delivery->lastInserted(), QStringLiteral("Second")) << "a newer insertion restarts the minute";
    f.c.advance(20.5);
    EXPECT_FALSE(f.delivery->lastInserted());
    // With nothing remembered, copying does nothing; in particular it does not put an empty text
    // on the clipboard.
    f.delivery->copyLastInserted();
    EXPECT_TRUE(f.copied.isEmpty());
}

TEST(FinalTextDeliveryTest, SwitchingOffForgetsTheTextAndTheCorrectionTarget) {
    DeliveryFixture f;
    f.start();
    f.dictate(QStringLiteral("keep me"));
    // Shows that there was something to forget before the switch.
    ASSERT_TRUE(f.delivery->lastInserted());
    f.c.controller->setEnabled(false);
    EXPECT_FALSE(f.delivery->lastInserted());
    EXPECT_FALSE(f.c.live.correctionEntryID());
}

// Each row sets up one destination and one state of its store, then follows the outcome to the
// message, the announcement, the clipboard and the history. A missing data server gives
// needsPermission, whereas a missing default list gives failed.
TEST(FinalTextDeliveryTest, VoiceNotes) {
    const struct {
        const char* name;
        VoiceNoteDestination destination;
        bool serverUp;
        // Three states: true for room, false for a full store, and no value for no store at all.
        // The last two end in the same failure.
        std::optional<bool> notesHaveRoom;
        bool hasDefaultList;
        Outcome outcome;
        const char* symbol;
        // True for every outcome but sent: a note that could not be saved goes to the clipboard,
        // so the user can paste it elsewhere.
        bool copied;
    } cases[] = {
        {"saved to notes", VoiceNoteDestination::notes, true, true, true, Outcome::sent(VoiceNoteDestination::notes),
         "note.text", false},
        {"notes full", VoiceNoteDestination::notes, true, false, true, Outcome::failed(VoiceNoteDestination::notes),
         "exclamationmark.triangle.fill", true},
        {"no notes store", VoiceNoteDestination::notes, true, std::nullopt, true,
         Outcome::failed(VoiceNoteDestination::notes), "exclamationmark.triangle.fill", true},
        {"added to reminders", VoiceNoteDestination::reminders, true, true, true,
         Outcome::sent(VoiceNoteDestination::reminders), "checklist", false},
        {"no default task list", VoiceNoteDestination::reminders, true, true, false,
         Outcome::failed(VoiceNoteDestination::reminders), "exclamationmark.triangle.fill", true},
        {"data server missing", VoiceNoteDestination::reminders, false, true, true,
         Outcome::needsPermission(VoiceNoteDestination::reminders), "exclamationmark.triangle.fill", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryFixture f;
        f.c.settings.setValue(DictationSettings::Keys::voiceNotes, true);
        f.c.settings.setValue(DictationSettings::Keys::voiceNoteDestination, toString(c.destination));
        f.notesHaveRoom = c.notesHaveRoom;
        f.tasks->setAvailable(c.serverUp);
        f.tasks->setHasDefaultList(c.hasDefaultList);
        f.start();
        // The second argument makes this a voice note, so the inserter must stay untouched even
        // though a text was recognised.
        f.dictate(QStringLiteral("call mom tomorrow at 9"), true);
        f.c.settle();

        EXPECT_TRUE(f.inserter.requests.empty());
        EXPECT_FALSE(f.c.controller->runState());
        EXPECT_TRUE(f.c.peeks.empty()) << "a voice note's run ends without a peek";
        EXPECT_EQ(f.router->lastOutcome(), c.outcome);
        // The outcome is shown as a message of the host, which takes the place of the peek an
        // ordinary dictation ends with.
        ASSERT_EQ(f.c.host.messages.size(), 1u);
        EXPECT_EQ(f.c.host.messages[0].title(), c.outcome.message());
        EXPECT_EQ(f.c.host.messages[0].symbol(), QString::fromUtf8(c.symbol));
        EXPECT_TRUE(f.c.reader.announced.contains(c.outcome.message()));
        EXPECT_EQ(f.copied, c.copied ? QStringList{QStringLiteral("Call mom tomorrow at 9.")} : QStringList{});
        const bool sent = c.outcome.kind == Outcome::Kind::sent;
        // Only a note that was sent enters the history, together with where it went. The assertion
        // also guards the indexing below.
        ASSERT_EQ(f.history.history.entries.size(), sent ? 1u : 0u);
        if (sent) {
            EXPECT_EQ(f.history.history.entries[0].destination, c.destination);
            EXPECT_EQ(f.history.history.entries[0].rawText, QStringLiteral("call mom tomorrow at 9"));
        }
        EXPECT_FALSE(f.c.live.correctionEntryID()) << "voice notes leave the correction target alone";
    }
}

// Each block has a fixture of its own, so requests, peeks and beeps start from zero every time.
TEST(FinalTextDeliveryTest, InsertAgain) {
    {
        SCOPED_TRACE("while idle: inserted, remembered, peeked, no history");
        DeliveryFixture f;
        f.start();
        // Any id will do: it is there so that its clearing can be seen. Inserting again adds no
        // history entry, so there is none for a correction to refer to.
        f.c.live.setCorrectionEntryID(QUuid::createUuid());
        f.delivery->insertAgain(QStringLiteral("again"));
        EXPECT_EQ(f.beeps, 0);
        ASSERT_EQ(f.inserter.requests.size(), 1u);
        // The text goes out as given: "again" is not capitalised the way dictated words are.
        EXPECT_EQ(f.delivery->lastInserted(), QStringLiteral("again"));
        EXPECT_FALSE(f.c.live.correctionEntryID());
        EXPECT_TRUE(f.history.history.entries.empty());
        ASSERT_EQ(f.c.peeks.size(), 1u);
        EXPECT_EQ(f.c.peeks[0].phase, Phase::inserted(QStringLiteral("Editor")));
        EXPECT_FALSE(f.c.peeks[0].latched);
    }
    {
        SCOPED_TRACE("a failure is announced and peeked");
        DeliveryFixture f;
        f.inserter.answer = TextInserter::Result(std::unexpected(DictationError::of(Kind::insertionFailed)));
        f.start();
        f.delivery->insertAgain(QStringLiteral("again"));
        EXPECT_TRUE(f.c.reader.announced.contains(DictationError::of(Kind::insertionFailed).message()));
        ASSERT_EQ(f.c.peeks.size(), 1u);
        EXPECT_EQ(f.c.peeks[0].phase, Phase::failed(DictationError::of(Kind::insertionFailed)));
    }
    {
        // Every state is undone before the next one is entered: the run is cancelled before sleep,
        // the wake comes before the lock, the unlock before switching off. Each beep therefore has
        // a single cause, and the count rises from 1 to 4.
        SCOPED_TRACE("during a run, asleep, locked or switched off: a beep only");
        DeliveryFixture f;
        f.start();
        f.c.press();
        f.c.settle();
        f.delivery->insertAgain(QStringLiteral("again"));
        EXPECT_EQ(f.beeps, 1);
        f.c.controller->handleEscape();
        f.c.settle();
        f.c.controller->systemWillSleep();
        f.delivery->insertAgain(QStringLiteral("again"));
        EXPECT_EQ(f.beeps, 2);
        f.c.controller->systemDidWake();
        f.screenLocked = true;
        f.delivery->insertAgain(QStringLiteral("again"));
        EXPECT_EQ(f.beeps, 3);
        f.screenLocked = false;
        f.c.controller->setEnabled(false);
        f.delivery->insertAgain(QStringLiteral("again"));
        EXPECT_EQ(f.beeps, 4);
        // One check at the end covers all four attempts, since requests would have piled up.
        EXPECT_TRUE(f.inserter.requests.empty());
    }
    {
        SCOPED_TRACE("an answer after a new run started shows nothing");
        DeliveryFixture f;
        // The repeated insertion stays open while a new run begins. Its late success must neither
        // peek over that run nor become the text to copy again.
        f.inserter.answer.reset();
        f.start();
        f.delivery->insertAgain(QStringLiteral("again"));
        f.c.press();
        f.c.settle();
        f.inserter.complete(TextInserter::Inserted{QStringLiteral("Editor")});
        EXPECT_TRUE(f.c.peeks.empty());
        EXPECT_FALSE(f.delivery->lastInserted());
    }
}

// Needs no fixture: it asks the factory directly with the setting off and then on. Both must give
// a null refiner, so the setting has no effect on this request.
TEST(FinalTextDeliveryTest, NoRunIsPolishedByALanguageModelEvenWithPolishingOn) {
    MemorySettingsStore settings;
    settings.registerDefaults(DictationController::defaultSettings());
    const DictationRequest request(DictationLocale(QStringLiteral("en-US")), DictationContext::unknown(), std::nullopt,
                                   DictationPurpose::dictation, DictationAudioInput::microphone(), {});
    for (const bool on : {false, true}) {
        settings.setValue(DictationSettings::Keys::refine, on);
        EXPECT_EQ(makeDictationRefiner(request, settings), nullptr) << on;
    }
}

}  // namespace
}  // namespace orbly
