// What the call-notes panel shows, from its UI model and the tab registry.
#include "app/calls/call_notes_palette.h"
#include "app/calls/call_notes_panel_tabs.h"
#include "app/calls/call_notes_panel_view_model.h"
#include "app/calls/call_notes_ui_model.h"
#include "app/calls/teleprompter_controller.h"
#include "kit/calls/call_notes_preferences.h"

#include <QTimeZone>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// Drives the call-notes panel's view model without a window: a test changes the UI model, the tab
// registry or a notes jar, then reads the texts, colours and lists that the view model gives back.
// Requests travel the other way as actions on the UI model, which the fixture records. A mode
// request is also applied, so the view model sees its effect, while a height request is only
// recorded. Times are fixed in UTC and the view model gets a US English locale, so the expected
// texts do not depend on the machine.
const QTimeZone utc = QTimeZone::utc();

// The call is detected at 9:05, inside the 9:00 to 10:00 event when there is one. The two times
// differ so that a header built from the event's start would show.
CallContext call(std::optional<QString> app, bool withEvent) {
    std::optional<CallCalendarEvent> event;
    if (withEvent) {
        event = CallCalendarEvent{QStringLiteral("e1"), QStringLiteral("Design review"),
                                  QDateTime(QDate(2026, 3, 10), QTime(9, 0), utc),
                                  QDateTime(QDate(2026, 3, 10), QTime(10, 0), utc), true};
    }
    return CallContext(QStringLiteral("c1"), CallDetectionSource::callApp, QStringLiteral("us.zoom.xos"), app,
                       std::nullopt, event, QDateTime(QDate(2026, 3, 10), QTime(9, 5), utc), {});
}

// The second date moves with n while the first stays at March 1: note(1) is "k1", "Note 1", with
// March 1 and March 2, both at 8:00 UTC.
CallNote note(int n) {
    const QDateTime at(QDate(2026, 3, 1), QTime(8, 0), utc);
    return CallNote(QStringLiteral("k%1").arg(n), QStringLiteral("Note %1").arg(n), at, at.addDays(n), QString());
}

// Collects one value from each map of a list as text. A bool becomes "true" or "false", and a
// missing key becomes an empty string, so the result keeps one entry per map.
QStringList field(const QVariantList& list, const char* name) {
    QStringList out;
    for (const QVariant& entry : list) {
        out.append(entry.toMap().value(QString::fromLatin1(name)).toString());
    }
    return out;
}

class CallNotesPanelView : public ::testing::Test {
protected:
    CallNotesPanelView() {
        // Recording alone would leave the UI model in its old mode, and the tests that select a
        // tab or a note would read stale content.
        ui.actions().setMode = [this](const CallNotesMode& mode) {
            modes.push_back(mode);
            ui.setMode(mode);
        };
        // Heights are not passed on to the UI model, so a test that needs the height to change
        // calls ui.setHeight itself.
        ui.actions().setHeight = [this](double height, bool done) { heights.emplace_back(height, done); };
    }

    // Builds the view model over the fixture's shared UI model and tabs. A second call replaces
    // the first view model and destroys it, so a reference from an earlier call must not be used
    // after that.
    CallNotesPanelViewModel& make(CallNotesPanelViewModel::NotesJar jar = {}, bool protectedCapture = false) {
        CallNotesPanelViewModel::Environment environment;
        environment.captureProtected = [protectedCapture] { return protectedCapture; };
        environment.captureNote = QStringLiteral("This desktop cannot hide windows from screen sharing.");
        environment.notesJar = std::move(jar);
        environment.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        environment.timeZone = utc;
        model = std::make_unique<CallNotesPanelViewModel>(ui, tabs, std::move(environment));
        return *model;
    }

    // Declaration order matters: each object refers to ones above it, and destruction runs in
    // reverse, so the view model goes before the tabs and the UI model it was built on.
    CallNotesPreferences prefs;
    TeleprompterController prompter{prefs};
    CallNotesUIModel ui{prompter};
    CallNotesPanelTabs tabs;
    std::unique_ptr<CallNotesPanelViewModel> model;
    std::vector<CallNotesMode> modes;
    std::vector<std::pair<double, bool>> heights;
};

TEST_F(CallNotesPanelView, HeaderFollowsTheCall) {
    struct Case {
        const char* name;
        std::optional<CallContext> call;
        QString noteTitle;
        QString title;
        QString subtitle;
        bool live;
        QString callItem;
    };
    // The time has a narrow no-break space (U+202F) before AM. An ordinary space would look the
    // same here and fail the comparison.
    const QString nine = QString::fromUtf8("9:05\u202FAM");
    const std::vector<Case> cases = {
        {"no call", std::nullopt, QString(), "Call notes", QString(), false, "I'm on a call"},
        {"no call, a note", std::nullopt, "Weekly sync", "Weekly sync", QString(), false, "I'm on a call"},
        {"app and event", call(QStringLiteral("Zoom"), true), QString(), "Design review",
         QString::fromUtf8("Zoom · since ") + nine, true, "End call"},
        {"app only", call(QStringLiteral("Zoom"), false), QString(), "Zoom", "On a call since " + nine, true,
         "End call"},
    };
    auto& view = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one view model, so each sets both the call and the note title, or the
        // case before it would leak in.
        ui.setCall(c.call);
        ui.setNoteTitle(c.noteTitle);
        EXPECT_EQ(view.title(), c.title);
        EXPECT_EQ(view.subtitle(), c.subtitle);
        EXPECT_EQ(view.dotColor() == CallNotesPanelViewModel::liveGreen(), c.live);
        EXPECT_EQ(view.callItem(), c.callItem);
    }
    // Without a call the dot is the secondary text colour at half opacity. QColor::rgb() leaves
    // alpha out, so colour and opacity are checked separately.
    ui.setCall(std::nullopt);
    EXPECT_NEAR(view.dotColor().alphaF(), 0.5, 0.001);
    EXPECT_EQ(view.dotColor().rgb(), CallNotesPalette::secondaryText().rgb());
}

TEST_F(CallNotesPanelView, AJarNoteSelectsNotesHidesTheTimeStampAndFallsBackWhenDeleted) {
    NoteBook book({Note(*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), QStringLiteral("# Groceries\nmilk")),
                   Note(*Uuid::parse("0A0A0A0A-C36C-495A-93FC-0C247A3E6E5F"), QStringLiteral("Ideas"))});
    std::optional<NoteBook> stored = book;
    // Both callbacks work on the local variable by reference, so the test can change the book
    // behind the view model and also see what the view model writes back.
    auto& view = make({[&] { return stored; }, [&](NoteBook b) { stored = std::move(b); }});
    ui.setNoteTitle(QStringLiteral("Call title"));
    EXPECT_EQ(field(view.jarNotes(), "title"), (QStringList{"Groceries", "Ideas"}));

    // The identifier is passed in lower case although the book was built from upper case, so the
    // lookup has to compare identifiers and not their spelling.
    view.showJarNote(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    EXPECT_TRUE(view.notesSelected());
    EXPECT_FALSE(view.prompterSelected());
    EXPECT_FALSE(view.showsTimeStamp());
    EXPECT_EQ(view.content(), QStringLiteral("notesNote"));
    EXPECT_EQ(view.title(), QStringLiteral("Groceries"));
    EXPECT_EQ(view.jarNoteText(), QStringLiteral("# Groceries\nmilk"));

    view.setJarNoteText(QStringLiteral("# Groceries\nmilk\neggs"));
    EXPECT_EQ(stored->notes().front().text, QStringLiteral("# Groceries\nmilk\neggs"));

    // The note is deleted in the book directly and the view model is not told. The title still
    // changes on the next read, because the note is looked up then, while the mode goes on naming
    // the missing note.
    stored->deleteNote(*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_EQ(view.title(), QStringLiteral("Call title"));
    EXPECT_EQ(view.jarNoteLabel(), QStringLiteral("Note"));
    EXPECT_EQ(view.jarNoteText(), QString());
    // Writing to a deleted note changes nothing.
    const NoteBook before = *stored;
    view.setJarNoteText(QStringLiteral("lost"));
    EXPECT_EQ(*stored, before);
}

TEST_F(CallNotesPanelView, WithoutANotesJarTheNoteAreaStaysEmpty) {
    auto& view = make();
    // The mode names a note, but with no jar there is nowhere to look it up. The content is then
    // an empty string and not "notesNote".
    ui.setMode(CallNotesMode::notesNote(QUuid::createUuid()));
    EXPECT_EQ(view.content(), QString());
    EXPECT_TRUE(view.jarNotes().isEmpty());
}

TEST_F(CallNotesPanelView, OpacityCheckmarkOnlyOnAnExactEntry) {
    auto& view = make();
    // 0.85 lies between the 80% and 90% entries and must check neither. The nearest entry is not
    // used.
    const std::vector<std::pair<double, QString>> cases = {{0.85, QString()}, {0.8, "80%"}, {1.0, "100%"},
                                                           {0.6, "60%"}};
    for (const auto& [opacity, checked] : cases) {
        SCOPED_TRACE(opacity);
        ui.setOpacity(opacity);
        QString found;
        for (const QVariant& entry : view.opacities()) {
            if (entry.toMap().value(QStringLiteral("checked")).toBool()) {
                found = entry.toMap().value(QStringLiteral("title")).toString();
            }
        }
        EXPECT_EQ(found, checked);
    }
    EXPECT_EQ(field(view.opacities(), "title"), (QStringList{"100%", "90%", "80%", "70%", "60%"}));
}

TEST_F(CallNotesPanelView, RecentListsTheFirstTwelve) {
    auto& view = make();
    EXPECT_TRUE(view.recent().isEmpty());
    QList<CallNote> notes;
    for (int i = 0; i < 20; ++i) {
        notes.append(note(i + 1));
    }
    // Twenty notes go in and the list stops at twelve, in the order given: k1 to k12.
    ui.setRecent(notes);
    const QStringList keys = field(view.recent(), "key");
    ASSERT_EQ(keys.size(), 12);
    EXPECT_EQ(keys.front(), QStringLiteral("k1"));
    EXPECT_EQ(keys.back(), QStringLiteral("k12"));
    // Note 1 is dated March 2 here, so the title uses the later of its two dates.
    EXPECT_EQ(field(view.recent(), "title").front(), QString::fromUtf8("Note 1 — Mar 2, 2026, 8:00\u202FAM"));
}

TEST_F(CallNotesPanelView, ARemovedTabTurnsBackToTheNote) {
    tabs.setTab({QStringLiteral("transcript"), QStringLiteral("Transcript"), QStringLiteral("waveform"),
                 QUrl(QStringLiteral("qrc:/Orbly/App/x.qml")), {}});
    auto& view = make();
    view.selectTab(QStringLiteral("transcript"));
    EXPECT_EQ(view.content(), QStringLiteral("tab"));
    EXPECT_EQ(field(view.tabs(), "selected"), (QStringList{"true"}));
    EXPECT_FALSE(view.notesSelected());
    // Removing the selected tab is enough to change the mode. The fixture's setMode action carries
    // that change into the UI model.
    tabs.removeTab(QStringLiteral("transcript"));
    EXPECT_EQ(ui.mode(), CallNotesMode::notes());
    EXPECT_EQ(view.content(), QStringLiteral("notes"));
    // A tab that was never registered goes back to the note too.
    view.selectTab(QStringLiteral("unknown"));
    EXPECT_EQ(ui.mode(), CallNotesMode::notes());
}

TEST_F(CallNotesPanelView, ResizeDragAndAccessibilitySteps) {
    auto& view = make();
    ui.setHeight(300);
    // The first change fixes the start of the drag at 300, and each offset is added to that start:
    // 300 + 20 = 320, then 300 + 50 = 350. Adding to the current height would give 370.
    view.dragChanged(20);
    // The model's height moving under the drag does not move its start.
    ui.setHeight(320);
    view.dragChanged(50);
    view.dragEnded(50);
    EXPECT_EQ(heights, (std::vector<std::pair<double, bool>>{{320, false}, {350, false}, {350, true}}));
    heights.clear();
    // A new drag starts from the height at that time; an end without a change uses it too.
    view.dragEnded(-10);
    view.increment();
    view.decrement();
    EXPECT_EQ(heights, (std::vector<std::pair<double, bool>>{{310, true}, {360, true}, {280, true}}));
}

TEST_F(CallNotesPanelView, ContrastAndCaptureTexts) {
    auto& open = make();
    EXPECT_DOUBLE_EQ(open.borderWidth(), 0.5);
    EXPECT_EQ(open.borderColor(), CallNotesPalette::hairline());
    // Increased contrast changes width and colour together: the half-point hairline becomes a full
    // point in the stronger colour, and the separator takes that colour too.
    open.setIncreasedContrast(true);
    EXPECT_DOUBLE_EQ(open.borderWidth(), 1);
    EXPECT_EQ(open.borderColor(), CallNotesPalette::strongHairline());
    EXPECT_EQ(open.separatorColor(), CallNotesPalette::strongHairline());
    EXPECT_NEAR(open.borderColor().alphaF(), 0.28, 0.001);

    EXPECT_EQ(open.footerSymbol(), QStringLiteral("eye"));
    EXPECT_EQ(open.footerText(), QStringLiteral("Shows in screen sharing"));
    EXPECT_EQ(open.privacyHeadline(), QStringLiteral("This desktop cannot hide windows from screen sharing."));
    EXPECT_TRUE(open.privacyBullets().isEmpty());
    EXPECT_FALSE(open.privacyNote().isEmpty());

    // This replaces the view model behind the first reference, so everything about the unprotected
    // case has to be checked before this line.
    auto& hidden = make({}, true);
    EXPECT_EQ(hidden.footerSymbol(), QStringLiteral("eye.slash"));
    EXPECT_EQ(hidden.footerText(), QStringLiteral("Hidden from most screen sharing"));
    EXPECT_EQ(hidden.privacyBullets().size(), 4);
}

TEST_F(CallNotesPanelView, PinAndTemplates) {
    auto& view = make();
    EXPECT_EQ(view.pinSymbol(), QStringLiteral("pin"));
    EXPECT_EQ(view.pinLabel(), QStringLiteral("Pin"));
    ui.setPinned(true);
    EXPECT_EQ(view.pinSymbol(), QStringLiteral("pin.fill"));
    EXPECT_EQ(view.pinHelp(), QStringLiteral("Unpin (hide when the call ends)"));
    // The order is part of the expectation, as the list is compared entry by entry.
    EXPECT_EQ(field(view.templates(), "kind"), (QStringList{"meeting", "oneOnOne", "standup", "blank", "custom"}));
    EXPECT_EQ(view.timeStampKeycap(), QStringLiteral("Alt+Super+N"));
    EXPECT_EQ(view.timeStampHelp(), QStringLiteral("Add a time-stamped line (Alt+Super+N)"));
}

}  // namespace
}  // namespace orbly::test
