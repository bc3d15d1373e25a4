/*
 * Checks where dictated text ends up and what the user's clipboard holds afterwards. A run names
 * its context and application; the text goes first to a call notes target if one accepts it, and
 * otherwise to the application's window by an accessibility write, a paste or typed keys. When the
 * window is lost or access is missing, the text is left on the clipboard. Everything runs over
 * fakes and a manual clock, so an insertion that waits finishes only when a test advances that
 * clock. The result callback reports the receiving application and whether the insertion was
 * confirmed, or an error.
 */
#include "app/dictation/text_inserter.h"

#include "app/dictation/app_context_capture.h"
#include "app/shell/feature_bus.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/settings_store.h"
#include "platform/clipboard/key_poster.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/workspace.h"
#include "platform/permissions/fake_permission_probes.h"
#include "tests/support/manual_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orbly {
namespace text_inserter_test {

using platform::AccessibleElement;
using platform::FakeAccessibilityClient;
using platform::RunningApplication;

constexpr std::int32_t kOwnPid = 100;
constexpr std::int32_t kEditorPid = 300;
constexpr std::uint32_t kEditorWindow = 0x400001;
constexpr std::uint32_t kOtherWindow = 0x600001;
const QString kEditorID = QStringLiteral("org.gnome.TextEditor");
// Application and field share one bus name and differ in the object path, as two elements of the
// same program do.
const AccessibleElement kApp{QStringLiteral(":1.5"), QStringLiteral("/root")};
const AccessibleElement kField{QStringLiteral(":1.5"), QStringLiteral("/field")};

using testing::ManualScheduler;
using Inserted = TextInserter::Inserted;

// Records the text even when it declines, so a test can tell a target that was asked from one that
// was passed over.
struct Target final : DictationTextTarget {
    bool accepts = true;
    std::vector<QString> offered;
    bool insertDictation(const QString& text) override {
        offered.push_back(text);
        return accepts;
    }
};

// The category steers the route: with the default one a focused field is written through
// accessibility, while the tests that want a paste pass the code category.
DictationContext contextOf(AppCategory category = AppCategory::other, const QString& bundleID = kEditorID) {
    return DictationContext(bundleID, QStringLiteral("Text Editor"), kEditorPid, std::nullopt, category);
}

RunningApplication appOf(std::optional<std::int32_t> pid, const QString& bundleID, std::uint32_t window,
                         const QString& windowClass = {}) {
    RunningApplication app;
    app.pid = pid;
    app.identity.bundleID = bundleID;
    app.identity.windowClass = windowClass;
    app.window = window;
    return app;
}

// An inserter over fakes; tests with several cases make one per case.
struct Inserting {
    // Members are constructed in the order they are declared, so the capture and the inserter must
    // stay below the fakes they are built from.
    platform::FakeWorkspace workspace;
    FakeAccessibilityClient accessibility;
    platform::FakeKeyPoster keys;
    platform::FakeInstalledApps apps;
    platform::FakeSystemClipboard clipboard;
    platform::FakeAccessibilityProbe probe;
    MemorySettingsStore settings;
    FeatureBus bus;
    ManualScheduler clock;
    AppContextCapture capture{{workspace, accessibility, keys, apps, accessibilityTrustFrom(probe), kOwnPid}};
    TextInserter inserter{{&bus, capture, workspace, accessibility, clipboard, keys, apps, settings,
                           accessibilityTrustFrom(probe), clock.scheduler()}};
    RunningApplication editor = appOf(kEditorPid, kEditorID, kEditorWindow);
    // Empty until the callback has run, which separates "still waiting" from "finished with an
    // error". The error is inside the Result.
    std::optional<TextInserter::Result> result;

    Inserting() {
        // The starting state is the simple one: the editor is in front, its window has the
        // keyboard, and its application has no focused element. Without a call to field(), an
        // insertion therefore ends in a paste.
        workspace.front = editor;
        keys.focus = kEditorWindow;
        accessibility.setApplication(kEditorPid, kApp, std::nullopt);
        userCopies(QStringLiteral("the user's"));
        // The program in front reads what it is sent to paste.
        keys.onPaste = [this](platform::PasteChord) {
            if (keys.focus && readsPastes) {
                clipboard.readBy(*keys.focus);
            }
        };
    }

    void userCopies(const QString& text) {
        platform::FakeSystemClipboard::Contents contents;
        contents.types = {QStringLiteral("public.utf8-plain-text")};
        contents.string = text;
        clipboard.setContents(contents);
    }

    // A focused text element with `text` and the caret or selection at `selection`.
    FakeAccessibilityClient::Details& field(const QString& text, platform::AccessibleTextRange selection,
                                            std::uint32_t role = platform::kAccessibleRoleEntry) {
        FakeAccessibilityClient::Node node;
        node.role = role;
        accessibility.setNode(kField, node);
        // Starts from fresh details, so flags such as ignoresWrites from an earlier case do not
        // carry over. A caller that edits the returned details hands them over again with
        // commitField().
        details = {};
        details.text = text;
        details.selection = selection;
        details.editable = true;
        accessibility.setDetails(kField, details);
        accessibility.setFocused(kApp, kField);
        return details;
    }
    void commitField() { accessibility.setDetails(kField, details); }

    // For the run that started in `app` (the editor unless told).
    void insert(const QString& text, const DictationContext& context = contextOf(),
                std::optional<RunningApplication> app = std::nullopt) {
        // Clears the outcome of an earlier insertion, which would otherwise satisfy the check that
        // this one has finished.
        result.reset();
        inserter.insert(text, DictationTarget{context, app ? app : editor},
                        [this](TextInserter::Result r) { result = std::move(r); });
    }
    QString fieldText() const { return accessibility.details(kField).text.value_or(QString()); }

    FakeAccessibilityClient::Details details;
    // When false, the paste keys still arrive but the front window does not read the clipboard.
    bool readsPastes = true;
};

// Tests with one scenario use this fixture directly. Tests with a table that needs untouched fakes
// build a separate Inserting for each case.
struct InserterFixture : ::testing::Test, Inserting {};

TEST_F(InserterFixture, SpacesOnlyIsNoSpeechAndLeavesTheClipboard) {
    // The change count shows a write even if the old contents were put back afterwards, which
    // comparing the text would miss.
    const auto before = clipboard.changeCount();
    insert(QStringLiteral("  \n\t "));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::unexpected(DictationError::of(DictationError::Kind::noSpeech)));
    EXPECT_EQ(clipboard.changeCount(), before);
}

TEST_F(InserterFixture, WithoutAccessibilityTheTextIsCopiedConcealedOnly) {
    // Synthesised keys alone, without the bus, is not granted.
    probe.state = platform::AccessibilityBus::disabled;
    keys.focus = kOtherWindow;
    // A writable field is present and another window has the keyboard, so an element call or a
    // window activation would show up in the counts below. Missing permission must be noticed
    // before either.
    field(QString(), {0, 0});
    insert(QStringLiteral("  hello there \n"));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::unexpected(DictationError::permissionDenied(SystemPermission::accessibility)));
    // Trimmed, but without the space that is added behind inserted text, since the user will paste
    // it by hand.
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("hello there"));
    EXPECT_TRUE(clipboard.contents().types.contains(QStringLiteral("org.nspasteboard.ConcealedType")));
    // The transient marker belongs to text that is soon replaced. This text stays, so it carries
    // only the concealed one.
    EXPECT_FALSE(clipboard.contents().types.contains(QStringLiteral("org.nspasteboard.TransientType")));
    EXPECT_TRUE(keys.windowActivations.empty());
    EXPECT_EQ(keys.pastes, 0);
    EXPECT_EQ(accessibility.calls(), 0);
}

TEST_F(InserterFixture, AnAppWithoutElementsGetsAPasteItReads) {
    insert(QStringLiteral("hello"));
    // The paste has been sent, but the callback waits until the read has been seen and the user's
    // clipboard is back.
    EXPECT_FALSE(result);
    EXPECT_EQ(keys.keys, std::vector<QString>{QStringLiteral("Control+V")});
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("hello "));
    EXPECT_TRUE(clipboard.contents().types.contains(QStringLiteral("org.nspasteboard.TransientType")));
    clock.advance(0.6);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, TextInserter::Result(Inserted{kEditorID, true}));
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("the user's"));
}

TEST_F(InserterFixture, APasteNobodyReadsIsSentNotInsertedAndTheClipboardWaitsForTheRead) {
    readsPastes = false;
    insert(QStringLiteral("hello"));
    clock.advance(0.6);
    // Restoring now would hand a slow program the user's old text in place of the dictated one, so
    // both the result and the clipboard have to wait.
    EXPECT_FALSE(result) << "the program may still read it";
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("hello "));
    clock.advance(platform::WindowPaster::readWait);
    ASSERT_TRUE(result);
    // The false means sent but not confirmed. It is still a success, and the clipboard is given
    // back once the wait is over.
    EXPECT_EQ(*result, TextInserter::Result(Inserted{kEditorID, false}));
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("the user's"));
}

// The user moved to another window while dictating: the run's window gets the keyboard
// back and holds it before anything is read or written; where it will not, or is gone,
// nothing goes anywhere and the text waits on the clipboard.
TEST_F(InserterFixture, TheWindowDictatedIntoGetsTheTextAndNoOtherWindow) {
    const struct {
        const char* name;
        std::function<void(Inserting&)> arrange;
        bool inserted;
    } cases[] = {
        {"activated, read back, written", [](Inserting&) {}, true},
        {"the window manager refuses it", [](Inserting& f) { f.keys.refusing = {kEditorWindow}; }, false},
        {"its window was closed", [](Inserting& f) { f.keys.closedWindows = {kEditorWindow}; }, false},
        {"its program ended", [](Inserting& f) { f.keys.terminated = {kEditorPid}; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Inserting f;
        // The keyboard and the front application both point to the other window, so only the run's
        // own target can lead back to the editor.
        f.keys.focus = kOtherWindow;
        f.workspace.front = appOf(400, QStringLiteral("org.example.Other"), kOtherWindow);
        c.arrange(f);
        f.field(QStringLiteral("ab"), {2, 0});
        // The code category makes this a paste although a writable field exists, so the keys sent
        // and the window they went to can be checked.
        f.insert(QStringLiteral("cd"), contextOf(AppCategory::code));
        // An hour on the manual clock is far beyond the waits involved, so polls, delays and the
        // clipboard restore have finished.
        f.clock.advance(3600);
        ASSERT_TRUE(f.result);
        // Checked in the failing cases too: text sent to the wrong window would be worse than text
        // not inserted.
        for (const auto& window : f.keys.keyWindows) {
            EXPECT_EQ(window, kEditorWindow) << "keys went to another window";
        }
        if (c.inserted) {
            EXPECT_EQ(f.keys.windowActivations, std::vector<std::uint32_t>{kEditorWindow});
            EXPECT_EQ(f.keys.keys, std::vector<QString>{QStringLiteral("Control+V")});
            EXPECT_EQ(*f.result, TextInserter::Result(Inserted{kEditorID, true}));
            EXPECT_EQ(f.clipboard.contents().string, QStringLiteral("the user's"));
        } else {
            EXPECT_TRUE(f.keys.keys.empty());
            EXPECT_EQ(*f.result, std::unexpected(DictationError::of(DictationError::Kind::targetLost)));
            // The waiting text replaces the user's clipboard and has no space added behind it,
            // unlike text that is pasted.
            EXPECT_EQ(f.clipboard.contents().string, QStringLiteral("cd"));
            EXPECT_EQ(f.fieldText(), QStringLiteral("ab"));
        }
    }
}

TEST_F(InserterFixture, AnActivatedWindowsElementIsReadOnceTheFocusHasSettled) {
    keys.focus = kOtherWindow;
    field(QStringLiteral("ab"), {2, 0});
    insert(QStringLiteral("cd"));
    EXPECT_EQ(keys.windowActivations, std::vector<std::uint32_t>{kEditorWindow});
    EXPECT_EQ(accessibility.calls(), 0);
    // One poll interval passes before the window is seen to hold the keyboard, then the activation
    // delay runs. A millisecond before the sum no element may have been read, and the last
    // millisecond triggers the read.
    clock.advance(platform::WindowPaster::focusPollInterval + TextInserter::activationDelay - 0.001);
    EXPECT_EQ(accessibility.calls(), 0);
    clock.advance(0.001);
    ASSERT_TRUE(result);
    // The character before the caret is "b", so a space goes in front of "cd" as well as behind
    // it.
    EXPECT_EQ(fieldText(), QStringLiteral("ab cd "));
    EXPECT_EQ(accessibility.lastTimeout(), TextInserter::readTimeout);
}

TEST_F(InserterFixture, ATargetWithTheKeyboardIsNotActivated) {
    field(QString(), {0, 0});
    insert(QStringLiteral("Hello"));
    ASSERT_TRUE(result);
    EXPECT_TRUE(keys.windowActivations.empty());
    // Nothing is left on the clock: with the keyboard already in place, the whole write happens
    // inside insert().
    EXPECT_TRUE(clock.tasks.empty());
    // Caret at the start: no character before it, so no space in front.
    EXPECT_EQ(fieldText(), QStringLiteral("Hello "));
}

TEST_F(InserterFixture, AccessibilityWriteOutcomes) {
    // The character count before and after tells whether a write took effect. " hi " behind "x"
    // should raise it from 1 to 5. If it stays at 1 the text is pasted instead; if it cannot be
    // read the write may have worked, and a paste could put the text in twice.
    const struct {
        const char* name;
        QString text;
        platform::AccessibleTextRange selection;
        bool ignores;
        bool countAfter;
        bool pasted;
    } cases[] = {
        {"grows by the text", QStringLiteral("x"), {1, 0}, false, true, false},
        {"same-length replacement", QStringLiteral("one two"), {0, 7}, false, true, false},
        {"count unchanged", QStringLiteral("x"), {1, 0}, true, true, true},
        {"count unreadable after", QStringLiteral("x"), {1, 0}, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture, so keys from the case before must be cleared or they would
        // count as a paste here.
        keys.keys.clear();
        auto& n = field(c.text, c.selection);
        n.ignoresWrites = c.ignores;
        n.countAfterWrite = c.countAfter;
        // The two flags were set after field() had already handed the details over, so they have
        // to be handed over again.
        commitField();
        // "Say so " replaces seven characters with seven when the whole field is selected.
        insert(c.selection.length == 7 ? QStringLiteral("say so") : QStringLiteral("hi"));
        clock.advance(3600);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->has_value());
        EXPECT_EQ(!keys.keys.empty(), c.pasted);
    }
}

TEST_F(InserterFixture, PasswordFieldIsRefused) {
    field(QString(), {0, 0}, platform::kAccessibleRolePasswordText);
    insert(QStringLiteral("secret"));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::unexpected(DictationError::of(DictationError::Kind::secureField)));
    EXPECT_EQ(fieldText(), QString());
    // A refused password field leaves the clipboard alone, unlike a lost window or a missing
    // permission, so the dictated text is not left there either.
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("the user's"));
    EXPECT_TRUE(keys.keys.empty());
}

TEST_F(InserterFixture, RemoteAppsAreTypedAndSent) {
    // Only the context names the remote viewer; the application passed along is still the editor.
    // The context therefore selects typing, while the result reports the application's id.
    const auto remote = contextOf(AppCategory::other, QStringLiteral("com.realvnc.vncviewer"));
    insert(QStringLiteral("one\r\ntwo"), remote);
    clock.advance(3600);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, TextInserter::Result(Inserted{kEditorID, false})) << "typed keys show nothing back";
    // The pair "\r\n" becomes a single Shift+Return, not two line breaks and not a plain Return.
    EXPECT_EQ(keys.keys, (std::vector<QString>{QStringLiteral("one"), QStringLiteral("Shift+Return"),
                                               QStringLiteral("two ")}));
    EXPECT_EQ(keys.typingEnds, 1);

    // Typing stops at 2000 characters: the space the spacing adds behind is cut.
    keys.keys.clear();
    QString longText;
    for (int i = 0; i < 2000; ++i) {
        longText += QChar(u'a' + i % 26);
    }
    // With the added space the text would be 2001 characters, so typing ends after the last
    // letter.
    insert(longText, remote);
    clock.advance(3600);
    QString typed;
    for (const QString& chunk : keys.keys) {
        // Each piece stays within the chunk limit, and the pieces joined in order must give the
        // text back without loss.
        EXPECT_LE(chunk.size(), platform::WindowPaster::chunkUnits);
        typed += chunk;
    }
    EXPECT_EQ(typed, longText);
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("the user's"));

    // Longer text goes to a remote app by paste.
    keys.keys.clear();
    // These 2003 characters are over the limit before spacing is added. The 2000 above were still
    // typed although the space made them 2001, so the choice goes by the dictated text itself.
    insert(longText + QStringLiteral("abc"), remote);
    clock.advance(3600);
    EXPECT_EQ(keys.keys, std::vector<QString>{QStringLiteral("Control+V")});
}

TEST_F(InserterFixture, TypingStopsWhereTheWindowLosesTheKeyboard) {
    insert(QStringLiteral("a\nb"), contextOf(AppCategory::other, QStringLiteral("com.realvnc.vncviewer")));
    // The first piece is sent at once and the rest waits on the clock, which leaves room to move
    // the keyboard away in between.
    EXPECT_EQ(keys.keys.size(), 1u);
    keys.focus = kOtherWindow;
    clock.advance(3600);
    EXPECT_EQ(keys.keys.size(), 1u);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::unexpected(DictationError::of(DictationError::Kind::targetLost)));
    // The whole text is kept, including the "a" that was already typed, because the user cannot
    // tell where the typing stopped.
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("a\nb"));
}

TEST_F(InserterFixture, KeepOnClipboardLeavesTheTextWithoutMarkers) {
    settings.setValue(DictationSettings::Keys::keepOnClipboard, true);
    insert(QStringLiteral("kept"), contextOf(AppCategory::code));
    clock.advance(3600);
    ASSERT_TRUE(result);
    // With this setting the user's earlier contents do not come back. The pasted text stays, with
    // its added space, and the plain text type alone remains.
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("kept "));
    EXPECT_EQ(clipboard.contents().types, QStringList{QStringLiteral("public.utf8-plain-text")});
}

TEST_F(InserterFixture, ACopyMadeDuringThePasteSurvives) {
    insert(QStringLiteral("dictated"), contextOf(AppCategory::code));
    clock.advance(0.3);
    // Replaces the dictated text while the paste is still being completed. The later restore must
    // see that the clipboard is no longer its own and leave the newer copy in place.
    userCopies(QStringLiteral("copied meanwhile"));
    clock.advance(3600);
    ASSERT_TRUE(result);
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("copied meanwhile"));
}

TEST_F(InserterFixture, TwoQuickPastesRestoreTheClipboardFromBeforeTheFirst) {
    // Results are collected here because insert() of the fixture clears the previous one, and both
    // callbacks have to be counted.
    std::vector<TextInserter::Result> results;
    for (const QString& text : {QStringLiteral("first"), QStringLiteral("second")}) {
        inserter.insert(text, DictationTarget{contextOf(AppCategory::code), editor},
                        [&](TextInserter::Result r) { results.push_back(r); });
        // The second paste starts while "first " is still on the clipboard. Saving that as the
        // user's contents would bring back dictated text at the end.
        clock.advance(0.2);
    }
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("second "));
    clock.advance(3600);
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("the user's"));
    // A restored item carries the transient marker once.
    EXPECT_EQ(clipboard.contents().types.count(QStringLiteral("org.nspasteboard.TransientType")), 1);
}

// Terminals paste their own way: xterm takes Control+Shift+V as a control character and
// pastes PRIMARY with Shift+Insert, VTE terminals paste the clipboard with
// Control+Shift+V, an unknown one is typed to. A terminal that never reads the paste
// was only sent the text.
TEST_F(InserterFixture, TerminalsGetThePasteTheyTake) {
    // The last value marks a terminal. The notes entry has it false and gets the ordinary
    // Control+V, which shows that the special keys depend on that mark.
    apps.apps = {{QStringLiteral("debian-xterm"), QStringLiteral("debian-xterm"), QStringLiteral("XTerm"), {}, true},
                 {QStringLiteral("lxterminal"), QStringLiteral("lxterminal"), QStringLiteral("LXTerminal"), {}, true},
                 {QStringLiteral("org.example.Term"), QStringLiteral("org.example.Term"), QStringLiteral("Term"), {}, true},
                 {QStringLiteral("org.example.Notes"), QStringLiteral("org.example.Notes"), QStringLiteral("Notes"), {}, false}};
    const struct {
        const char* bundleID;
        const char* windowClass;
        bool reads;
        std::vector<QString> keys;
        // What PRIMARY must hold when the paste keys arrive; a case without a value does not check
        // it.
        std::optional<QString> primary;
        bool confirmed;
    } cases[] = {
        {"debian-xterm", "XTerm", true, {QStringLiteral("Shift+Insert")}, QStringLiteral("ls "), true},
        {"debian-xterm", "XTerm", false, {QStringLiteral("Shift+Insert")}, QStringLiteral("ls "), false},
        {"lxterminal", "Lxterminal", true, {QStringLiteral("Control+Shift+V")}, QStringLiteral("ls "), true},
        {"org.example.Term", "Term", true, {QStringLiteral("ls ")}, std::nullopt, false},
        {"org.example.Notes", "Notes", true, {QStringLiteral("Control+V")}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowClass);
        Inserting f;
        f.apps.apps = apps.apps;
        f.readsPastes = c.reads;
        // The user's selection, which a terminal paste borrows.
        f.clipboard.setPrimary(QStringLiteral("selected"));
        const QString id = QString::fromLatin1(c.bundleID);
        const RunningApplication terminal = appOf(kEditorPid, id, kEditorWindow, QString::fromLatin1(c.windowClass));
        std::optional<QString> primaryAtPaste;
        // PRIMARY has to be looked at inside this handler: by the end of the case the user's
        // selection is back and the borrowed text is gone.
        f.keys.onPaste = [&f, &primaryAtPaste, reads = c.reads](platform::PasteChord) {
            primaryAtPaste = f.clipboard.primary();
            if (reads) {
                f.clipboard.readBy(kEditorWindow);
            }
        };
        f.insert(QStringLiteral("ls"), contextOf(AppCategory::other, id), terminal);
        f.clock.advance(3600);
        EXPECT_EQ(f.keys.keys, c.keys);
        if (c.primary) {
            EXPECT_EQ(primaryAtPaste, c.primary);
        }
        // Both checks must hold before the double dereference below: the callback has run, and it
        // brought a success and not an error.
        ASSERT_TRUE(f.result);
        ASSERT_TRUE(f.result->has_value());
        EXPECT_EQ((*f.result)->confirmed, c.confirmed);
        EXPECT_EQ(f.clipboard.primary(), QStringLiteral("selected")) << "the selection comes back";
    }
}

TEST_F(InserterFixture, CallNotesTargetTakesTheTextFirst) {
    // The test keeps its own pointer to the target, to read what it was offered and to change its
    // answer later.
    auto target = std::make_shared<Target>();
    bus.setDictationTarget(target);
    // An empty, writable field is ready in the editor, so its staying empty shows that an accepted
    // text is not inserted a second time.
    field(QString(), {0, 0});
    insert(QStringLiteral(" note this "));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, TextInserter::Result(Inserted{QStringLiteral("Call notes"), true}));
    EXPECT_EQ(target->offered, std::vector<QString>{QStringLiteral("note this ")});
    EXPECT_EQ(fieldText(), QString());
    EXPECT_TRUE(keys.keys.empty());
    EXPECT_TRUE(keys.windowActivations.empty());

    // A target that declines leaves the text to the app.
    target->accepts = false;
    insert(QStringLiteral("to the app"));
    clock.advance(3600);
    EXPECT_EQ(fieldText(), QStringLiteral("to the app "));
}

TEST_F(InserterFixture, NoTargetAppFails) {
    workspace.front.reset();
    result.reset();
    // Calls the inserter directly because insert() of the fixture would put the editor in place of
    // the missing application. The workspace has no front application to fall back on either.
    inserter.insert(QStringLiteral("lost"), DictationTarget{contextOf(), std::nullopt},
                    [this](TextInserter::Result r) { result = std::move(r); });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::unexpected(DictationError::of(DictationError::Kind::insertionFailed)));
}

TEST(AccessibleRoleNames, FromRoleStatesAndAttributes) {
    using platform::AccessibleState::multiLine;
    using platform::AccessibleState::singleLine;
    // An entry is a text field without further states, but a plain text role needs the single-line
    // or multi-line bit to get a name. A searchbox role in either attribute overrides what the
    // entry role alone would give, and a role that is not recognised gives no name.
    const struct {
        std::uint32_t role;
        std::uint64_t states;
        std::map<QString, QString> attributes;
        std::optional<QString> name;
    } cases[] = {
        {platform::kAccessibleRolePasswordText, 0, {}, QStringLiteral("AXSecureTextField")},
        {platform::kAccessibleRoleEntry, 0, {}, QStringLiteral("AXTextField")},
        {platform::kAccessibleRoleText, 1ull << singleLine, {}, QStringLiteral("AXTextField")},
        {platform::kAccessibleRoleText, 1ull << multiLine, {}, QStringLiteral("AXTextArea")},
        {platform::kAccessibleRoleText, 0, {}, std::nullopt},
        {platform::kAccessibleRoleComboBox, 0, {}, QStringLiteral("AXComboBox")},
        {platform::kAccessibleRoleEntry, 0, {{QStringLiteral("xml-roles"), QStringLiteral("searchbox")}},
         QStringLiteral("AXSearchField")},
        {platform::kAccessibleRoleEntry, 0, {{QStringLiteral("computed-role"), QStringLiteral("searchbox")}},
         QStringLiteral("AXSearchField")},
        {platform::kAccessibleRoleDocumentWeb, 0, {}, QStringLiteral("AXWebArea")},
        {36, 0, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(platform::accessibleRoleName(c.role, c.states, c.attributes), c.name);
    }
}

}  // namespace
}  // namespace orbly
