/*
 * Loads the two settings forms offscreen and drives them with clicks, pointer drags and store
 * writes. A test loads a view with its model, finds items by object name, acts on them, lets the
 * window settle and compares what the view shows with what the settings store holds. The store is
 * the shared state: some changes enter through the view, others through a model or straight into
 * the store, and the view has to follow them. The picture test works without the loaded window: it
 * renders both views from a small QML wrapper and compares the images with stored ones.
 */
#include "app/settings/displays_settings_model.h"
#include "app/productivity/focus_settings_model.h"
#include "app/settings/jars_settings_model.h"
#include "corvana/ui/corvana_snapshot.h"
#include "platform/screens/screen_service.h"
#include "tests/app/settings/settings_fixture.h"
#include "tests/support/reference_image.h"

#include <QQmlComponent>

#include <functional>

namespace orbly::test {
namespace {

namespace D = OrblyDefaults;

// Fields not set here keep ScreenInfo's own defaults. The id matters beyond the fake: it is the
// key under which a display's mode is stored.
platform::ScreenInfo screen(const QString& id, const QString& name, bool builtIn) {
    platform::ScreenInfo info;
    info.id = id;
    info.name = name;
    info.isBuiltIn = builtIn;
    return info;
}

// The Jars and Displays tabs loaded offscreen over the fixture's fakes.
class JarsDisplaysViewsTest : public GeneralSettingsFixture {
protected:
    void SetUp() override {
        GeneralSettingsFixture::SetUp();
        makeModels(login);
        corvana::prepareEngine(fixture.engine());
    }
    // The models travel as plain QObject pointers, so the view receives the fixture's own objects
    // and a test can change them behind its back. The window is resized only after a successful
    // load; on failure the caller prints the engine's errors.
    bool loadJars() {
        const bool loaded = fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/settings/qml/JarsSettingsView.qml")),
                                         {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&jars)},
                                          {QStringLiteral("recorder"), QVariant::fromValue<QObject*>(recorder.get())},
                                          {QStringLiteral("width"), 540}});
        if (loaded) {
            fixture.window()->resize(540, 1200);
            fixture.settle(20);
        }
        return loaded;
    }
    // Drags Timers by its handle onto the top of Home in the given number of pointer moves,
    // and checks the new order everywhere it shows.
    void dragTimersAboveHome(int steps) {
        // A fatal assertion leaves this helper only, not the calling test, so a caller must not
        // rely on the drag having happened in code that follows the call.
        ASSERT_TRUE(loadJars()) << fixture.errors().toStdString();
        QQuickItem* handle = in(QStringLiteral("jarRow_timers"), "dragHandle");
        QQuickItem* home = in(QStringLiteral("jarRow_home"), "dragHandle");
        ASSERT_TRUE(handle && home);
        // Both points are taken before the press, because rows may shift once the drag runs. The
        // drag starts in the middle of the Timers handle and ends on the top edge of the Home
        // handle, which makes the drop land before Home instead of after it.
        const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        const QPoint to = home->mapToScene(QPointF(home->width() / 2, 0)).toPoint();
        QTest::mousePress(fixture.window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= steps; ++step) {
            // Multiplying before dividing gives evenly spread points: with 10 steps, step 5 is
            // half way. Grouped as step / steps it would be integer division, 0 until the last
            // step. With 1 step the single move goes straight to the target.
            QTest::mouseMove(fixture.window(), from + (to - from) * step / steps);
            fixture.settle();
        }
        QTest::mouseRelease(fixture.window(), Qt::LeftButton, {}, to);
        fixture.settle();
        EXPECT_TRUE(settings.stringValue(QString(D::jarLayout))->startsWith(QStringLiteral("timers:111,home:111,")))
            << settings.stringValue(QString(D::jarLayout))->toStdString();
        EXPECT_EQ(rowJars().front(), QStringLiteral("Timers"));
        // Reordering changes the options but not the choice: Home stays selected although Timers
        // now heads the list.
        EXPECT_EQ(pickerText("openOnPicker"), QStringLiteral("Now Playing"));
        EXPECT_EQ(jars.openOnOptions().front().toMap().value(QStringLiteral("title")), QStringLiteral("Timers"));
    }
    bool loadDisplays() {
        const bool loaded = fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/settings/qml/DisplaysSettingsView.qml")),
                                         {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&displays)},
                                          {QStringLiteral("width"), 540}});
        if (loaded) {
            fixture.window()->resize(540, 600);
            fixture.settle(20);
        }
        return loaded;
    }
    // Every visible item of this name below `under`, in tree order.
    static QList<QQuickItem*> all(QQuickItem* under, const QString& name) {
        // Walks depth first and adds a parent before its children. isVisible() takes hidden
        // ancestors into account, so an item inside a hidden row is left out even though the walk
        // still reaches it. The lambda is held in a std::function so that it can call itself.
        QList<QQuickItem*> found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == name && item->isVisible()) {
                found << item;
            }
            for (QQuickItem* child : item->childItems()) {
                walk(child);
            }
        };
        walk(under);
        return found;
    }
    // Null means either that the row was not found or that it has no visible item of this name. A
    // test that expects a control to be absent therefore gains from also finding another control
    // in the same row, as the shelf checks do.
    QQuickItem* in(const QString& rowName, const char* name) {
        QQuickItem* row = fixture.findItem(rowName);
        if (!row) {
            return nullptr;
        }
        const auto items = all(row, QString::fromLatin1(name));
        return items.isEmpty() ? nullptr : items.front();
    }
    QStringList rowJars() {
        QStringList jarsShown;
        for (QQuickItem* title : all(item("jarList"), QStringLiteral("jarTitle"))) {
            jarsShown << title->property("text").toString();
        }
        return jarsShown;
    }
    // The text of a picker's shown option.
    QString pickerText(const char* name) {
        // The picker has to exist and be on show, since front() needs at least one match.
        return all(item(name), QStringLiteral("pickerBox")).front()->property("displayText").toString();
    }

    // Order matters here: screens is declared before displays, which is built on it, and so is
    // also destroyed after it. The inherited settings exist before these members are built. The
    // focus model is handed over to jars, which owns it from then on.
    platform::FakeLoginItem login;
    platform::FakeScreenService screens;
    JarsSettingsModel jars{settings, std::make_unique<FocusSettingsModel>(settings)};
    DisplaysSettingsModel displays{settings, screens};
};

TEST_F(JarsDisplaysViewsTest, TheJarListShowsEachRowsControls) {
    ASSERT_TRUE(loadJars()) << fixture.errors().toStdString();
    EXPECT_EQ(rowJars().mid(0, 4), (QStringList{"Now Playing", "Shelf", "Clipboard", "Calendar"}));
    QQuickItem* list = item("jarList");
    EXPECT_EQ(list->property("count").toInt(), 13);
    // The 13 rows do not fit into this height, so the list scrolls; the last part of this test
    // depends on that.
    EXPECT_EQ(list->height(), 330);

    // Home: panel, ears and a recorder; shelf: no ears.
    EXPECT_NE(in(QStringLiteral("jarRow_home"), "panelCheck"), nullptr);
    EXPECT_NE(in(QStringLiteral("jarRow_home"), "earsCheck"), nullptr);
    EXPECT_NE(in(QStringLiteral("jarRow_home"), "jarRecorder"), nullptr);
    EXPECT_EQ(in(QStringLiteral("jarRow_home"), "jarRecorder")->property("text"), QStringLiteral("Shortcut"));
    EXPECT_NE(in(QStringLiteral("jarRow_shelf"), "panelCheck"), nullptr);
    EXPECT_EQ(in(QStringLiteral("jarRow_shelf"), "earsCheck"), nullptr);
    QQuickItem* homeSwitch = in(QStringLiteral("jarRow_home"), "jarSwitch");
    ASSERT_NE(homeSwitch, nullptr);
    EXPECT_TRUE(homeSwitch->isEnabled());

    // Clicking shelf's switch off hides its checks and stores the layout.
    click(in(QStringLiteral("jarRow_shelf"), "jarSwitch"));
    // Entry 1, counted from 0, is the shelf. Its middle digit is the panel choice, which stays 1
    // while the jar is off, so switching it on again can bring the check back.
    EXPECT_EQ(settings.stringValue(QString(D::jarLayout))->section(u',', 1, 1), QStringLiteral("shelf:010"));
    EXPECT_EQ(in(QStringLiteral("jarRow_shelf"), "panelCheck"), nullptr);
    EXPECT_EQ(in(QStringLiteral("jarRow_shelf"), "jarRecorder"), nullptr);

    // Home alone in the panel: its switch and "Panel" are disabled.
    JarLayout layout = JarsSettingsModel::currentLayout(settings);
    // The shelf is missing from this loop because the click above has already switched it off.
    // Without these four, Home is the last of the six panel tabs. The layout is then written
    // straight to the store, so the view has to notice a change that no control of its own made.
    for (const Jar jar : {Jar::clipboard, Jar::calendar, Jar::timers, Jar::scratchpad}) {
        layout.setInPanel(false, jar);
    }
    settings.setValue(QString(D::jarLayout), layout.storageString());
    fixture.settle();
    EXPECT_FALSE(in(QStringLiteral("jarRow_home"), "jarSwitch")->isEnabled());
    EXPECT_FALSE(in(QStringLiteral("jarRow_home"), "panelCheck")->isEnabled());
    // The ears do not count towards the panel's last tab, so this check stays usable. Timers is
    // out of the panel but still on, so its switch is not locked either.
    EXPECT_TRUE(in(QStringLiteral("jarRow_home"), "earsCheck")->isEnabled());
    EXPECT_TRUE(in(QStringLiteral("jarRow_timers"), "jarSwitch")->isEnabled());

    // A change far down the list keeps the list where it was scrolled to.
    const double bottom = list->property("contentHeight").toDouble() - list->height();
    // This is the largest scroll offset, content height minus visible height. At 0 nothing could
    // scroll and the comparison at the end would prove nothing.
    ASSERT_GT(bottom, 0);
    list->setProperty("contentY", bottom);
    fixture.settle();
    click(in(QStringLiteral("jarRow_dictation"), "jarSwitch"));
    // Dictation is off in the default layout, so one click turns it on and makes its ears check
    // appear.
    EXPECT_TRUE(JarsSettingsModel::currentLayout(settings).isEnabled(Jar::dictation));
    EXPECT_NE(in(QStringLiteral("jarRow_dictation"), "earsCheck"), nullptr);
    EXPECT_EQ(list->property("contentY").toDouble(), bottom);
}

TEST_F(JarsDisplaysViewsTest, DraggingTimersAboveHomeReordersTheTabs) {
    dragTimersAboveHome(10);
}

// A busy app gets the pointer's moves of a quick drag folded into one: the row follows
// that one move as it follows ten.
TEST_F(JarsDisplaysViewsTest, AQuickDragInOneMoveReordersTheTabs) {
    dragTimersAboveHome(1);
}

TEST_F(JarsDisplaysViewsTest, TheFormFollowsTheOptions) {
    ASSERT_TRUE(loadJars()) << fixture.errors().toStdString();
    EXPECT_EQ(text("reorderCaption"), QStringLiteral("Drag jars to reorder the panel."));
    EXPECT_EQ(pickerText("openOnPicker"), QStringLiteral("Now Playing"));
    EXPECT_EQ(pickerText("retentionPicker"), QStringLiteral("After 24 hours"));
    EXPECT_TRUE(item("retentionPicker")->isEnabled());

    // A default tab taken out of the panel: the fallback shows, the stored text stays.
    settings.setValue(QString(D::defaultTab), QStringLiteral("calendar"));
    // With calendar gone the choice falls to the first panel tab, Home, whose title is Now
    // Playing.
    jars.setInPanel(QStringLiteral("calendar"), false);
    fixture.settle();
    EXPECT_EQ(pickerText("openOnPicker"), QStringLiteral("Now Playing"));
    EXPECT_EQ(settings.stringValue(QString(D::defaultTab)), QStringLiteral("calendar"));

    // History off: retention and remembering are disabled, their values untouched.
    settings.setValue(QString(D::clipboardRetention), QStringLiteral("never"));
    // Retention was set to a value other than the default first. Had switching history off reset
    // it, the picker would go back to After 24 hours instead of showing Never.
    click("clipboardHistoryToggle");
    EXPECT_FALSE(settings.boolValue(QString(D::clipboardHistoryEnabled)));
    EXPECT_FALSE(item("retentionPicker")->isEnabled());
    EXPECT_FALSE(item("clipboardPersistToggle")->isEnabled());
    EXPECT_EQ(pickerText("retentionPicker"), QStringLiteral("Never"));
    EXPECT_EQ(settings.stringValue(QString(D::clipboardRetention)), QStringLiteral("never"));
    // Asks whether a value is stored, not what it is: the default is also false, so reading the
    // value could not tell an untouched key from one that was written.
    EXPECT_FALSE(settings.hasStoredValue(QString(D::clipboardPersistHistory)));

    click("timerSoundToggle");
    EXPECT_FALSE(settings.boolValue(QString(D::timerSound)));
    click("allDayToggle");
    EXPECT_FALSE(settings.boolValue(QString(D::calendarIncludeAllDay)));
}

TEST_F(JarsDisplaysViewsTest, TheDisplaysFormListsTheConnectedDisplays) {
    // The fake's screens are set before the view loads, so the first rows come from the model's
    // initial state; the third display below tests the update of a form already on show.
    screens.setScreens({screen(QStringLiteral("display-eDP-1"), QStringLiteral("eDP-1"), true),
                        screen(QStringLiteral("display-VIRTUAL1"), QStringLiteral("VIRTUAL1"), false)});
    ASSERT_TRUE(loadDisplays()) << fixture.errors().toStdString();
    QStringList kinds;
    for (QQuickItem* kind : all(item("connectedDisplaysSection"), QStringLiteral("displayKind"))) {
        kinds << kind->property("text").toString();
    }
    EXPECT_EQ(kinds, (QStringList{"Built-in, no notch · Pill", "External · Pill"}));
    EXPECT_TRUE(item("pillToggle")->property("checked").toBool());
    QQuickItem* picker = in(QStringLiteral("displayRow_1"), "displayModePicker");
    ASSERT_NE(picker, nullptr);
    // Automatic is the stored choice, while the kind text above names its outcome: Pill as long as
    // the pill toggle is on.
    EXPECT_EQ(picker->property("displayText"), QStringLiteral("Automatic"));
    EXPECT_EQ(picker->property("count"), 3);
    EXPECT_EQ(picker->width(), 140);

    // Off for the second display, through the picker.
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 2));
    // Index 2 is the last of the three options, Off. Invoking the signal by name reaches the
    // view's handler without opening the popup.
    fixture.settle();
    // The display left on Automatic has no entry in the stored text.
    EXPECT_EQ(settings.stringValue(QString(D::displayModes)), QStringLiteral("display-VIRTUAL1=off"));
    // The row is looked up again instead of going through the old picker pointer, which would
    // dangle if the change rebuilt the rows.
    EXPECT_EQ(in(QStringLiteral("displayRow_1"), "displayKind")->property("text"), QStringLiteral("External · Off"));

    // A third display connected while the form shows gets its row.
    screens.setScreens({screen(QStringLiteral("display-eDP-1"), QStringLiteral("eDP-1"), true),
                        screen(QStringLiteral("display-VIRTUAL1"), QStringLiteral("VIRTUAL1"), false),
                        screen(QStringLiteral("display-DP-3"), QStringLiteral("DELL P2419H"), false)});
    // The call replaces the whole list, so the first two displays are passed again with the same
    // ids, and the expected count is 3 and not 5.
    fixture.settle();
    EXPECT_EQ(all(item("connectedDisplaysSection"), QStringLiteral("displayName")).size(), 3);
    EXPECT_EQ(in(QStringLiteral("displayRow_2"), "displayName")->property("text"), QStringLiteral("DELL P2419H"));

    // The toggle stores an explicit choice.
    click("pillToggle");
    // Reads the stored value and not the effective one, so a default cannot stand in for the
    // write. The third display has no mode of its own and therefore follows the toggle to Off.
    EXPECT_EQ(settings.storedValue(QString(D::enableOnNonNotchDisplays)), QVariant(false));
    EXPECT_EQ(in(QStringLiteral("displayRow_2"), "displayKind")->property("text"), QStringLiteral("External · Off"));
}

// The Jars list and the Displays form against the pictures in references/.
TEST_F(JarsDisplaysViewsTest, MatchTheReferencePictures) {
    // This state differs from the defaults on purpose: the pictures then cover a jar that is off
    // and a display that is off, next to ones that are on.
    screens.setScreens({screen(QStringLiteral("display-eDP-1"), QStringLiteral("eDP-1"), true),
                        screen(QStringLiteral("display-VIRTUAL1"), QStringLiteral("VIRTUAL1"), false)});
    settings.setValue(QString(D::displayModes), QStringLiteral("display-VIRTUAL1=off"));
    jars.setEnabled(QStringLiteral("clipboard"), false);
    // The view is a QML type name that goes into the wrapper's source. The model is borrowed from
    // the fixture, and the height is that of the rendered image.
    struct Picture {
        const char* file;
        const char* view;
        QObject* model;
        int height;
    };
    const Picture pictures[] = {
        {"jars-list-dark.png", "JarsSettingsView", &jars, 350},
        {"displays-form-dark.png", "DisplaysSettingsView", &displays, 260},
    };
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.file);
        QQmlComponent component(&fixture.engine());
        // The wrapper is filled in per picture. For the jars it reads JarsSettingsView { model:
        // root.model; recorder: root.recorder }; for the displays the second placeholder becomes
        // empty, as that view is given no recorder. The Loader holds the view back until the model
        // is set, so its bindings do not start on a null model.
        component.setData(QStringLiteral(R"(
import QtQuick
import Orbly.App
Item {
    id: root
    property QtObject model
    property QtObject recorder
    // Made once the models are set.
    Loader {
        x: 16; y: 12; width: root.width - 32
        active: root.model !== null
        sourceComponent: %1 { model: root.model%2 }
    }
})")
                              .arg(QString::fromLatin1(picture.view),
                                   picture.model == &jars ? QStringLiteral("; recorder: root.recorder") : QString())
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/orbly-test/Tab.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        const QImage fresh = corvana::CorvanaSnapshot::renderToImage(
            component,
            {{QStringLiteral("model"), QVariant::fromValue(picture.model)},
             {QStringLiteral("recorder"), QVariant::fromValue<QObject*>(recorder.get())}},
            true, 540, picture.height, 0.6);
        // A wrong size stops the test here, before the pixels are compared.
        ASSERT_EQ(fresh.size(), QSize(540, picture.height));
        const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                           QString::fromLatin1(picture.file), "ORBLY_UPDATE_REFERENCES");
        // An empty text means a match. A mismatch does not end the loop, so one run reports on
        // both pictures.
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
}

}  // namespace
}  // namespace orbly::test
