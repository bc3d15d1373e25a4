/*
 * Exercises the transcript feature from the side of its commands: palette items, runCommand, the
 * panel toggles and the notes tab. A test first starts the feature, then usually brings the
 * consent machine to a phase, acts through the controller or the registry, and reads the result
 * from the model, the fake panel and the fake tab host. Table tests run their cases inside one
 * fixture, so model, bus and hooks carry over and are reset at the top of the loop.
 */
#include "tests/app/transcripts/call_transcript_fixture.h"

#include <gtest/gtest.h>

namespace orbly::testing {
namespace {

class CallTranscriptCommands : public TranscriptFixture {
protected:
    // Keeps the registry's order, so comparisons against this list also check the order in which
    // the palette shows the items.
    QStringList itemIDs() const {
        QStringList ids;
        for (const PaletteItem& item : registry.items()) {
            ids.append(item.id);
        }
        return ids;
    }

    // Brings the machine to the named phase over a call.
    void reach(const std::string& name) {
        if (name == "idle") {
            return;
        }
        setCall(makeCall(QStringLiteral("call-1")));
        if (name == "available") {
            return;
        }
        // openStart needs the call set above; with no call it reports a failure and the phase
        // stays idle.
        if (name == "confirming") {
            controller->openStart();
            return;
        }
        // An empty startAnswer leaves the fake's start unanswered, which holds the machine in
        // starting. The hook must be set before startTranscribing, because the recorder is made
        // during that call.
        if (name == "starting") {
            prepareRecorder = [](FakeRecorder& r) { r.startAnswer.reset(); };
        }
        // "transcribing" has no branch of its own and ends here, as would a misspelt name. Callers
        // therefore assert the phase after reach() before they test anything else.
        startTranscribing(makeCall(QStringLiteral("call-1")));
        if (name == "paused") {
            controller->send(Event::pause());
        }
    }
};

TEST_F(CallTranscriptCommands, PaletteItemsFollowThePhase) {
    struct Case {
        std::string phase;
        QStringList ids;
    };
    const std::vector<Case> cases{
        {"idle", {}},
        {"available", {"calltranscript.start"}},
        {"confirming", {}},
        {"starting", {"calltranscript.pause", "calltranscript.stop", "calltranscript.show"}},
        {"transcribing", {"calltranscript.pause", "calltranscript.stop", "calltranscript.show"}},
        {"paused", {"calltranscript.resume", "calltranscript.stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        // The model outlives a case, so a fresh consent with an open gate drops the phase the
        // previous case reached.
        model.setConsent(CallTranscriptConsent(CallTranscriptGate{}, true));
        bus.setCurrentCall(nullptr);
        // Without this reset the hook from "starting" would still hold back the start in the next
        // case, and "transcribing" would never be reached.
        prepareRecorder = nullptr;
        make();
        startFeature();
        reach(c.phase);
        ASSERT_EQ(phase().toStdString(), c.phase);
        EXPECT_EQ(itemIDs(), c.ids);
    }
}

// Follows one item the whole way round: the controller registers it, the registry lists it, and
// running its command through the registry lands back in the controller, which opens the
// confirmation.
TEST_F(CallTranscriptCommands, AnItemRunsBackToTheFeature) {
    startFeature();
    setCall(makeCall(QStringLiteral("call-1")));
    const QList<PaletteItem> items = registry.items();
    ASSERT_EQ(items.size(), 1);
    // Refers into the local copy of the list, so it stays valid while running the command changes
    // what the registry offers.
    const PaletteItem& start = items.front();
    EXPECT_EQ(start.title, QStringLiteral("Transcribe this call…"));
    EXPECT_EQ(start.symbol, QStringLiteral("text.bubble"));
    EXPECT_FALSE(start.subtitle);
    EXPECT_EQ(start.keywords, (QStringList{"transcript", "call", "meeting"}));
    const auto* run = std::get_if<NotchCommand::RunExtension>(&start.command.value);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(registry.run(run->id, run->argument));
    EXPECT_EQ(phase(), "confirming");
}

// runCommand's result says whether the command was taken, which is not the same as whether the
// phase changed. Pause while idle returns true and stays idle, whereas start while idle returns
// false. Start and stop with the argument "url" are refused even in a phase where they would
// otherwise work.
TEST_F(CallTranscriptCommands, CommandAnswers) {
    struct Case {
        const char* name;
        std::string phase;
        QString id;
        std::optional<QString> argument;
        bool handled;
        std::string phaseAfter;
    };
    const std::vector<Case> cases{
        {"start while available", "available", "calltranscript.start", std::nullopt, true, "confirming"},
        {"start while idle", "idle", "calltranscript.start", std::nullopt, false, "idle"},
        {"start while transcribing", "transcribing", "calltranscript.start", std::nullopt, false, "transcribing"},
        {"start from a link", "available", "calltranscript.start", QStringLiteral("url"), false, "available"},
        {"stop from a link", "transcribing", "calltranscript.stop", QStringLiteral("url"), false, "transcribing"},
        {"pause", "transcribing", "calltranscript.pause", std::nullopt, true, "paused"},
        {"resume", "paused", "calltranscript.resume", std::nullopt, true, "transcribing"},
        {"stop", "transcribing", "calltranscript.stop", std::nullopt, true, "available"},
        {"pause outside a transcription is still handled", "idle", "calltranscript.pause", std::nullopt, true, "idle"},
        {"unknown", "available", "calltranscript.rewind", std::nullopt, false, "available"},
        {"another namespace", "available", "callnotes.start", std::nullopt, false, "available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setConsent(CallTranscriptConsent(CallTranscriptGate{}, true));
        bus.setCurrentCall(nullptr);
        make();
        startFeature();
        reach(c.phase);
        ASSERT_EQ(phase().toStdString(), c.phase);
        EXPECT_EQ(controller->runCommand(c.id, c.argument), c.handled);
        // Runs queued work before the phase is read, so a refused command that changed something
        // late would be noticed too.
        settle();
        EXPECT_EQ(phase().toStdString(), c.phaseAfter);
    }
}

TEST_F(CallTranscriptCommands, ShowAsksForThePanel) {
    startFeature();
    EXPECT_TRUE(controller->runCommand(QStringLiteral("calltranscript.show"), std::nullopt));
    EXPECT_TRUE(panel->wanted);
    EXPECT_TRUE(panel->visible);
}

// Uses openStart twice, first with no call and then with one. The second half also shows that a
// successful opening clears the failure left by the first.
TEST_F(CallTranscriptCommands, OpenStartWithoutACallReportsWhyAndWithOnePlansTheTap) {
    startFeature();
    panel->wanted = false;
    controller->openStart();
    EXPECT_EQ(phase(), "idle");
    EXPECT_EQ(model.failure(), CallTranscriptFailure::blocked(CallTranscriptBlocker::noCall).message());
    EXPECT_FALSE(model.consent().form());

    // With the offer off, the arriving call does not ask for the panel by itself, so the wish for
    // it checked at the end comes from openStart.
    settings.setValue(CallTranscriptPreferences::offerOnCallStartKey, false);
    setCall(makeCall(QStringLiteral("call-1")));
    panel->wanted = false;
    controller->openStart();
    EXPECT_EQ(phase(), "confirming");
    EXPECT_FALSE(model.failure()) << "cleared before the start";
    ASSERT_NE(model.consent().form(), nullptr);
    // The plan for which processes to tap is fixed when the confirmation opens, before the user
    // agrees to anything; here it names the call's own process.
    EXPECT_EQ(model.consent().form()->tapPlan, CallTapPlan::processes({kCallPID}));
    EXPECT_TRUE(panel->wanted);
}

// Showing and hiding treat a failure differently: the first toggle shows the panel and keeps the
// message so it can be read, the second hides the panel and drops the message.
TEST_F(CallTranscriptCommands, TheEarTogglesThePanel) {
    startFeature();
    model.setFailure(QStringLiteral("Something failed"));
    controller->togglePanel();
    EXPECT_TRUE(panel->visible);
    EXPECT_TRUE(model.failure()) << "showing keeps the failure";
    controller->togglePanel();
    EXPECT_FALSE(panel->visible);
    EXPECT_FALSE(panel->wanted);
    EXPECT_FALSE(model.failure());
    controller->togglePanel();
    EXPECT_TRUE(panel->visible);
}

// hideTab either dismisses a failure or turns back to the notes. It dismisses when a failure shows
// and nothing runs; a running transcript takes precedence, so the failure then stays and the notes
// are shown.
TEST_F(CallTranscriptCommands, HidingTheTabCard) {
    struct Case {
        const char* name;
        bool failure;
        bool transcribing;
        bool failureAfter;
        int notesShown;
    };
    const std::vector<Case> cases{
        {"a failure and nothing running hides the failure", true, false, false, 0},
        {"a running transcript turns back to the notes", true, true, true, 1},
        {"no failure turns back to the notes", false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setConsent(CallTranscriptConsent(CallTranscriptGate{}, true));
        bus.setCurrentCall(nullptr);
        tabs.notesShown = 0;
        make();
        startFeature();
        if (c.transcribing) {
            startTranscribing();
        }
        if (c.failure) {
            model.setFailure(QStringLiteral("Something failed"));
        }
        // Puts the panel on screen first, so that the visibility checked below is the outcome of
        // hideTab.
        panel->wanted = true;
        panel->update();
        controller->hideTab();
        EXPECT_EQ(model.failure().has_value(), c.failureAfter);
        EXPECT_EQ(tabs.notesShown, c.notesShown);
        // Hidden just in the dismissing case: failure without a transcript gives !true || false,
        // which is false. The other two rows give true.
        EXPECT_EQ(panel->visible, !c.failure || c.transcribing);
    }
}

TEST_F(CallTranscriptCommands, TheTabIsInstalledOnceAndGoesWithTheJar) {
    startFeature();
    // Starting the feature has already installed the tab, so this call must leave the count at
    // one.
    controller->installTab();
    ASSERT_EQ(tabs.tabs.size(), 1u);
    // Refers into the host's list, so it must not be read after the feature is turned off below,
    // which empties that list.
    const CallNotesTabHost::Tab& tab = tabs.tabs.front();
    EXPECT_EQ(tab.id, QStringLiteral("transcript"));
    EXPECT_EQ(tab.title, QStringLiteral("Transcript"));
    EXPECT_EQ(tab.symbol, QStringLiteral("text.bubble"));
    // The tab gets the fixture's model by pointer, so it shows the same state the controller
    // changes.
    EXPECT_EQ(tab.properties.value(QStringLiteral("model")).value<QObject*>(), &model);

    controller->setEnabled(false);
    EXPECT_TRUE(tabs.tabs.empty());
    EXPECT_TRUE(registry.extensions().empty());
    controller->setEnabled(true);
    EXPECT_EQ(tabs.tabs.size(), 1u);
    EXPECT_EQ(registry.extensions().size(), 1u);
}

}  // namespace
}  // namespace orbly::testing
