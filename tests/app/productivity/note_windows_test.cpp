/*
 * Checks how note windows are opened, titled, placed, closed and remembered, using real views over
 * a notes store in a temporary folder. Edits and deletions go in through the store, and the window
 * registry has to follow them; window frames go out to an in-memory settings store under a key
 * made from the note's id. A closed window is hidden at once but leaves the registry only when
 * events are processed, so tests call `turn()` before they count.
 */
#include "app/compose/app_qml_types.h"
#include "app/productivity/note_views_items.h"
#include "app/productivity/note_window_model.h"
#include "app/productivity/note_windows.h"
#include "app/shell/window_frame_autosave.h"
#include "corvana/ui/corvana_qml_api.h"
#include "tests/app/productivity/notes_fixture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>

#include <gtest/gtest.h>

namespace orbly::testing {
namespace {

// The app's note windows over a real store, an in-memory settings store and the app's
// views; the store's deletions close windows through the registry, as in the app.
class NoteWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerAppQmlTypes();
        registerNotesQmlTypes();
        corvana::prepareEngine(engine);
        // The callback looks up `windows` at the time of the call, so it keeps working after a
        // restart has replaced the registry, and does nothing while there is none.
        f.closeWindow = [this](const Uuid& id) {
            if (windows) {
                windows->closeWindow(id);
            }
        };
        makeWindows();
    }
    void TearDown() override { windows.reset(); }

    // The registry gets bare pointers to the store, settings and engine, and the note actions hold
    // the store's pointer too. It therefore has to be rebuilt whenever the fixture makes a new
    // store.
    void makeWindows() {
        NoteWindows::Environment environment;
        environment.store = f.store.get();
        environment.settings = &settings;
        environment.engine = &engine;
        environment.actions = f.actions();
        windows = std::make_unique<NoteWindows>(std::move(environment));
    }
    // Quitting and starting again: the windows go with the app, the settings stay.
    void restartApp() {
        // The windows go first because they still point at the store that the next line replaces.
        windows.reset();
        f.restart();
        makeWindows();
    }
    // Null when the registry has no controller for the note. After a close it still returns the
    // hidden window until events have run.
    QQuickView* window(const Uuid& id) {
        NoteWindowController* controller = windows->controller(id);
        return controller ? &controller->window() : nullptr;
    }
    // The second pass picks up work that was posted while the first one ran.
    void turn() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static QString key(const Uuid& id) { return WindowFrameAutosave::key(NoteWindowController::frameName(id)); }
    // Where a window without a stored frame should appear. In an 800 by 800 area at the origin the
    // centre is (399, 399), so a 520 by 440 window starts at (139, 179).
    static QPoint centredOrigin(const QSize& size) {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        return area.center() - QPoint(size.width() / 2, size.height() / 2);
    }
    // Changes a copy of the book and sets it back whole, so the windows learn of the edit through
    // the store.
    void edit(const Uuid& id, const QString& text) {
        NoteBook book = f.store->book();
        book.setText(text, id);
        f.store->setBook(book);
    }

    // `windows` is declared last and so destroyed first, before the engine, settings and store
    // that its views use.
    NotesFixture f;
    MemorySettingsStore settings;
    QQmlEngine engine;
    std::unique_ptr<NoteWindows> windows;
};

TEST_F(NoteWindowsTest, OpeningTwiceGivesOneWindowInFront) {
    f.setTexts({QStringLiteral("Trip\npassport")});
    const Uuid id = f.note(0).id;
    windows->open(id);
    QQuickView* first = window(id);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(windows->controller(id)->viewErrors().isEmpty()) << windows->controller(id)->viewErrors().toStdString();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->title(), QStringLiteral("Trip"));
    EXPECT_EQ(first->size(), QSize(520, 440));
    EXPECT_EQ(first->minimumSize(), QSize(340, 240));
    EXPECT_EQ(first->position(), centredOrigin(first->size()));
    EXPECT_EQ(first->flags() & Qt::WindowType_Mask, Qt::Window);

    // Hiding the window counts as closing it; no call to the registry is needed.
    first->hide();
    turn();
    // Closed and let go; opening again makes it afresh, and a second open keeps that one.
    EXPECT_EQ(windows->count(), 0u);
    windows->open(id);
    QQuickView* again = window(id);
    windows->open(id);
    EXPECT_EQ(windows->count(), 1u);
    EXPECT_EQ(window(id), again);
    EXPECT_TRUE(again->isVisible());

    windows->open(Uuid::random());
    EXPECT_EQ(windows->count(), 1u) << "a note the book does not hold gets no window";
}

TEST_F(NoteWindowsTest, WindowsFollowEditsOfTextAndTitle) {
    const QString longLine = QStringLiteral("This first line is clearly longer than forty characters");
    f.setTexts({QStringLiteral("alpha"), QStringLiteral("beta")});
    const Uuid a = f.note(0).id, b = f.note(1).id;
    windows->open(a);
    windows->open(b);
    ASSERT_EQ(windows->count(), 2u);
    edit(a, QStringLiteral("Alpha renamed\nbody"));
    edit(b, longLine);
    EXPECT_EQ(window(a)->title(), QStringLiteral("Alpha renamed"));
    // A long title is cut to 40 characters: the first 39, here up to the space before "forty", and
    // the ellipsis.
    EXPECT_EQ(window(b)->title(), longLine.left(39) + QStringLiteral("…"));
    EXPECT_EQ(windows->controller(a)->model().text(), QStringLiteral("Alpha renamed\nbody"));
}

TEST_F(NoteWindowsTest, DeletingANoteClosesItsWindowAndForgetsItsFrame) {
    f.setTexts({QStringLiteral("keep"), QStringLiteral("gone")});
    const Uuid gone = f.note(1).id;
    windows->open(gone);
    QQuickView* view = window(gone);
    view->setGeometry(QRect(30, 40, 400, 300));
    f.store->deleteNote(gone);
    // `view` is still valid here, since the window is let go in the `turn()` below.
    EXPECT_FALSE(view->isVisible());
    // An ordinary close writes the frame, as the restart test shows. Closing because of a deletion
    // must not leave one behind.
    EXPECT_FALSE(settings.stringValue(key(gone)).has_value());
    turn();
    EXPECT_EQ(windows->count(), 0u);

    f.store->addNote(QStringLiteral("later"));
    const Uuid later = f.note(1).id;
    windows->open(later);
    // The new note sits at the same index but has its own id, so it opens centred and not at 30,
    // 40.
    EXPECT_EQ(window(later)->position(), centredOrigin(window(later)->size()));
}

TEST_F(NoteWindowsTest, ANoteThatLeavesTheBookClosesItsWindow) {
    f.setTexts({QStringLiteral("one"), QStringLiteral("two")});
    const Uuid two = f.note(1).id;
    windows->open(two);
    // Another editor of the book (the call notes) drops it without the store's delete.
    f.store->setBook(NoteBook({f.note(0)}));
    // The controller is still registered at this point, which is why `window(two)` can be asked
    // before `turn()`.
    EXPECT_FALSE(window(two)->isVisible());
    turn();
    EXPECT_EQ(windows->count(), 0u);
}

TEST_F(NoteWindowsTest, ClearingTheOnlyNoteKeepsItsWindow) {
    f.setTexts({QStringLiteral("only note")});
    const Uuid only = f.note(0).id;
    windows->open(only);
    window(only)->setGeometry(QRect(50, 60, 420, 320));
    // Deleting the only note empties it and keeps its id. Its window stays, titled as a new note,
    // and goes on saving its frame under the same key.
    f.store->deleteNote(only);
    turn();
    ASSERT_EQ(windows->count(), 1u);
    EXPECT_TRUE(window(only)->isVisible());
    EXPECT_EQ(window(only)->title(), QStringLiteral("New Note"));
    EXPECT_FALSE(windows->controller(only)->model().moreEnabled());
    window(only)->hide();
    EXPECT_EQ(settings.stringValue(key(only)), QStringLiteral("50 60 420 320"));
}

TEST_F(NoteWindowsTest, AFrameComesBackAfterARestart) {
    f.setTexts({QStringLiteral("remember me")});
    const Uuid id = f.note(0).id;
    windows->open(id);
    window(id)->setGeometry(QRect(70, 80, 460, 350));
    window(id)->close();
    EXPECT_EQ(settings.stringValue(key(id)), QStringLiteral("70 80 460 350"));
    EXPECT_EQ(key(id), QStringLiteral("windowFrame.OrblyNote-") + QString::fromStdString(id.toString()).toUpper());

    // The restart flushes the store and reads the folder again, so the note returns with the same
    // id, and with it the key that finds the frame.
    restartApp();
    windows->open(id);
    EXPECT_EQ(window(id)->geometry(), QRect(70, 80, 460, 350));
}

TEST_F(NoteWindowsTest, AStoredFrameIsKeptOnScreenAndAboveTheMinimum) {
    struct Case {
        const char* name;
        QString stored;
        std::optional<QRect> expected;  // none: centred at the first size
    };
    // A frame below the minimum grows to 340 by 240 and keeps its place. Whether a place is kept
    // depends on how much would show: -480 + 530 leaves 50 px and is accepted, -500 + 530 leaves
    // 30 px and the window is centred at 520 by 440 instead.
    const std::vector<Case> cases = {
        {"too small", QStringLiteral("10 20 100 90"), QRect(10, 20, 340, 240)},
        {"on a screen that is gone", QStringLiteral("5000 4000 520 440"), std::nullopt},
        {"50 px on screen", QStringLiteral("-480 20 530 300"), QRect(-480, 20, 530, 300)},
        {"30 px on screen", QStringLiteral("-500 20 530 300"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.setTexts({QStringLiteral("note")});
        const Uuid id = f.note(0).id;
        // Stored before the window opens, because the frame is applied on opening.
        settings.setValue(key(id), c.stored);
        windows->open(id);
        QQuickView* view = window(id);
        if (c.expected) {
            EXPECT_EQ(view->size(), c.expected->size());
            // The offscreen platform may nudge a window that hangs off its screen by its
            // frame's width: the stored place within a few pixels.
            EXPECT_LE((view->position() - c.expected->topLeft()).manhattanLength(), 4);
        } else {
            EXPECT_EQ(view->geometry(), QRect(centredOrigin(QSize(520, 440)), QSize(520, 440)));
        }
        // Closes the window and lets it go before the next case, which replaces the book with a
        // note of a new id.
        windows->closeWindow(id);
        turn();
    }
}

TEST_F(NoteWindowsTest, ClosingANoteWithoutAWindowStillForgetsItsFrame) {
    const Uuid id = Uuid::random();
    settings.setValue(key(id), QStringLiteral("1 2 400 300"));
    // No window is open for this id, as with a frame left from an earlier run; the stored key has
    // to go all the same.
    windows->closeWindow(id);
    EXPECT_FALSE(settings.stringValue(key(id)).has_value());
    EXPECT_EQ(windows->count(), 0u);
}

}  // namespace
}  // namespace orbly::testing
