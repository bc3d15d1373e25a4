/*
 * Checks the Shelf section of the Jars settings tab in two ways. The first test loads the full
 * Jars view, compares the section's position with its neighbours, then follows a click and a model
 * call into the settings store. The second renders the section by itself and compares the image
 * with a reference picture. The Jars model and the Shelf model are built over the one in-memory
 * store owned by the base fixture, so a change made through the view can be read back from that
 * store directly.
 */
#include "app/settings/jars_settings_model.h"
#include "app/shelf/shelf_settings_model.h"
#include "corvana/ui/corvana_snapshot.h"
#include "kit/shelf/drop_target.h"
#include "tests/app/settings/settings_fixture.h"
#include "tests/support/reference_image.h"

#include <QQmlComponent>

namespace orbly::test {
namespace {

// The Jars tab places the Shelf section where it was marked, over the same store.
class JarsShelfSectionTest : public GeneralSettingsFixture {
protected:
    void SetUp() override {
        GeneralSettingsFixture::SetUp();
        // Creates the recorder that the first test passes to the view as a property. The base
        // SetUp has to run first, because it registers the defaults in the store these models are
        // built on.
        makeModels(login);
        corvana::prepareEngine(fixture.engine());
        ShelfSettingsModel::Environment environment;
        environment.settings = &settings;
        shelf = std::make_unique<ShelfSettingsModel>(std::move(environment));
    }
    platform::FakeLoginItem login;
    JarsSettingsModel jars{settings};
    std::unique_ptr<ShelfSettingsModel> shelf;
};

TEST_F(JarsShelfSectionTest, SectionSitsBetweenClipboardAndExtrasAndWritesTheStore) {
    ASSERT_TRUE(fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/settings/qml/JarsSettingsView.qml")),
                             {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&jars)},
                              {QStringLiteral("recorder"), QVariant::fromValue<QObject*>(recorder.get())},
                              {QStringLiteral("shelf"), QVariant::fromValue<QObject*>(shelf.get())},
                              {QStringLiteral("width"), 540}}))
        << fixture.errors().toStdString();
    // Clicks are sent to a position in the window, so the toggle has to lie within it. The height
    // gives the long tab room.
    fixture.window()->resize(540, 2200);
    fixture.settle(20);
    QQuickItem* section = item("shelfSettingsSection");
    ASSERT_NE(section, nullptr);
    // An empty point is the item's own top left corner, so these two lines compare top edges in
    // scene coordinates, whatever the nesting of the sections.
    EXPECT_GT(section->mapToScene({}).y(), item("clipboardSection")->mapToScene({}).y());
    EXPECT_LT(section->mapToScene({}).y(), item("extrasSection")->mapToScene({}).y());

    click("stageScreenshotsToggle");
    EXPECT_EQ(settings.storedValue(QString::fromLatin1(ShelfDefaults::stageScreenshotsKey)), QVariant(true));
    QQuickItem* zip = fixture.findItem(QStringLiteral("targetRow_zip"));
    ASSERT_NE(zip, nullptr);
    shelf->setEnabled(QStringLiteral("zip"), false);
    fixture.settle(20);
    // The drop targets are stored together as one encoded string, so the whole list is decoded to
    // see one flag. The test relies on zip being the third target, index 2.
    const auto stored = DropTargetList::decode(*settings.stringValue(QString::fromLatin1(ShelfDefaults::dropTargetsKey)));
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->targets()[2].enabled);
}

TEST_F(JarsShelfSectionTest, MatchesTheReferencePicture) {
    shelf->addFolder(QStringLiteral("/home/zoë/Documents/Invoices"));
    // The folder's target id is "folder:" followed by the same path that was added above; the two
    // strings have to match.
    shelf->setCopy(QStringLiteral("folder:/home/zoë/Documents/Invoices"), true);
    QQmlComponent component(&fixture.engine());
    component.setData(R"(
import QtQuick
import Orbly.App
Item {
    id: root
    property QtObject model
    Loader {
        x: 16; y: 12; width: root.width - 32
        active: root.model !== null
        sourceComponent: ShelfSettingsSection { model: root.model }
    }
})",
                      QUrl(QStringLiteral("qrc:/orbly-test/ShelfSection.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    const QImage fresh = corvana::CorvanaSnapshot::renderToImage(
        component, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(shelf.get())}}, true, 540, 330, 0.6);
    // The size is checked first, so a wrongly sized render stops here and is not reported as a
    // picture difference.
    ASSERT_EQ(fresh.size(), QSize(540, 330));
    const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                       QStringLiteral("jars-shelf-section-dark.png"),
                                                       "ORBLY_UPDATE_REFERENCES");
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

}  // namespace
}  // namespace orbly::test
