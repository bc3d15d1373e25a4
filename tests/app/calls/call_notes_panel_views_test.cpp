// The call-notes panel's view offscreen over its real view model.
#include "app/calls/call_note_editor.h"
#include "app/calls/call_notes_panel_tabs.h"
#include "app/calls/call_notes_panel_view_model.h"
#include "app/calls/call_notes_ui_model.h"
#include "app/calls/teleprompter_controller.h"
#include "app/compose/app_qml_types.h"
#include "app/shell/notch_look.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/calls/call_notes_preferences.h"
#include "tests/support/qml_test_helper.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// Loads the real panel QML in an offscreen window over a real view model, then looks items up by
// object name to check what is visible, what it says and where it sits. Tests act on the view
// model, the UI model or the tab registry, let the event loop run, and read the items afterwards.
// The wrapper below gives the panel its size and hands it the view model through one property.
// Menus are opened for real, and their rectangles are compared with the card's in scene
// coordinates.
const QByteArray wrapper = R"(
import QtQuick
import Orbly.App
Item {
    width: 408
    height: 328
    property QtObject view
    CallNotesPanelView { objectName: "panel"; anchors.fill: parent; view: parent.view }
})";

class CallNotesPanelViews : public ::testing::Test {
protected:
    // The QML types must be registered and the engine prepared before the wrapper is loaded, since
    // its import and the panel type are resolved at that point. A failed load ends the set-up with
    // a fatal failure, so the test body does not run against an empty window.
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        registerAppQmlTypes();
        registerCallNotesQmlTypes();
        corvana::prepareEngine(fixture.engine());
        // Mode requests go straight back into the UI model. Without this, selecting the prompter
        // or a tab would change nothing on screen.
        ui.actions().setMode = [this](const CallNotesMode& mode) { ui.setMode(mode); };
        CallNotesPanelViewModel::Environment environment;
        environment.captureNote = QStringLiteral("Screen sharing can see these windows on this desktop.");
        // The jar reads and writes the fixture's book, so a test may edit that book directly. It
        // then has to tell the model, as the menu test does with notesJarChanged().
        environment.notesJar.book = [this] { return book; };
        environment.notesJar.setBook = [this](NoteBook b) { book = std::move(b); };
        model = std::make_unique<CallNotesPanelViewModel>(ui, tabs, std::move(environment));
        ASSERT_TRUE(fixture.loadData(wrapper, {{QStringLiteral("view"), QVariant::fromValue<QObject*>(model.get())}}))
            << fixture.errors().toStdString();
        fixture.settle(20);
    }
    // Also deletes what a Loader let go of, as the next turn of the loop would.
    void settle(int milliseconds = 10) {
        fixture.settle(milliseconds);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QQuickItem* item(const char* name) { return fixture.findItem(QString::fromLatin1(name)); }
    // An item that does not exist counts as not shown, so a false result covers both a hidden item
    // and one that was never created. QQuickItem::isVisible() also takes hidden parents into
    // account.
    bool shown(const char* name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // A missing item gives a marker and not an empty string, so it cannot pass for an item whose
    // text is empty.
    QString text(const char* name) {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }

    // The order sets the lifetimes: the QML fixture is declared last and destroyed first, so no
    // item outlives the view model it is bound to.
    CallNotesPreferences prefs;
    TeleprompterController prompter{prefs};
    CallNotesUIModel ui{prompter};
    CallNotesPanelTabs tabs;
    std::optional<NoteBook> book =
        NoteBook({Note(*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), QStringLiteral("Groceries\nmilk"))});
    std::unique_ptr<CallNotesPanelViewModel> model;
    QmlFixture fixture;
};

TEST_F(CallNotesPanelViews, ShowsTheHeaderTheEditorAndTheFooter) {
    EXPECT_EQ(text("callNotesTitle"), QStringLiteral("Call notes"));
    // A call would fill the subtitle. With none there is nothing to show, and the item is hidden
    // or absent.
    EXPECT_FALSE(shown("callNotesSubtitle"));
    EXPECT_TRUE(shown("callNoteEditor"));
    EXPECT_TRUE(shown("timeStampButton"));
    EXPECT_FALSE(shown("hidingBanner"));
    EXPECT_EQ(text("footerText"), QStringLiteral("Shows in screen sharing"));
    EXPECT_EQ(item("footerSymbol")->property("name").toString(), QStringLiteral("eye"));
    // The card sits 14 points inside the window; the editor's text view is the bridge's.
    QQuickItem* card = item("callNotesCard");
    EXPECT_EQ(card->mapToScene({0, 0}), QPointF(14, 14));
    // The 14-point margin is on both sides, so the card is 408 - 28 = 380 wide.
    EXPECT_EQ(card->width(), 408 - 28);
    EXPECT_NE(ui.editor().textView(), nullptr);
    EXPECT_EQ(item("notesTab")->property("checked").toBool(), true);
}

TEST_F(CallNotesPanelViews, AJarNoteReplacesTheEditorAndTheTimeStamp) {
    model->showJarNote(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    // This has to be the fixture's own settle and not the plain one: the check on the text view
    // below needs the old editor to be really deleted, which happens only when its deferred delete
    // is delivered.
    settle();
    EXPECT_FALSE(shown("callNoteEditor"));
    EXPECT_EQ(ui.editor().textView(), nullptr);
    EXPECT_TRUE(shown("jarNoteEditor"));
    EXPECT_EQ(item("jarNoteEditor")->property("text").toString(), QStringLiteral("Groceries\nmilk"));
    EXPECT_FALSE(shown("timeStampButton"));
    EXPECT_EQ(text("callNotesTitle"), QStringLiteral("Groceries"));
    // A note from the jar counts as part of the Notes tab, so the tab stays checked although the
    // editor under it was replaced.
    EXPECT_TRUE(item("notesTab")->property("checked").toBool());
}

TEST_F(CallNotesPanelViews, ThePrompterModeShowsTheTeleprompter) {
    // The request runs through the setMode action into the UI model, and the view follows the mode
    // from there.
    model->selectPrompter();
    settle();
    EXPECT_FALSE(shown("callNoteEditor"));
    EXPECT_TRUE(shown("teleprompterPane"));
    // No script yet: its editor.
    EXPECT_TRUE(shown("scriptEdit"));
}

TEST_F(CallNotesPanelViews, ARemovedTabGoesBackToTheEditor) {
    tabs.setTab({QStringLiteral("t"), QStringLiteral("Transcript"), QStringLiteral("waveform"),
                 QUrl(QStringLiteral("data:text/plain,")), {}});
    // The panel gets a turn of the event loop to take in the new tab before it is selected.
    fixture.settle();
    model->selectTab(QStringLiteral("t"));
    settle();
    EXPECT_FALSE(shown("callNoteEditor"));
    // Nothing else is called after the removal: the mode must fall back by itself and bring the
    // editor back.
    tabs.removeTab(QStringLiteral("t"));
    settle();
    EXPECT_TRUE(shown("callNoteEditor"));
}

TEST_F(CallNotesPanelViews, BannerContrastAndTheMenusEntries) {
    ui.setHidingAt(QDateTime::currentDateTimeUtc());
    // This object is shared across the process. The flag is put back before the first ASSERT
    // below, because a failed ASSERT leaves the test at once and would carry the contrast into
    // later tests.
    NotchLook::shared().setIncreaseContrast(true);
    fixture.settle(300);
    EXPECT_TRUE(shown("hidingBanner"));
    EXPECT_EQ(item("callNotesCard")->property("border").value<QObject*>()->property("width").toDouble(), 1);
    NotchLook::shared().setIncreaseContrast(false);

    QObject* menu = fixture.find(QStringLiteral("moreMenu"));
    ASSERT_TRUE(menu);
    QMetaObject::invokeMethod(menu, "open");
    fixture.settle(10);
    // No recent notes: no such submenu; the Notes jar has one note.
    const auto titles = [&] {
        QStringList list;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QObject* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, *reinterpret_cast<QQuickItem**>(&entry)),
                                      Q_ARG(int, i));
            list.append(entry ? entry->property("text").toString() : QString());
        }
        return list;
    };
    // Only the first four are compared by position, which also proves that no recent-notes submenu
    // stands among them. The later entries are looked up wherever they are.
    EXPECT_EQ(titles().mid(0, 4), (QStringList{"Template", "Opacity", "Show a note from Notes", "New Call Note"}));
    EXPECT_TRUE(titles().contains(QStringLiteral("I'm on a call")));
    EXPECT_TRUE(titles().contains(QStringLiteral("Show in File Manager")));
}

// The window is barely larger than the card and cut to it: every menu, submenus included,
// must open inside the card, at the tallest default and at the shortest panel.
TEST_F(CallNotesPanelViews, TheMoreMenuAndItsSubmenusStayInsideTheCard) {
    // Fills the jar to its limit, which makes the notes submenu as long as it can get. The book
    // starts with one note, so the first one added is "Note 1".
    while (book->canAddNote()) {
        book->addNote(QStringLiteral("Note %1").arg(book->notes().size()));
    }
    // The book was changed behind the model's back, so the model has to be told before the menu
    // can list the new notes.
    model->notesJarChanged();
    for (const double height : {328.0, 188.0}) {
        SCOPED_TRACE(height);
        // The window and the root item are resized separately. With only one of them changed, the
        // card would be laid out for a height other than the window's.
        fixture.window()->resize(408, int(height));
        fixture.root()->setProperty("height", height);
        settle();
        QQuickItem* card = item("callNotesCard");
        const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        // A popup is not an item and cannot map its own rectangle. Its x and y are relative to its
        // parent item, so the rectangle is mapped through that parent into the scene, where it can
        // be compared with the card.
        const auto sceneRect = [](QObject* popup) {
            auto* parent = qobject_cast<QQuickItem*>(popup->property("parent").value<QObject*>());
            const QRectF local(popup->property("x").toDouble(), popup->property("y").toDouble(),
                               popup->property("width").toDouble(), popup->property("height").toDouble());
            return parent ? parent->mapRectToScene(local) : local;
        };
        // Finds a menu entry by its text, or gives null, which the caller turns into a fatal
        // failure before using it.
        const auto entry = [](QObject* menu, const QString& title) -> QObject* {
            const int count = menu->property("count").toInt();
            for (int i = 0; i < count; ++i) {
                QQuickItem* found = nullptr;
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, found), Q_ARG(int, i));
                if (found && found->property("text").toString() == title) {
                    return found;
                }
            }
            return nullptr;
        };

        QObject* menu = fixture.find(QStringLiteral("moreMenu"));
        // Emitting the button's signal opens the menu through the panel's own handler, so the
        // position under test is the one a user gets.
        QMetaObject::invokeMethod(item("moreButton"), "clicked");
        settle(50);
        ASSERT_TRUE(menu->property("visible").toBool());
        EXPECT_TRUE(cardRect.contains(sceneRect(menu))) << sceneRect(menu).height();

        // The submenus are opened one at a time and closed again, so each is measured without the
        // other open.
        for (const char* title : {"Show a note from Notes", "Template"}) {
            QObject* opener = entry(menu, QString::fromLatin1(title));
            ASSERT_TRUE(opener) << title;
            QObject* submenu = opener->property("subMenu").value<QObject*>();
            ASSERT_TRUE(submenu);
            QMetaObject::invokeMethod(submenu, "open");
            settle(50);
            EXPECT_TRUE(submenu->property("visible").toBool()) << title;
            EXPECT_TRUE(cardRect.contains(sceneRect(submenu))) << title << " " << sceneRect(submenu).x() << ","
                                                             << sceneRect(submenu).y() << " "
                                                             << sceneRect(submenu).width() << "x"
                                                             << sceneRect(submenu).height();
            QMetaObject::invokeMethod(submenu, "close");
            settle(50);
        }
        // In the short panel ten notes do not fit: the Notes submenu scrolls.
        QObject* jar = fixture.find(QStringLiteral("jarMenu"));
        QMetaObject::invokeMethod(jar, "open");
        settle(50);
        // The list may scroll only when it has to: at 188 it is interactive, at 328 all the notes
        // fit and it is not.
        EXPECT_EQ(jar->property("contentItem").value<QObject*>()->property("interactive").toBool(), height < 300);
        QMetaObject::invokeMethod(jar, "close");
        // The next height starts by clicking the button again, which needs the menu closed.
        QMetaObject::invokeMethod(menu, "close");
        settle(50);
    }
}

}  // namespace
}  // namespace orbly::test
