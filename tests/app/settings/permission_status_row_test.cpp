/*
 * Tests the QML row that shows one permission, driven by a real PermissionCenter over fake probes.
 * The first two tests load the row in a window, read its items by object name and check how its
 * text, colour and button follow the centre, including after a mouse click and after a refresh.
 * The last renders two rows to images and compares them with reference pictures. The fakes do
 * their work at once, so a click or refresh has changed the centre's statuses by the time the call
 * returns.
 */
#include "app/settings/permission_center.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/foundation/settings_store.h"
#include "tests/app/settings/fake_permission_probes_fixture.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"

#include <QColor>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using platform::AccessibilityBus;

const QUrl kRow(QStringLiteral("qrc:/Orbly/App/settings/qml/PermissionStatusRow.qml"));

class PermissionStatusRowTest : public ::testing::Test {
protected:
    // Loads the row for one permission and returns false if that fails; the fixture then holds the
    // errors. The engine is prepared and given its theme store before the load, so the row's
    // bindings find both when they are first evaluated. Without a reason the row gets an empty
    // string and hides that line.
    bool load(test::QmlFixture& fixture, PermissionCenter& center, const QString& permission,
              const QString& reason = {}) {
        corvana::prepareEngine(fixture.engine());
        corvana::CorvanaThemeStore::attach(fixture.engine(), store);
        return fixture.load(kRow, {{QStringLiteral("center"), QVariant::fromValue<QObject*>(&center)},
                                   {QStringLiteral("permission"), permission},
                                   {QStringLiteral("reason"), reason},
                                   {QStringLiteral("width"), 420}});
    }
    // The result of find() is used directly, so the name has to belong to an object in the loaded
    // row.
    static QString text(test::QmlFixture& fixture, const char* name) {
        return fixture.find(QString::fromLatin1(name))->property("text").toString();
    }
    static QColor color(test::QmlFixture& fixture, const char* name) {
        return fixture.find(QString::fromLatin1(name))->property("color").value<QColor>();
    }

    MemorySettingsStore settings;
    // Built from settings, so it has to be declared after it: members are constructed in order of
    // declaration and destroyed in reverse.
    corvana::CorvanaThemeStore store{settings};
    test::FakeProbes fakes;
};

TEST_F(PermissionStatusRowTest, AllowSwitchesAccessibilityOnAndTheRowFollows) {
    // The centre reads the probes while it is being constructed, so the bus state has to be set
    // first.
    fakes.accessibility->state = AccessibilityBus::disabled;
    PermissionCenter center(fakes.probes, nullptr, fakes.work());
    // Declared after the centre, so the loaded row, which holds a pointer to the centre, is
    // destroyed before it.
    test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, center, QStringLiteral("accessibility"),
                     QStringLiteral("Reads the focused field to insert dictated text.")))
        << fixture.errors().toStdString();

    EXPECT_EQ(text(fixture, "permissionTitle"), QStringLiteral("Accessibility"));
    EXPECT_TRUE(fixture.find(QStringLiteral("permissionSymbol"))->property("known").toBool());
    EXPECT_TRUE(fixture.findItem(QStringLiteral("permissionReason"))->isVisible());
    EXPECT_EQ(text(fixture, "permissionStatus"), QStringLiteral("Not asked yet"));
    // The title's colour is the measure for the rest of the test. A status that needs attention
    // shares it; once granted, the status takes the quieter colour of the reason text.
    const QColor primary = color(fixture, "permissionTitle");
    EXPECT_EQ(color(fixture, "permissionStatus"), primary);
    QQuickItem* button = fixture.findItem(QStringLiteral("permissionButton"));
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Allow…"));

    // mouseClick takes window coordinates, while the button's size is in its own, so its middle
    // point is mapped to the scene first.
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre.toPoint());
    fixture.settle(20);
    EXPECT_EQ(fakes.accessibility->enableCalls, 1);
    EXPECT_EQ(text(fixture, "permissionStatus"), QStringLiteral("Granted"));
    EXPECT_NE(color(fixture, "permissionStatus"), primary);
    EXPECT_EQ(color(fixture, "permissionStatus"), color(fixture, "permissionReason"));
    // The button is hidden, not removed, so the pointer found before the click can still be used.
    EXPECT_FALSE(button->isVisible());
}

TEST_F(PermissionStatusRowTest, RowsWithoutAnythingToAskShowNoButton) {
    fakes.microphone->input = platform::SoundInput::noServer;
    PermissionCenter center(fakes.probes, nullptr, fakes.work());
    // These give three different statuses, restricted, unknown and granted. None is notDetermined,
    // the one that would bring up the button.
    for (const char* permission : {"microphone", "systemAudioRecording", "inputMonitoring"}) {
        // A new fixture for each pass gives each permission its own engine and window, while the
        // centre and its statuses are shared.
        test::QmlFixture fixture;
        ASSERT_TRUE(load(fixture, center, QString::fromLatin1(permission))) << fixture.errors().toStdString();
        EXPECT_FALSE(fixture.findItem(QStringLiteral("permissionButton"))->isVisible()) << permission;
        EXPECT_FALSE(fixture.findItem(QStringLiteral("permissionReason"))->isVisible()) << permission;
        // Compared with the centre's own row map instead of a literal, which checks that the view
        // passes the text on unchanged.
        EXPECT_EQ(text(fixture, "permissionStatus"), center.row(QString::fromLatin1(permission)).value("statusText"))
            << permission;
    }
    // The row follows a refresh that changes its status.
    test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, center, QStringLiteral("microphone")));
    EXPECT_EQ(text(fixture, "permissionStatus"), QStringLiteral("Restricted"));
    fakes.microphone->input = platform::SoundInput::available;
    // The row is already loaded, so the new text has to arrive through the centre's change signal.
    // The fake read and the binding update both happen within this call, so no settling is needed.
    center.refresh();
    EXPECT_EQ(text(fixture, "permissionStatus"), QStringLiteral("Granted"));
}

// Two rows, one waiting for the user with its reason and button and one granted, in both
// schemes, against the pictures in references/.
TEST_F(PermissionStatusRowTest, MatchesTheReferencePictures) {
    // Puts the accessibility row in the state with a button. The microphone keeps the fake's
    // available input and reads as granted, so one picture covers both looks.
    fakes.accessibility->state = AccessibilityBus::disabled;
    PermissionCenter center(fakes.probes, nullptr, fakes.work());
    QQmlEngine engine;
    corvana::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Orbly.App
Item {
    id: root
    property QtObject center
    width: 420; height: 96
    Column {
        x: 16; y: 12; width: parent.width - 32
        spacing: 12
        PermissionStatusRow {
            width: parent.width
            center: root.center
            permission: "accessibility"
            reason: "Reads the focused field to insert dictated text."
        }
        PermissionStatusRow { width: parent.width; center: root.center; permission: "microphone" }
    }
})",
                      QUrl(QStringLiteral("qrc:/orbly-test/PermissionRows.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // Both schemes are rendered from the same component and centre, so the dark argument is the
    // only input that differs between the two pictures.
    for (const bool dark : {false, true}) {
        const QString name = dark ? QStringLiteral("permission-rows-dark.png") : QStringLiteral("permission-rows-light.png");
        const QImage fresh = corvana::CorvanaSnapshot::renderToImage(
            component, {{QStringLiteral("center"), QVariant::fromValue<QObject*>(&center)}}, dark, 420, 96, 0.6);
        ASSERT_EQ(fresh.size(), QSize(420, 96));
        const QString failure =
            test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR), name, "ORBLY_UPDATE_REFERENCES");
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
}

}  // namespace
}  // namespace orbly
