// The panel's extra tabs, its modes and a fresh UI model.
#include "app/calls/call_notes_panel_tabs.h"
#include "app/calls/call_notes_mode.h"
#include "app/calls/call_notes_ui_model.h"
#include "app/calls/teleprompter_controller.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// Only the id and title vary; the icon and page are fixed, as these tests don't look at them.
CallNotesPanelTabs::Tab tab(const char* id, const char* title) {
    return {QString::fromLatin1(id), QString::fromLatin1(title), QStringLiteral("waveform"),
            QUrl(QStringLiteral("qrc:/Orbly/App/x.qml")), {}};
}

QStringList idsOf(const CallNotesPanelTabs& tabs) {
    QStringList ids;
    for (const auto& t : tabs.tabs()) {
        ids.append(t.id);
    }
    return ids;
}

TEST(CallNotesPanelTabs, AReplacedTabMovesToTheEndOnce) {
    CallNotesPanelTabs tabs;
    tabs.setTab(tab("a", "A"));
    tabs.setTab(tab("b", "B"));
    // The list goes from a, b to b, a: the old entry is dropped and the new one appended, so the
    // id isn't held twice.
    tabs.setTab(tab("a", "A2"));
    EXPECT_EQ(idsOf(tabs), (QStringList{"b", "a"}));
    EXPECT_EQ(tabs.tabs().back().title, QStringLiteral("A2"));
}

TEST(CallNotesPanelTabs, RemovingClearsTheVisibleIdOnlyWhenItIsThatTab) {
    CallNotesPanelTabs tabs;
    tabs.setTab(tab("a", "A"));
    tabs.setTab(tab("b", "B"));
    tabs.setVisibleTabID(QStringLiteral("a"));
    // The spies start after the setup, so their counts cover only the removals.
    QSignalSpy changed(&tabs, &CallNotesPanelTabs::tabsChanged);
    QSignalSpy visible(&tabs, &CallNotesPanelTabs::visibleTabIDChanged);
    // An unknown id leaves the list alone and must not announce a change.
    tabs.removeTab(QStringLiteral("unknown"));
    EXPECT_EQ(idsOf(tabs), (QStringList{"a", "b"}));
    EXPECT_EQ(changed.count(), 0);
    // The visible tab is a, so removing b changes the list but neither the visible id nor its
    // signal count.
    tabs.removeTab(QStringLiteral("b"));
    EXPECT_EQ(tabs.visibleTabID(), QStringLiteral("a"));
    EXPECT_EQ(visible.count(), 0);
    tabs.removeTab(QStringLiteral("a"));
    EXPECT_TRUE(tabs.tabs().isEmpty());
    // Removing the visible tab resets the id to none, announced exactly once.
    EXPECT_EQ(tabs.visibleTabID(), std::nullopt);
    EXPECT_EQ(visible.count(), 1);
}

TEST(CallNotesPanelTabs, TheVisibleIdIsAnnouncedOnlyOnAChange) {
    CallNotesPanelTabs tabs;
    QSignalSpy visible(&tabs, &CallNotesPanelTabs::visibleTabIDChanged);
    const std::optional<QString> steps[] = {std::nullopt, QStringLiteral("t"), QStringLiteral("t"),
                                            QStringLiteral("u"), std::nullopt, std::nullopt};
    // Running totals after each step. The id starts as none, so the first step adds nothing; t
    // adds one, its repeat none, u makes two, and going back to none makes three, with its repeat
    // silent.
    const int counts[] = {0, 1, 1, 2, 3, 3};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        tabs.setVisibleTabID(steps[i]);
        EXPECT_EQ(visible.count(), counts[i]) << i;
    }
    int shown = 0;
    // With no handler set this call must do nothing; it isn't kept for later, so the count below
    // is 1 and not 2.
    tabs.showNotes();
    tabs.showNotesHandler = [&shown] { ++shown; };
    tabs.showNotes();
    EXPECT_EQ(shown, 1);
}

TEST(CallNotesMode, EqualityAndHash) {
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(CallNotesMode::notesNote(id), CallNotesMode::notesNote(id));
    // The same kind of mode with another id must differ, so the id takes part in the comparison.
    EXPECT_NE(CallNotesMode::notesNote(id), CallNotesMode::notesNote(QUuid::createUuid()));
    EXPECT_NE(CallNotesMode::tab(QStringLiteral("a")), CallNotesMode::tab(QStringLiteral("b")));
    EXPECT_EQ(CallNotesMode::tab(QStringLiteral("a")), CallNotesMode::tab(QStringLiteral("a")));
    EXPECT_NE(CallNotesMode::notes(), CallNotesMode::prompter());
    // Equal modes must hash alike or lookups in a hash would miss them. Different hashes for
    // different modes, checked next, are not required by hash containers but show that the kind
    // enters the hash.
    EXPECT_EQ(qHash(CallNotesMode::notesNote(id)), qHash(CallNotesMode::notesNote(id)));
    EXPECT_NE(qHash(CallNotesMode::notes()), qHash(CallNotesMode::prompter()));
}

TEST(CallNotesUIModel, AFreshModelShowsTheNotesAndItsActionsDoNothing) {
    TeleprompterController prompter(CallNotesPreferences{});
    CallNotesUIModel model(prompter);
    EXPECT_EQ(model.mode(), CallNotesMode::notes());
    EXPECT_EQ(model.opacity(), 1.0);
    EXPECT_EQ(model.height(), 300);
    EXPECT_FALSE(model.pinned());
    EXPECT_FALSE(model.call());
    EXPECT_TRUE(model.text().isEmpty());
    // Without an attached text view, replaceText() reports failure instead of dereferencing null.
    EXPECT_EQ(model.editor().textView(), nullptr);
    EXPECT_FALSE(model.editor().replaceText(QStringLiteral("x"), 1));
    // No controller has filled in the actions, so each call below checks that its default can be
    // invoked harmlessly, with or without arguments.
    CallNotesActions& a = model.actions();
    a.close();
    a.togglePin();
    a.setOpacity(0.7);
    a.setHeight(200, true);
    a.capture();
    a.keepOpen();
    a.applyTemplate(CallNoteTemplate::Kind::blank);
    a.open(QStringLiteral("k"));
    a.newNote();
    a.startCall();
    a.endCall();
    a.copyNote();
    a.revealFolder();
    a.openSettings();
    a.setMode(CallNotesMode::prompter());
    a.useNoteAsScript();
    a.saveScript(QStringLiteral("s"));
    // The setMode() action above asked for the prompter, yet the mode is unchanged: the action
    // alone doesn't write to the model.
    EXPECT_EQ(model.mode(), CallNotesMode::notes());
    // Writes announce only changes.
    QSignalSpy text(&model, &CallNotesUIModel::textChanged);
    // The fresh text is empty, so the first write is a change and the second, equal one is not.
    model.setText(QStringLiteral("a"));
    model.setText(QStringLiteral("a"));
    EXPECT_EQ(text.count(), 1);
}

}  // namespace
}  // namespace orbly::test
