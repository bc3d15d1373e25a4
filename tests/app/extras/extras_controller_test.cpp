// The extras as a notch feature: the colour picker's shortcut following settings, the
// palette extension and its commands, and the translate command's choice of text.
#include "tests/app/extras/extras_controller_fixture.h"

#include "kit/notch/notch_command.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::ControllerFixture;
using testing::WarningLog;

// A stored chord is two numbers around a colon, modifiers first: 3 is Ctrl+Alt, and keys 8 and 9
// are C and V. The parser returns an optional that is dereferenced here, so the literals must be
// ones that parse.
const HotKeySpec ctrlAltC = *HotKeySpec::fromStorageString(u"3:8");
const HotKeySpec ctrlAltV = *HotKeySpec::fromStorageString(u"3:9");

// The test framework builds a new object for each test, so the settings, the fake keys and their
// counters start over every time.
class ExtrasControllerTest : public ::testing::Test, public ControllerFixture {};

TEST_F(ExtrasControllerTest, TheShortcutFollowsTheSwitchAndTheStoredChord) {
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:8"_qs);
    controller->setEnabled(true);
    // The tool is off: nothing is held.
    EXPECT_TRUE(globalKeys.registered().empty());

    // The chord was stored before the switch went on, so turning the tool on must pick it up from
    // the settings without another write to its key.
    setTool(ExtraTool::colorPicker, true);
    // Comparing the whole map checks three things at once: one chord is held, under the picker's
    // own id, and it is the stored one.
    EXPECT_EQ(globalKeys.registered(), (std::map<std::uint32_t, HotKeySpec>{{ExtrasHotKey::kID, ctrlAltC}}));
    // The count of calls is kept because the map alone could not show a repeat: registering the
    // same chord again would leave it unchanged.
    const int calls = globalKeys.registerCalls();
    // Other settings change: the same chord is not registered again.
    settings.setValue(ExtrasDefaults::colorPickerFormatKey, u"rgb"_qs);
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:8"_qs);
    EXPECT_EQ(globalKeys.registerCalls(), calls);

    setTool(ExtraTool::colorPicker, false);
    EXPECT_TRUE(globalKeys.registered().empty());
    setTool(ExtraTool::colorPicker, true);
    EXPECT_EQ(globalKeys.registered().size(), 1u);

    // None of these gives a usable chord. The last has the same key as 3:8 but a zero where the
    // modifiers stand.
    const char* released[] = {"", "junk", "0:8"};
    for (const char* stored : released) {
        SCOPED_TRACE(stored);
        settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, QString::fromLatin1(stored));
        EXPECT_TRUE(globalKeys.registered().empty());
        // A valid chord goes back after each bad value, so the next round again starts with
        // something to release. Without it an empty map would prove nothing from the second round
        // on.
        settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:8"_qs);
        EXPECT_EQ(globalKeys.registered().size(), 1u);
    }

    // Switched off, the feature lets go of its chord and its presses.
    controller->setEnabled(false);
    EXPECT_TRUE(globalKeys.registered().empty());
    // With the feature off, a newly stored chord must not be registered, although the tool's own
    // switch is still on.
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:9"_qs);
    EXPECT_TRUE(globalKeys.registered().empty());
}

TEST_F(ExtrasControllerTest, ARefusedChordIsLoggedOnceAndAskedForAgainOnlyWhenSomethingChanges) {
    WarningLog log;
    // The fake refuses this chord from here on. It has to be marked before the feature is enabled,
    // so that the very first attempt fails.
    globalKeys.holdElsewhere(ctrlAltC);
    setTool(ExtraTool::colorPicker, true);
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:8"_qs);
    controller->setEnabled(true);
    // The refused chord stays readable in failed() although nothing is registered.
    EXPECT_EQ(hotKey.failed(), ctrlAltC);
    // An assertion that ends the test, because the next lines index into the list.
    ASSERT_EQ(WarningLog::lines().size(), 1);
    // The reason between the brackets is left out of the comparison; only the text on both sides
    // of it is fixed.
    EXPECT_TRUE(WarningLog::lines()[0].startsWith(u"Orbly: colour picker hotkey Ctrl+Alt+C unavailable ("_qs));
    EXPECT_TRUE(WarningLog::lines()[0].endsWith(u"); another app may own it"_qs));

    const int calls = globalKeys.registerCalls();
    // Neither write changes which chord is wanted, so the refused one must not be tried again.
    // Otherwise every unrelated setting would add another warning to the log.
    settings.setValue(ExtrasDefaults::colorPickerFormatKey, u"hsl"_qs);
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:8"_qs);
    EXPECT_EQ(globalKeys.registerCalls(), calls);
    EXPECT_EQ(WarningLog::lines().size(), 1);

    // Another chord is asked for, then the refused one again: it is tried once more.
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:9"_qs);
    EXPECT_EQ(globalKeys.registered().at(ExtrasHotKey::kID), ctrlAltV);
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:8"_qs);
    // One call for 3:9, which succeeds, and one for 3:8, which is refused again. That second
    // refusal accounts for the second warning.
    EXPECT_EQ(globalKeys.registerCalls(), calls + 2);
    EXPECT_EQ(WarningLog::lines().size(), 2);
    // Moving on to the refused chord gives up 3:9 as well, so the failure leaves no chord held
    // rather than the previous one.
    EXPECT_TRUE(globalKeys.registered().empty());

    // The end of a recording tries it again too.
    hotKey.suspend();
    hotKey.resume();
    // Suspending and resuming add one call between them: the wanted chord is asked for once more,
    // even though it failed last time.
    EXPECT_EQ(globalKeys.registerCalls(), calls + 3);
}

TEST_F(ExtrasControllerTest, WhileRecordingOnlyTheWantedChordChanges) {
    setTool(ExtraTool::colorPicker, true);
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:8"_qs);
    controller->setEnabled(true);
    // Suspending releases the chord at once, so that the keys being recorded are not taken by the
    // shortcut itself.
    hotKey.suspend();
    EXPECT_TRUE(globalKeys.registered().empty());
    // Counted after the suspension, so any call seen below could come only from the two settings
    // changes.
    const int calls = globalKeys.registerCalls();
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:9"_qs);
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"7:9"_qs);
    EXPECT_EQ(globalKeys.registerCalls(), calls);
    // The second change replaces the first: wanted() follows the settings during a recording, and
    // resume() then registers 7:9, not 3:8 or 3:9.
    EXPECT_EQ(hotKey.wanted(), HotKeySpec::fromStorageString(u"7:9"));
    hotKey.resume();
    EXPECT_EQ(globalKeys.registered().at(ExtrasHotKey::kID), HotKeySpec::fromStorageString(u"7:9"));
}

TEST_F(ExtrasControllerTest, APressPicksOnceItsKeyIsLetGoWhileThePickerIsOn) {
    setTool(ExtraTool::colorPicker, true);
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:8"_qs);
    controller->setEnabled(true);
    // Another owner's id is not ours.
    emit globalKeys.pressed(1);
    // The signals carry an id, and 1 belongs to someone else. Both halves of the stroke are sent,
    // since a pick needs a press followed by a release.
    emit globalKeys.released(1);
    settle();
    EXPECT_EQ(sampler.openings, 0);
    // While the key is down the desktop holds the keyboard for the chord: the sampler,
    // which grabs it, opens at the release (both arrive queued).
    ASSERT_TRUE(globalKeys.press(ctrlAltC));
    settle();
    EXPECT_EQ(sampler.openings, 0);
    ASSERT_TRUE(globalKeys.release(ctrlAltC));
    // Checked before the events are processed: the release only queues the pick and must not open
    // the sampler from inside the call.
    EXPECT_EQ(sampler.openings, 0);
    settle();
    EXPECT_EQ(sampler.openings, 1);
    // Ends the pick without a colour. If it stayed open, that alone could be why no second one
    // starts below.
    sampler.answer(std::nullopt);
    // A release without its press does nothing.
    ASSERT_TRUE(globalKeys.release(ctrlAltC));
    settle();
    EXPECT_EQ(sampler.openings, 1);

    // A press queued before a recording starts does nothing.
    ASSERT_TRUE(globalKeys.press(ctrlAltC));
    // The press is still in the queue here. It is delivered by settle() during the suspension and
    // must be forgotten, so the release after resume() finds no press to complete.
    hotKey.suspend();
    settle();
    hotKey.resume();
    ASSERT_TRUE(globalKeys.release(ctrlAltC));
    settle();
    EXPECT_EQ(sampler.openings, 1);

    // The switch is read when the pick would start.
    ASSERT_TRUE(globalKeys.press(ctrlAltC));
    // The tool goes off between press and release, so a check made only at the press would still
    // open the sampler.
    settings.setValue(enabledKey(ExtraTool::colorPicker), false);
    // The result is not asserted, unlike above: switching the tool off has already given up the
    // chord, so there may be no registered key to release.
    globalKeys.release(ctrlAltC);
    settle();
    EXPECT_EQ(sampler.openings, 1);
}

// Each row sets the tools and the translator, runs one command through the registry, and compares
// both the returned flag and the visible effect. An argument of "url" marks a command that came
// from a link, which is refused even with all tools on.
TEST_F(ExtrasControllerTest, CommandsRunOnlyForSwitchedOnToolsAndNeverFromLinks) {
    const Uuid snippetID = *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // A row is the command, the state it runs in, and what must come of it. When handled is false
    // the effect is empty, so a refusal must also leave no trace.
    struct Case {
        const char* name;
        QString id;
        std::optional<QString> argument;
        std::set<ExtraTool> tools;
        bool translator;
        bool handled;
        const char* effect;  // "pick", "stats", "paste", "translate" or ""
    };
    const std::set<ExtraTool> all(kAllExtraTools.begin(), kAllExtraTools.end());
    // The id is a fixed prefix followed by the snippet's UUID, so the table can also build wrong
    // ones by hand.
    const QString snippetCommand = ExtrasCommandID::snippet(snippetID);
    // The capitals row puts the whole id in upper case and then restores the prefix, so only the
    // UUID part differs in case: the UUID is matched by value, the prefix as written. The last two
    // rows keep the right prefix but name a snippet that does not exist and one that is no UUID.
    const Case cases[] = {
        {"colour from a link", ExtrasCommandID::color, u"url"_qs, all, true, false, ""},
        {"colour from the palette", ExtrasCommandID::color, std::nullopt, all, true, true, "pick"},
        {"colour switched off", ExtrasCommandID::color, std::nullopt, {ExtraTool::snippets}, true, false, ""},
        {"stats switched off", ExtrasCommandID::stats, std::nullopt, {ExtraTool::snippets}, true, false, ""},
        {"stats", ExtrasCommandID::stats, std::nullopt, {ExtraTool::systemStats}, true, true, "stats"},
        {"translate", ExtrasCommandID::translate, std::nullopt, {ExtraTool::translate}, true, true, "translate"},
        {"translate without apertium", ExtrasCommandID::translate, std::nullopt, all, false, false, ""},
        {"snippet", snippetCommand, std::nullopt, {ExtraTool::snippets}, true, true, "paste"},
        {"snippet in capitals", snippetCommand.toUpper().replace(u"EXTRAS.SNIPPET."_qs, u"extras.snippet."_qs),
         std::nullopt, {ExtraTool::snippets}, true, true, "paste"},
        {"snippet from a link", snippetCommand, u"url"_qs, all, true, false, ""},
        {"snippets switched off", snippetCommand, std::nullopt, {ExtraTool::colorPicker}, true, false, ""},
        {"unknown snippet", u"extras.snippet.00000000-0000-0000-0000-000000000001"_qs, std::nullopt, all, true, false, ""},
        {"malformed snippet id", u"extras.snippet.42"_qs, std::nullopt, all, true, false, ""},
    };
    // Text to translate.
    clipboard.writeText(u"Some words"_qs, false);
    // All rows share one fixture, so each sets every switch anew and measures against counts taken
    // just before its command.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (ExtraTool tool : kAllExtraTools) {
            setTool(tool, c.tools.contains(tool));
        }
        apertium->present = c.translator;
        controller->setEnabled(true);
        // Snippets load lazily, at the first listing. Loading them here first means the library
        // set next is the one the command looks in.
        snippets->load();
        snippets->setLibrary(SnippetLibrary({Snippet(snippetID, u"Sig", u"sig", u"Best, Ann")}));
        overlay->hide();
        // A full second lets the fade-out of the previous row's card finish before this row
        // starts.
        clock.advance(1);
        const int openings = sampler.openings;
        const int writes = clipboard.writes;
        const QString card = overlay->cardName();

        EXPECT_EQ(registry.run(c.id, c.argument), c.handled);
        // Advancing by zero runs work that is due now without letting time pass, so no timer set
        // for later can fire.
        clock.advance(0);
        const std::string effect = c.effect;
        // The difference is compared, so a row without a pick also fails if the sampler opens.
        EXPECT_EQ(sampler.openings - openings, effect == "pick" ? 1 : 0);
        // A paste shows as at least one clipboard write. The translate row reads the clipboard but
        // must not write to it.
        EXPECT_EQ(clipboard.writes > writes, effect == "paste");
        if (effect == "stats" || effect == "translate") {
            EXPECT_EQ(overlay->cardName(), effect == "stats" ? u"stats"_qs : u"translation"_qs);
        }
        // The pick is ended before the next row, which might otherwise find the sampler still
        // busy.
        if (sampler.openings > openings) {
            sampler.answer(std::nullopt);
        }
        controller->setEnabled(false);
        // The same command without an argument, so nothing but the disabled feature can be the
        // reason for the refusal.
        EXPECT_FALSE(registry.run(c.id, std::nullopt));
    }
}

TEST_F(ExtrasControllerTest, ThePaletteListsTheSwitchedOnToolsWhileEnabled) {
    setTool(ExtraTool::translate, true);
    setTool(ExtraTool::systemStats, true);
    // Both tools are on, yet nothing is listed until the controller itself is enabled.
    EXPECT_TRUE(paletteIDs().isEmpty());
    controller->setEnabled(true);
    EXPECT_EQ(paletteIDs(), (QStringList{ExtrasCommandID::translate, ExtrasCommandID::stats}));
    apertium->present = false;
    // No setting changed in between, so the translator's presence has to be looked up again at
    // each listing.
    EXPECT_EQ(paletteIDs(), (QStringList{ExtrasCommandID::stats}));

    // Snippets load on first listing: the starter snippets, nothing on disk.
    setTool(ExtraTool::snippets, true);
    const QStringList ids = paletteIDs();
    // The translator is still absent, so the three entries are the statistics command and two that
    // the snippets tool adds.
    ASSERT_EQ(ids.size(), 3);
    EXPECT_TRUE(ids[1].startsWith(ExtrasCommandID::snippetPrefix));
    EXPECT_TRUE(snippets->isLoaded());

    for (ExtraTool tool : kAllExtraTools) {
        setTool(tool, false);
    }
    EXPECT_TRUE(paletteIDs().isEmpty());
    setTool(ExtraTool::systemStats, true);
    controller->setEnabled(false);
    // Stricter than an empty list: disabling takes the extension itself out of the registry, while
    // switching off every tool only leaves it with nothing to list.
    EXPECT_TRUE(registry.extensions().empty());
}

// Both tools are on while a card shows, and then each is switched off in turn, once as the card's
// owner and once as a bystander. Only the owner's switch may close the card.
TEST_F(ExtrasControllerTest, ACardOfAToolSwitchedOffCloses) {
    setTool(ExtraTool::systemStats, true);
    setTool(ExtraTool::colorPicker, true);
    controller->setEnabled(true);
    overlay->show(testing::colorCard());
    setTool(ExtraTool::systemStats, false);
    EXPECT_EQ(overlay->cardName(), u"color"_qs);
    setTool(ExtraTool::systemStats, true);
    overlay->show(ExtrasCard::statsCard());
    setTool(ExtraTool::colorPicker, false);
    // The roles are reversed from above: now the picker goes off under a statistics card, which
    // must stay.
    EXPECT_EQ(overlay->cardName(), u"stats"_qs);
    setTool(ExtraTool::systemStats, false);
    EXPECT_FALSE(overlay->card());

    // Sleep closes whatever shows; detaching switches the feature off.
    setTool(ExtraTool::colorPicker, true);
    overlay->show(testing::colorCard());
    controller->systemWillSleep();
    EXPECT_FALSE(overlay->card());
    // Detaching leaves the controller object alive but disabled, with its extension taken out of
    // the registry.
    controller->detach();
    EXPECT_FALSE(controller->isEnabled());
    EXPECT_TRUE(registry.extensions().empty());
}

TEST_F(ExtrasControllerTest, AControllerGoneWhileOnLeavesAnInertExtensionAndNoChord) {
    setTool(ExtraTool::colorPicker, true);
    setTool(ExtraTool::systemStats, true);
    settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, u"3:8"_qs);
    controller->setEnabled(true);
    ASSERT_EQ(globalKeys.registered().size(), 1u);
    // The controller is destroyed while enabled. The registry, the hot key and the settings live
    // on in the fixture, so anything it left behind would be reached below.
    controller.reset();
    EXPECT_TRUE(globalKeys.registered().empty());
    EXPECT_TRUE(paletteIDs().isEmpty());
    EXPECT_FALSE(registry.run(ExtrasCommandID::stats, std::nullopt));
    // The hot key object outlives the controller and can still take a chord. Asking for it
    // directly makes the press and release arrive, which shows that nobody is left to open the
    // sampler.
    hotKey.request(ctrlAltC);
    ASSERT_TRUE(globalKeys.press(ctrlAltC));
    ASSERT_TRUE(globalKeys.release(ctrlAltC));
    settle();
    EXPECT_EQ(sampler.openings, 0);
}

class ExtrasTranslateTest : public ExtrasControllerTest {
protected:
    ExtrasTranslateTest() {
        setTool(ExtraTool::translate, true);
        controller->setEnabled(true);
        // An application with an empty identity is in front: there is something to copy from, and
        // it is not taken for a terminal.
        workspace.front = platform::RunningApplication{42, platform::AppIdentity{}};
    }
    // Runs the command through the palette and lets the copy finish.
    void translate() {
        // A failed assertion in a helper returns only from the helper, so callers still check the
        // job or the messages themselves.
        ASSERT_TRUE(registry.run(ExtrasCommandID::translate, std::nullopt));
        // Two seconds must also cover the case where the application copies nothing and the
        // command falls back to the clipboard.
        clock.advance(2);
    }
    // The job counts only while its card is showing, so one left over from an earlier row is not
    // mistaken for a new result.
    ExtrasTranslationJob* shownJob() const {
        return overlay->card() && overlay->card()->kind == ExtrasCard::Kind::translation ? translator->job() : nullptr;
    }
};

// The selection is tried only when the setting is on, key sending is trusted and an application is
// in front; otherwise the clipboard is used straight away.
TEST_F(ExtrasTranslateTest, TheSelectionIsCopiedOnlyWhenAllowedAndPossible) {
    struct Case {
        const char* name;
        bool useSelection;
        bool trusted;
        bool otherAppInFront;
        const char* selected;   // what the app copies at Control+C; null: nothing
        const char* clipboard;  // null: empty
        int copies;
        const char* translated;  // null: a message instead
        TranslateText::Source source;
        const char* message;
    };
    // The two messages tell the paths apart. When the selection could not be tried the user is
    // told only to copy; when a copy was tried and gave nothing, "Select or copy" is shown. Rows
    // that expect a message fill in a source that is not compared.
    const Case cases[] = {
        {"selection off", false, true, true, "Hola amigo", "clipboard words", 0, "clipboard words",
         TranslateText::Source::clipboard, nullptr},
        {"selection on, untrusted, empty", true, false, true, "Hola", nullptr, 0, nullptr,
         TranslateText::Source::clipboard, "Copy some text first"},
        {"selection on, nothing in front", true, true, false, "Hola", nullptr, 0, nullptr,
         TranslateText::Source::clipboard, "Copy some text first"},
        {"selection taken", true, true, true, "Selected words", "clipboard words", 1, "Selected words",
         TranslateText::Source::selection, nullptr},
        {"nothing copied, clipboard used", true, true, true, nullptr, "clipboard words", 1, "clipboard words",
         TranslateText::Source::clipboard, nullptr},
        {"nothing anywhere", true, true, true, nullptr, nullptr, 1, nullptr, TranslateText::Source::clipboard,
         "Select or copy some text first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setValue(ExtrasDefaults::translateUseSelectionKey, c.useSelection);
        keys.trusted = c.trusted;
        keys.copies = 0;
        messages.clear();
        overlay->hide();
        clock.advance(1);
        if (c.otherAppInFront) {
            workspace.front = platform::RunningApplication{42, platform::AppIdentity{}};
        } else {
            workspace.front.reset();
        }
        if (c.clipboard) {
            clipboard.writeText(QString::fromLatin1(c.clipboard), false);
        } else {
            clipboard.clear();
        }
        const QString selected = c.selected ? QString::fromLatin1(c.selected) : QString();
        // Plays the application in front: its selection reaches the clipboard only when the copy
        // key arrives. The text is captured by value because the callback is kept after this
        // round's local has gone.
        keys.onCopy = [this, selected] {
            if (!selected.isEmpty()) {
                clipboard.writeText(selected, false);
            }
        };
        translate();
        EXPECT_EQ(keys.copies, c.copies);
        if (c.translated) {
            // Stops the test before the pointer is used, as it is null when a message was shown
            // instead.
            ASSERT_TRUE(shownJob());
            EXPECT_EQ(shownJob()->text(), QString::fromLatin1(c.translated));
            EXPECT_EQ(shownJob()->source(), c.source);
            EXPECT_TRUE(messages.empty());
        } else {
            // A card and a message exclude each other, so a failed attempt must not leave an empty
            // card.
            EXPECT_FALSE(overlay->card());
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].title(), QString::fromLatin1(c.message));
            EXPECT_EQ(messages[0].subtitle(), u"Then choose Translate Selection again."_qs);
            EXPECT_EQ(messages[0].symbol(), u"translate"_qs);
            EXPECT_EQ(messages[0].seconds(), 3.0);
        }
    }
}

// Control+C in a terminal interrupts the program running there: its selection is read from
// PRIMARY instead, and no key is sent.
TEST_F(ExtrasTranslateTest, ATerminalsSelectionIsReadWithoutAKey) {
    settings.setValue(ExtrasDefaults::translateUseSelectionKey, true);
    // The window class names a terminal, and the last value matches the keyboard focus set below.
    workspace.front = platform::RunningApplication{42, platform::AppIdentity{u"debian-xterm"_qs, {}, u"XTerm"_qs, {}},
                                                   0x400001};
    keys.focus = 0x400001;
    // The clipboard and PRIMARY hold different texts, so the result shows which one was read.
    clipboard.writeText(u"clipboard words"_qs, false);
    clipboard.setPrimary(u"Selected in the terminal"_qs);
    keys.copies = 0;
    translate();
    EXPECT_EQ(keys.copies, 0);
    ASSERT_TRUE(shownJob());
    EXPECT_EQ(shownJob()->text(), u"Selected in the terminal"_qs);
    EXPECT_EQ(shownJob()->source(), TranslateText::Source::selection);
}

TEST_F(ExtrasTranslateTest, TheClipboardTextMustBeProseAndNotConcealed) {
    struct Case {
        const char* text;
        bool concealed;
        bool accepted;
    };
    // A lone link or path is refused, but the same kind of link inside a sentence is accepted.
    // Concealed text is refused even though it reads as ordinary words, and so is text of only
    // spaces.
    const Case cases[] = {
        {"https://example.org/page", false, false},
        {"~/notes/today.txt", false, false},
        {"/etc/hosts", false, false},
        {"Read https://example.org/page today", false, true},
        {"hunter2 secret words", true, false},
        {"   ", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        overlay->hide();
        clock.advance(1);
        messages.clear();
        clipboard.writeText(QString::fromLatin1(c.text), c.concealed);
        translate();
        EXPECT_EQ(shownJob() != nullptr, c.accepted);
        // Each text ends in exactly one of the two: a job or a single message.
        EXPECT_EQ(messages.size(), c.accepted ? 0u : 1u);
    }
}

TEST_F(ExtrasTranslateTest, ABlankTargetMeansTheFirstPreferredLanguage) {
    struct Case {
        const char* stored;
        QStringList preferred;
        const char* target;
    };
    // Underscores become hyphens, and the region is kept for pt-BR and en-GB but dropped for
    // de_DE. With no preferred language the target is en. A stored " fr " is trimmed and wins over
    // the preferred de, while one of only spaces counts as blank.
    const Case cases[] = {
        {"", {u"pt_BR"_qs, u"en-US"_qs}, "pt-BR"},
        {"", {u"de_DE"_qs}, "de"},
        {"  ", {u"en_GB"_qs}, "en-GB"},
        {"", {}, "en"},
        {" fr ", {u"de"_qs}, "fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        settings.setValue(ExtrasDefaults::translateTargetKey, QString::fromLatin1(c.stored));
        // Changed after the controller was enabled, so the list has to be read when the command
        // runs.
        preferredLanguages = c.preferred;
        clipboard.writeText(u"Some words"_qs, false);
        overlay->hide();
        clock.advance(1);
        translate();
        ASSERT_TRUE(shownJob());
        EXPECT_EQ(shownJob()->target(), QString::fromLatin1(c.target));
    }
}

}  // namespace
}  // namespace orbly
