/*
 * Renders the mirror pane offscreen and checks what it shows for each state of the mirror service,
 * which buttons it offers and what they set off. Tests push the service into a state through the
 * fake camera, call settle() so that the QML catches up, then look items up by object name. Most
 * load the pane alone; the last loads the whole expanded panel and clicks its way through the
 * header button, the close button and a tab. The contrast setting is shared by the process, so it
 * is reset around each test.
 */
#include "app/home/mirror_setup.h"
#include "app/compose/app_qml_types.h"
#include "app/home/mirror_view_model.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/notch/notch_geometry.h"
#include "tests/app/home/mirror_fixture.h"
#include "tests/app/home/panel_home_fixture.h"
#include "tests/support/qml_test_helper.h"

#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using State = AppMirrorService::State;
using Result = platform::CameraSession::StartResult;

// The pane alone, at a fixed size. panelModels is handed in from the test and passed on, as the
// pane finds its view model there.
const QByteArray mirrorWrapper = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 600
    height: 136
    color: "black"
    property QtObject panelModels
    MirrorView { objectName: "mirror"; anchors.fill: parent; panelModels: parent.panelModels }
})";

// The whole panel around a notch: 230 left, 180 for the notch and 230 right add up to the width of
// 640.
const QByteArray panelWrapper = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 640
    height: 190
    color: "black"
    property QtObject viewModel
    property QtObject actions
    property QtObject overlay
    property QtObject panelModels
    ExpandedPanelView {
        anchors.fill: parent
        viewModel: parent.viewModel
        actions: parent.actions
        overlay: parent.overlay
        panelModels: parent.panelModels
        notchWidth: 180
        notchHeight: 32
        leftSpace: 230
        rightSpace: 230
    }
})";

// The mirror pane offscreen over the mirror service, its camera a fake whose starts the
// test completes, made as the app makes it (its "Close Mirror" turns the switch off).
class MirrorView : public ::testing::Test {
protected:
    // The QML types have to be registered before a test loads its wrapper. The mirror's view model
    // goes into the map under "mirror", the key the pane reads.
    void SetUp() override {
        registerAppQmlTypes();
        corvana::prepareEngine(fixture.engine());
        NotchLook::shared().setIncreaseContrast(false);
        model.setGeometry(panelhome::geometry(NotchStyle::notch));
        model.setTabs(TabPreferences::ordered({NotchTab::home, NotchTab::shelf}, NotchTab::home));
        models.insert(QStringLiteral("mirror"), QVariant::fromValue<QObject*>(mirrorModel.get()));
    }
    // The contrast test ends with the setting on, and it would otherwise carry over into later
    // tests of this process.
    void TearDown() override { NotchLook::shared().setIncreaseContrast(false); }

    // False means the QML did not load; the reason is then in fixture.errors().
    bool loadMirror() {
        return fixture.loadData(mirrorWrapper, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}});
    }
    // Lets the views catch up, items a Loader let go of deleted.
    void settle() {
        fixture.settle();
        // deleteLater() takes effect through this event, which is sent here by type. Without it, a
        // lookup could still find a preview its Loader has already dropped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QQuickItem* item(const char* name) { return fixture.findItem(QString::fromLatin1(name)); }
    // False for a missing item as well as a hidden one. Tests that need the item to be gone
    // compare item() with nullptr instead.
    bool shown(const char* name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // Scene coordinates, since the mouse events are sent to the window and not to the item.
    QPoint centre(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // The preview's horizontal scale: −1 when it is mirrored.
    double previewXScale() {
        // Zero means that no preview or no scale was found, which can't be mistaken for −1 or 1.
        QQuickItem* preview = item("cameraPreview");
        if (!preview) {
            return 0;
        }
        QObject* scale = preview->findChild<QObject*>(QStringLiteral("previewMirroring"));
        if (!scale) {
            // The transform is listed on the item rather than parented to it.
            QQmlListReference transforms(preview, "transform");
            // Takes the first transform in the list, so the mirroring has to come first if the
            // preview gains others.
            scale = transforms.count() > 0 ? transforms.at(0) : nullptr;
        }
        return scale ? scale->property("xScale").toDouble() : 0;
    }

    // Declared first because the models below are built on its service; members are destroyed in
    // reverse, so the views go before the models and the service last.
    testing::MirrorFixture mirror;
    NotchViewModel model{NotchViewModel::Services{.mirror = &mirror.service}};
    std::unique_ptr<QObject> mirrorModel = [this] {
        NotchServices services;
        // Borrowed: the slot is emptied again before it would delete the service.
        services.mirror.reset(&mirror.service);
        auto made = makeMirrorViewModel(services, model);
        // Has to come before the lambda returns: services is destroyed there, and the service is a
        // member of the fixture, not a heap object to delete.
        static_cast<void>(services.mirror.release());
        return made;
    }();
    QQmlPropertyMap models;
    NotchActions actions{[] {}};
    test::QmlFixture fixture;
};

TEST_F(MirrorView, PictureWhileStartingAndRunningMirroredAndAttachedOnce) {
    ASSERT_NE(mirrorModel, nullptr);
    ASSERT_TRUE(loadMirror()) << fixture.errors().toStdString();
    settle();
    // Idle: the empty pane.
    EXPECT_TRUE(shown("mirrorPane"));
    // Absent, not just hidden: while idle there is no video output that could be attached to the
    // camera.
    EXPECT_EQ(item("cameraPreview"), nullptr);
    EXPECT_FALSE(shown("mirrorMessage"));

    mirror.service.start();
    settle();
    QQuickItem* preview = item("cameraPreview");
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(shown("mirrorSpinner"));
    EXPECT_FALSE(shown("mirrorMessage"));
    EXPECT_EQ(previewXScale(), -1);
    EXPECT_EQ(preview->property("fillMode").toInt(), 2);  // VideoOutput.PreserveAspectCrop
    // The output is attached while the camera is still starting, before it reports running.
    EXPECT_EQ(mirror.camera.attachedOutput(), preview);

    mirror.complete(Result::running());
    settle();
    // The same item as before. A preview made anew on the change to running would have to be
    // attached again.
    EXPECT_EQ(item("cameraPreview"), preview);
    EXPECT_FALSE(shown("mirrorSpinner"));
    EXPECT_EQ(previewXScale(), -1);
    // The same output is not attached again.
    EXPECT_EQ(mirror.camera.count("attach"), 1);

    // The picture goes with the state and takes its output off the session.
    mirror.camera.devicesChanged();
    mirror.complete(Result::noCamera());
    settle();
    EXPECT_EQ(item("cameraPreview"), nullptr);
    // One detach in the whole test: the pass through starting keeps the output, and noCamera lets
    // it go.
    EXPECT_EQ(mirror.camera.count("detach"), 1);
    EXPECT_EQ(mirror.camera.attachedOutput(), nullptr);
}

TEST_F(MirrorView, MessagesAndTheirButtons) {
    ASSERT_TRUE(loadMirror()) << fixture.errors().toStdString();
    // Carries markup characters and an umlaut, so a pane that read it as rich text would show
    // something else.
    const QString systemText = QStringLiteral("Gerät <b>belegt</b> & nicht bereit");
    // reach() leads from a closed mirror with access to the state under test. An empty button text
    // means that no button may show.
    const struct {
        const char* name;
        std::function<void()> reach;
        QString message;
        QString button;
    } cases[] = {
        {"failed: the text as delivered, with Try Again",
         [&] {
             mirror.service.start();
             mirror.complete(Result::failed(systemText));
         },
         systemText, QStringLiteral("Try Again")},
        {"failed without a text: still Try Again",
         [&] {
             mirror.service.start();
             mirror.complete(Result::failed(QString()));
         },
         QString(), QStringLiteral("Try Again")},
        {"no camera: no button",
         [&] {
             mirror.service.start();
             mirror.complete(Result::noCamera());
         },
         QStringLiteral("No camera found."), QString()},
        // Nothing to open on this system: no button.
        {"denied",
         [&] {
             mirror.access.setStatus(platform::CameraAuthorization::denied);
             mirror.service.start();
         },
         QStringLiteral("Camera access is off."), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one service, so each begins closed and with access; otherwise an earlier
        // case could decide the outcome.
        mirror.service.stop();
        mirror.access.setStatus(platform::CameraAuthorization::authorized);
        c.reach();
        settle();
        EXPECT_TRUE(shown("mirrorMessage"));
        EXPECT_EQ(item("cameraPreview"), nullptr);
        QQuickItem* text = item("mirrorMessageText");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->property("text").toString(), c.message);
        EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
        EXPECT_EQ(shown("mirrorMessageButton"), !c.button.isEmpty());
        if (!c.button.isEmpty()) {
            EXPECT_EQ(item("mirrorMessageButton")->property("text").toString(), c.button);
        }
    }

    // Try Again starts again: with access, the state is back to starting.
    mirror.service.stop();
    // The last case left access denied, and a start would then never reach the camera or show Try
    // Again.
    mirror.access.setStatus(platform::CameraAuthorization::authorized);
    mirror.service.start();
    mirror.complete(Result::failed(systemText));
    settle();
    // Compared relative to now, as the camera has four starts behind it: three from the cases
    // above, the denied one making none, and one just before.
    const int starts = mirror.camera.count("start");
    QTest::mouseClick(fixture.window(), Qt::LeftButton, Qt::NoModifier, centre(item("mirrorMessageButton")));
    settle();
    // The fake has not answered the new start, so the state stays at starting and the spinner
    // shows.
    EXPECT_EQ(mirror.service.state(), State::starting());
    EXPECT_EQ(mirror.camera.count("start"), starts + 1);
    EXPECT_TRUE(shown("mirrorSpinner"));
}

TEST_F(MirrorView, IncreaseContrastRaisesTheWhites) {
    ASSERT_TRUE(loadMirror()) << fixture.errors().toStdString();
    mirror.service.start();
    mirror.complete(Result::noCamera());
    const struct {
        bool highContrast;
        double message;
        double hint;
    } cases[] = {{false, 0.75, 0.56}, {true, 1.0, 0.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highContrast);
        // Switched while the pane is loaded, so the opacities have to follow without a reload.
        NotchLook::shared().setIncreaseContrast(c.highContrast);
        settle();
        EXPECT_NEAR(item("mirrorMessage")->opacity(), c.message, 1e-6);
        // The wider tolerance allows for a colour kept in 8-bit channels: 0.56 becomes 143/255,
        // about 0.561.
        EXPECT_NEAR(item("mirrorHint")->property("color").value<QColor>().alphaF(), c.hint, 0.01);
    }
    EXPECT_EQ(item("mirrorTitle")->property("text").toString(), QStringLiteral("Mirror"));
    EXPECT_EQ(item("mirrorHint")->property("text").toString(),
              QStringLiteral("The camera turns off when the notch closes."));
}

TEST_F(MirrorView, TheHeaderButtonOpensThePaneAndCloseOrATabShutsIt) {
    ASSERT_TRUE(fixture.loadData(panelWrapper, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                                                {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&actions)},
                                                {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&actions.overlay())},
                                                {QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}}))
        << fixture.errors().toStdString();
    fixture.settle(50);
    // An ASSERT in here leaves the lambda and not the test, so a missing button is reported and
    // the lines after the press still run.
    const auto press = [&](const char* name) {
        QQuickItem* found = item(name);
        ASSERT_NE(found, nullptr) << name;
        QTest::mouseClick(fixture.window(), Qt::LeftButton, Qt::NoModifier, centre(found));
        fixture.settle(250);
    };
    press("headerButton_mirror");
    // The click goes from the button to the model's switch and from there to the service, so both
    // ends are checked.
    EXPECT_TRUE(model.mirrorOn());
    EXPECT_EQ(mirror.service.state(), State::starting());
    EXPECT_EQ(fixture.find(QStringLiteral("headerButton_mirror"))->property("text").toString(),
              QStringLiteral("Hide Mirror"));
    mirror.complete(Result::noCamera());
    settle();
    ASSERT_NE(item("mirrorView"), nullptr);
    EXPECT_EQ(item("mirrorMessageText")->property("text").toString(), QStringLiteral("No camera found."));

    press("closeMirrorButton");
    EXPECT_FALSE(model.mirrorOn());
    // Closing stops the camera even though it had reported that there is none.
    EXPECT_EQ(mirror.camera.count("stop"), 1);
    EXPECT_EQ(item("mirrorView"), nullptr);

    press("headerButton_mirror");
    EXPECT_TRUE(model.mirrorOn());
    // Leaving the tab turns the switch off too. The second start is still unanswered here, and the
    // stop count rises to two all the same.
    press("tab_shelf");
    EXPECT_FALSE(model.mirrorOn());
    EXPECT_EQ(mirror.camera.count("stop"), 2);
    EXPECT_EQ(fixture.find(QStringLiteral("headerButton_mirror"))->property("text").toString(),
              QStringLiteral("Show Mirror"));
}

}  // namespace
}  // namespace orbly
