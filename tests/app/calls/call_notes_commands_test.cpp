// The call notes' palette commands, the panel's actions, the time stamp with its hot key
// and dictated text, over fakes.
#include "tests/app/calls/call_notes_fixture.h"

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// The order of the items is kept, so comparing the result with a list also checks the order in
// which the palette shows them.
QStringList ids(const QList<PaletteItem>& items) {
    QStringList list;
    for (const PaletteItem& item : items) {
        list.append(item.id);
    }
    return list;
}

// Every warning logged while it lives.
class LogCapture {
public:
    // The list is static and outlives each capture, so it is emptied first; otherwise lines from
    // an earlier test would be counted.
    LogCapture() {
        lines().clear();
        // Qt takes a plain function pointer here, so the lambda can capture nothing and has to
        // reach the list through a static function. The message type is ignored, so debug and info
        // lines are kept as well. While this handler is installed, messages do not reach the
        // previous one.
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            lines().append(message);
        });
    }
    // The handler is shared by the whole process, so the earlier one has to be put back before the
    // next test logs anything.
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList list;
        return list;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

TEST(CallNotesCommands, PaletteItemsFollowThePanelAndTheCall) {
    struct Case {
        const char* name;
        bool visible;
        bool call;
        bool protectedFromCapture;
        QStringList ids;
        QString showTitle;
        QString subtitle;
    };
    const QString privateNotes = QStringLiteral("Private notes");
    const QString shielded = QStringLiteral("Private notes, hidden from most screen sharing");
    // Capture is offered only while the panel is visible, and "end" takes the place of "start"
    // during a call. The subtitle follows the capture protection and not the call: the last row
    // has a call without protection and keeps the plain text.
    const Case cases[] = {
        {"hidden, no call", false, false, false,
         {"callnotes.show", "callnotes.prompter", "callnotes.start"}, "Show Call Notes", privateNotes},
        {"visible, no call", true, false, false,
         {"callnotes.show", "callnotes.prompter", "callnotes.capture", "callnotes.start"}, "Hide Call Notes",
         privateNotes},
        {"visible, call", true, true, true,
         {"callnotes.show", "callnotes.prompter", "callnotes.capture", "callnotes.end"}, "Hide Call Notes", shielded},
        {"hidden, call", false, true, false,
         {"callnotes.show", "callnotes.prompter", "callnotes.end"}, "Show Call Notes", privateNotes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallNotesHarness h;
        // With automatic showing off, a call cannot open the panel by itself. The "hidden, call"
        // row depends on this.
        h.settings().setValue(QStringLiteral("callNotes.autoShow"), QStringLiteral("never"));
        h.captureProtected = c.protectedFromCapture;
        CallNotesController& controller = h.start();
        if (c.call) {
            controller.handleSignal(CallSignal::inputCapturers({QStringLiteral("us.zoom.xos")}));
        }
        if (c.visible) {
            controller.show(false);
        }
        // The palette asks the registry.
        const QList<PaletteItem> items = h.registry.items();
        EXPECT_EQ(ids(items), c.ids);
        ASSERT_FALSE(items.isEmpty());
        EXPECT_EQ(items[0].title, c.showTitle);
        EXPECT_EQ(items[0].subtitle, c.subtitle);
        for (const PaletteItem& item : items) {
            // An item carries no special command of its own: running it means running the
            // extension with the item's id.
            EXPECT_EQ(item.command, NotchCommand::runExtension(item.id));
        }
    }
    CallNotesHarness off;
    // Switched off right after the start, the controller itself must offer nothing, whatever the
    // registry does.
    off.start().setEnabled(false);
    EXPECT_TRUE(off.controller->paletteItems().isEmpty());
}

TEST(CallNotesCommands, RunningCommands) {
    // The state the controller is put in before the command. `hidden` needs no step, as a started
    // controller shows no panel until it is asked to.
    enum class Before { hidden, shown, locked, disabled };
    struct Case {
        const char* name;
        Before before;
        QString id;
        std::optional<QString> argument;
        bool handled;
        bool shownAfter;
        CallNotesMode mode;
    };
    const std::optional<QString> url = QStringLiteral("url");
    // The argument decides how far a command may go. Without one, "show" toggles, so a shown panel
    // is hidden; with "url" it only ever shows. Capture and prompter are refused when they come
    // from a URL, and the panel, mode and text must then stay as they were.
    const Case cases[] = {
        {"prompter from the panel's header", Before::hidden, "callnotes.prompter", std::nullopt, true, true,
         CallNotesMode::prompter()},
        {"show from a URL keeps a shown panel", Before::shown, "callnotes.show", url, true, true,
         CallNotesMode::notes()},
        {"show from a URL shows", Before::hidden, "callnotes.show", url, true, true, CallNotesMode::notes()},
        {"show from the palette hides", Before::shown, "callnotes.show", std::nullopt, true, false,
         CallNotesMode::notes()},
        {"capture from a URL", Before::hidden, "callnotes.capture", url, false, false, CallNotesMode::notes()},
        {"prompter from a URL", Before::hidden, "callnotes.prompter", url, false, false, CallNotesMode::notes()},
        {"locked", Before::locked, "callnotes.show", std::nullopt, false, false, CallNotesMode::notes()},
        {"disabled", Before::disabled, "callnotes.show", std::nullopt, false, false, CallNotesMode::notes()},
        {"unknown", Before::hidden, "callnotes.nothing", std::nullopt, false, false, CallNotesMode::notes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallNotesHarness h;
        CallNotesController& controller = h.start();
        if (c.before == Before::shown) {
            controller.show(false);
        } else if (c.before == Before::locked) {
            controller.handleSignal(CallSignal::screenLocked(true));
        } else if (c.before == Before::disabled) {
            controller.setEnabled(false);
        }
        // Taken after the state is set up, so that the comparison at the end sees only what the
        // command did.
        const QString before = controller.ui().text();
        // Through the registry, as the notch actions run it.
        EXPECT_EQ(h.registry.run(c.id, c.argument), c.before != Before::disabled && c.handled);
        // A disabled controller is no longer in the registry, so the line above would fail even
        // without a check in the controller. Asking the controller directly tests its own refusal.
        if (c.before == Before::disabled) {
            EXPECT_FALSE(controller.runCommand(c.id, c.argument));
        }
        // Some of a command's work is done a turn later, so the queue is run before anything is
        // checked.
        h.settle();
        // The harness has no panel until one is first shown, so a null pointer counts as not
        // visible. In the refused rows that start hidden, none may have been made.
        EXPECT_EQ(h.panel != nullptr && h.panel->isVisible(), c.shownAfter);
        EXPECT_EQ(controller.ui().mode(), c.mode);
        if (!c.handled) {
            EXPECT_EQ(controller.ui().text(), before);
        }
    }
}

TEST(CallNotesCommands, StartAndEndByHand) {
    CallNotesHarness h;
    CallNotesController& controller = h.start();
    ASSERT_TRUE(controller.runCommand(QStringLiteral("callnotes.start"), std::nullopt));
    ASSERT_TRUE(controller.policy().current);
    // The id is kept to tell one call from another: a second start that began a new call would
    // change it.
    const QString id = controller.policy().current->id;
    EXPECT_TRUE(h.panel->isKey());
    // A second start changes nothing but shows the panel.
    h.panel->setKey(false);
    ASSERT_TRUE(controller.runCommand(QStringLiteral("callnotes.start"), std::nullopt));
    EXPECT_EQ(controller.policy().current->id, id);
    EXPECT_TRUE(h.panel->isKey());
    ASSERT_TRUE(controller.runCommand(QStringLiteral("callnotes.end"), std::nullopt));
    EXPECT_FALSE(controller.policy().current);
    // A call started by hand ends at once, without the grace time a detected call gets, so no time
    // is advanced before this check.
    EXPECT_FALSE(h.bus.callModeActive());
}

TEST(CallNotesCommands, ApplyingATemplate) {
    struct Case {
        const char* name;
        QString text;
        QString expectedPrefix;
    };
    // Text made only of white space counts as empty, so the template replaces it. Other text is
    // trimmed and followed by one blank line: "\n\nold\n" becomes "old\n\n" with the template
    // after it.
    const Case cases[] = {
        {"empty", QStringLiteral(" \n\t"), QString()},
        {"with text", QStringLiteral("\n\nold\n"), QStringLiteral("old\n\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallNotesHarness h;
        CallNotesController& controller = h.start();
        // A note has to be open first, because the template is rendered with that note's creation
        // time.
        controller.newNote();
        controller.ui().setText(c.text);
        controller.ui().actions().applyTemplate(CallNoteTemplate::Kind::standup);
        // The expected text is rendered with the same title, time, locale and time zone as the
        // controller uses. The test therefore follows changes in the templates' wording and checks
        // only which template is applied and where it goes.
        const CallTemplateContext context(QStringLiteral("Call"), controller.currentNote()->createdAt, std::nullopt,
                                          QLocale(QLocale::English, QLocale::UnitedStates), kBerlin);
        const QString body = context.render(CallNoteTemplate::make(CallNoteTemplate::Kind::standup, {}));
        EXPECT_EQ(h.editor.text, c.expectedPrefix + body);
        EXPECT_EQ(h.editor.caret, h.editor.text.size());
        EXPECT_EQ(h.settings().value(QStringLiteral("callNotes.template")), QVariant(QStringLiteral("standup")));
        // Without an editor the model takes the text.
        h.editor.refuses = true;
        controller.ui().setText(QString());
        controller.ui().actions().applyTemplate(CallNoteTemplate::Kind::blank);
        EXPECT_EQ(controller.ui().text(),
                  context.render(CallNoteTemplate::make(CallNoteTemplate::Kind::blank, {})));
    }
}

TEST(CallNotesCommands, OpacityAndHeightActions) {
    CallNotesHarness h;
    CallNotesController& controller = h.start();
    controller.show(false);
    CallNotesActions& actions = controller.ui().actions();

    actions.setOpacity(0.3);
    // The setting keeps the value as given, while the panel and the model use at least 0.6. The
    // limit is applied on reading, not on writing.
    EXPECT_EQ(h.settings().value(QStringLiteral("callNotes.opacity")), QVariant(0.3));
    EXPECT_EQ(h.panel->opacity, 0.6);
    EXPECT_EQ(controller.ui().opacity(), 0.6);

    struct Case {
        double height;
        bool done;
        double used;
        std::optional<double> stored;
    };
    // Heights are held between 160 and 520, so 900 becomes 520 and 100 becomes 160. A height is
    // stored only when the change is done, and it is then the limited value that is stored. The
    // last row is a drag still going on: 300 is used but not written.
    const Case cases[] = {{900, true, 520, 520}, {100, true, 160, 160}, {300, false, 300, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // Removed for each row, so that a stored height can only come from this row's own action.
        h.settings().remove(QStringLiteral("callNotes.height"));
        actions.setHeight(c.height, c.done);
        EXPECT_EQ(controller.prefs().height, c.used);
        // The panel's frame is 28 taller than the height preference. A preference of 520 gives a
        // frame of 548.
        EXPECT_EQ(h.panel->frame().height, c.used + 28);
        // The stored value is asked for because a plain read could answer with a default and hide
        // that nothing was written.
        EXPECT_EQ(h.settings().storedValue(QStringLiteral("callNotes.height")),
                  c.stored ? std::optional<QVariant>(QVariant(*c.stored)) : std::nullopt);
    }

    // Pinning writes the setting and keeps the panel after the call.
    actions.togglePin();
    EXPECT_EQ(h.settings().value(QStringLiteral("callNotes.pinned")), QVariant(true));
    EXPECT_TRUE(controller.ui().pinned());
}

TEST(CallNotesCommands, OtherActions) {
    CallNotesHarness h;
    CallNotesController& controller = h.start();
    CallNotesActions& actions = controller.ui().actions();
    // No note is open yet, so there is no file to point at and the folder itself is opened. Once a
    // note is open, the same action reveals that note's file instead.
    actions.revealFolder();
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_EQ(h.opened[0], QString::fromStdString(h.store().directory.string()));

    controller.show(false);
    const QString key = controller.currentNote()->key;
    controller.ui().setText(QStringLiteral("# Notes\n- a"));
    actions.copyNote();
    auto& clipboard = static_cast<platform::FakeSystemClipboard&>(h.platform->clipboard());
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("# Notes\n- a"));
    actions.revealFolder();
    ASSERT_EQ(h.revealed.size(), 1u);
    EXPECT_EQ(h.revealed[0], QString::fromStdString(h.store().fileURL(key).string()));
    // The reveal wrote the pending edit.
    EXPECT_EQ(h.store().load(key)->body, QStringLiteral("# Notes\n- a"));

    actions.openSettings();
    EXPECT_EQ(h.settingsShown, 1);

    // The time has not moved since the first note, so the new note falls in the same minute and
    // still has to get a key of its own.
    actions.newNote();
    EXPECT_NE(controller.currentNote()->key, key);
    actions.open(key);
    EXPECT_EQ(controller.currentNote()->key, key);
    // An unknown key must leave the open note in place and not switch to an empty one.
    actions.open(QStringLiteral("no such note"));
    EXPECT_EQ(controller.currentNote()->key, key);

    actions.saveScript(QStringLiteral("Hello there."));
    EXPECT_EQ(controller.prompter().text(), QStringLiteral("Hello there."));
    // Saving the script updates the running prompter and the file on disk, and both have to agree.
    EXPECT_EQ(h.store().loadPrompterScript(), QStringLiteral("Hello there."));

    // The actions outlive the controller harmlessly.
    CallNotesActions* kept = &actions;
    controller.detach();
    h.controller.reset();
    (void)kept;
}

TEST(CallNotesCommands, TheTimeStampHotKeyWhileThePanelIsShown) {
    CallNotesHarness h;
    CallNotesController& controller = h.start();
    controller.newNote();
    controller.ui().setText(QStringLiteral("# Notes\n\n# Later\n"));
    // Hidden: nothing registered, a press does nothing.
    EXPECT_FALSE(h.hotKeys().press(CallNotesHotKey::spec));
    controller.show(false);
    // The chord is written out here and not taken from `CallNotesHotKey::spec`, so that a change
    // to that constant is noticed by the test.
    const HotKeySpec spec{45, HotKeyModifiers::option | HotKeyModifiers::command};
    ASSERT_EQ(h.hotKeys().registered().count(CallNotesHotKey::id), 1u);
    EXPECT_EQ(h.hotKeys().registered().at(CallNotesHotKey::id), spec);
    // Another id's press is not ours.
    Q_EMIT h.hotKeys().pressed(1);
    // A capture is done a turn after the press, so the queue has to run before the empty editor
    // proves anything.
    h.settle();
    EXPECT_TRUE(h.editor.text.isEmpty());

    // 09:00 in Berlin.
    ASSERT_TRUE(h.hotKeys().press(spec));
    // The press only queues the capture. The editor is untouched until the next turn.
    EXPECT_TRUE(h.editor.text.isEmpty());
    h.settle();
    // The stamp goes to the end of the section "# Notes", straight after its last line with text,
    // and the blank line before "# Later" stays. The caret is placed after the stamp's trailing
    // space, where typing goes on.
    EXPECT_EQ(h.editor.text, QStringLiteral("# Notes\n- [9:00 AM] \n\n# Later\n"));
    EXPECT_EQ(h.editor.caret, QStringLiteral("# Notes\n- [9:00 AM] ").size());
    EXPECT_TRUE(h.panel->isKey());
    EXPECT_GT(h.editor.focused, 0);

    controller.hide();
    // The chord is given back when the panel hides, so it is free for other programs the rest of
    // the time.
    EXPECT_TRUE(h.hotKeys().registered().empty());
}

TEST(CallNotesCommands, AChordHeldElsewhereIsLoggedOnEachShowingAndTheCaptureStillWorks) {
    CallNotesHarness h;
    // Held before the controller starts, so that the very first showing already fails to register
    // the chord.
    h.hotKeys().holdElsewhere(CallNotesHotKey::spec);
    CallNotesController& controller = h.start();
    // Made after the harness, so it is destroyed first and the usual handler is back before the
    // harness is torn down.
    LogCapture log;
    controller.show(false);
    EXPECT_EQ(log.lines().filter(QStringLiteral("Alt+Super+N unavailable for call notes")).size(), 1);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Orbly: Alt+Super+N unavailable for call notes (10)")))
        << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(h.hotKeys().registered().empty());
    h.editor.refuses = true;
    // The command does not need the hot key, so a chord that is taken must not stop it. The editor
    // refuses the text, so the stamp is looked for in the model.
    ASSERT_TRUE(h.registry.run(QStringLiteral("callnotes.capture"), std::nullopt));
    h.settle();
    EXPECT_TRUE(controller.ui().text().contains(QStringLiteral("- [9:00 AM] ")));
    controller.hide();
    controller.show(false);
    // The captured lines add up over the test: one from the first showing and one from this one. A
    // second showing tries the registration again and does not remember the failure.
    EXPECT_EQ(log.lines().filter(QStringLiteral("Alt+Super+N unavailable for call notes")).size(), 2);
}

TEST(CallNotesCommands, DictatedTextGoesIntoTheNoteOnlyWhileItsPanelIsKeyInNotesMode) {
    struct Case {
        const char* name;
        bool key;
        CallNotesMode mode;
        bool inWindow;
        bool inserted;
    };
    // All three conditions have to hold: the panel has the keyboard, it is in notes mode, and the
    // editor is in a window. Each of the later rows breaks just one of them.
    const Case cases[] = {
        {"key, notes", true, CallNotesMode::notes(), true, true},
        {"key, prompter", true, CallNotesMode::prompter(), true, false},
        {"not key", false, CallNotesMode::notes(), true, false},
        {"editor not in a window", true, CallNotesMode::notes(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallNotesHarness h;
        CallNotesController& controller = h.start();
        controller.show(false);
        controller.setMode(c.mode);
        // The key state is set directly, because `show(false)` is not meant to take the keyboard.
        // The controller hears of the change and sets or clears the bus's target.
        h.panel->setKey(c.key);
        h.editor.inWindow = c.inWindow;
        // The caret stands between the two letters, so "X" inserted at the caret gives "aXb". Text
        // that was appended or had replaced the note would show.
        h.editor.text = QStringLiteral("ab");
        h.editor.caret = 1;
        // The dictation service asks the bus's target.
        const auto target = h.bus.dictationTarget();
        // The target depends on the keyboard alone. In prompter mode, or with the editor outside a
        // window, there is still a target, and it is the insertion that refuses.
        ASSERT_EQ(target != nullptr, c.key);
        // Without a target there is nothing to ask through the bus, so the controller is called
        // directly. It has to refuse by itself when the panel is not key.
        const bool inserted = target ? target->insertDictation(QStringLiteral("X")) : controller.insertDictatedText(QStringLiteral("X"));
        EXPECT_EQ(inserted, c.inserted);
        EXPECT_EQ(h.editor.text, c.inserted ? QStringLiteral("aXb") : QStringLiteral("ab"));
    }
    // Losing the keyboard gives the target back.
    CallNotesHarness h;
    CallNotesController& controller = h.start();
    // Showing with `true` gives the panel the keyboard, and that makes the controller the bus's
    // dictation target.
    controller.show(true);
    EXPECT_EQ(h.bus.dictationTarget(), controller.dictationTarget());
    h.panel->setKey(false);
    EXPECT_EQ(h.bus.dictationTarget(), nullptr);
}

}  // namespace
}  // namespace orbly::test
