/*
 * Checks the small card that appears when a screenshot or recording joins the shelf: how long it
 * stays, what its copy and trash actions do, where it hangs and what its view holds. A test parks
 * a real file in the store, passes the item to the controller and moves a manual timeline, so the
 * six-second, hover and fade delays are exact and need no waiting. Clipboard, trash, beep and
 * haptic calls are recorded by the fixture instead of reaching the desktop. Most tests run without
 * a panel and read only the controller's state.
 */
#include "app/compose/app_qml_types.h"
#include "app/shelf/shelf_key_catcher.h"
#include "app/shelf/screenshot_peek_controller.h"
#include "app/shelf/shelf_action_runner.h"
#include "app/shelf/shelf_interaction.h"
#include "app/shell/capture_shield.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/foundation/settings_store.h"
#include "platform/panel/panel_window_system.h"
#include "platform/screens/screen_service.h"
#include "tests/app/shelf/shelf_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// Geometry with y growing upward. The window reaches 200 points to the left, right and below the
// notch and shares its top edge: a notch at {590, 768, 100, 32} gives a window of {390, 568, 500,
// 232}, both ending at y 800.
NotchGeometry notchAt(Rect notch) {
    NotchGeometry geometry;
    geometry.notchRect = notch;
    geometry.windowFrame = {notch.minX() - 200, notch.minY() - 200, notch.width + 400, notch.height + 200};
    geometry.expandedRect = geometry.windowFrame;
    return geometry;
}

// A real PNG of 8 by 6 pixels, so it decodes and can be recognised by its size after a copy.
QByteArray pngBytes() {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The peek over a real store and runner, a fake screen and the fixture's timeline; with
// `views` it also has a panel and its card.
struct PeekFixture : ShelfFixture {
    PeekFixture() {
        // The store comes first, since the runner here and the peek later take raw pointers to it.
        store = make();
        ShelfActionRunner::Environment runnerEnvironment;
        runnerEnvironment.store = store.get();
        runnerEnvironment.outputFolder = outputFolder();
        runnerEnvironment.clock = clock;
        runnerEnvironment.schedule = timeline.scheduler();
        runner = std::make_unique<ShelfActionRunner>(std::move(runnerEnvironment));
        platform::ScreenInfo primary;
        primary.id = QStringLiteral("A");
        primary.frame = {0, 0, 1280, 800};
        // A 28-point top panel.
        primary.visibleFrame = {0, 0, 1280, 772};
        screens.setScreens({primary}, platform::ScreenCoordinates{0, 800});
    }
    // The peek goes first, while the store, runner, engine and panels it points to still exist.
    ~PeekFixture() { peek.reset(); }

    // Replaces any earlier peek, while the store, runner and recorded calls carry over from it.
    // Without `views` the panel system, shield, engine and interaction factory are left unset, and
    // only the state can be checked.
    ScreenshotPeekController& makePeek(bool views = false) {
        ScreenshotPeekController::Environment environment;
        environment.store = store.get();
        environment.schedule = timeline.scheduler();
        environment.haptic = [this](platform::HapticPattern pattern) {
            haptics.push_back(pattern);
        };
        environment.beep = [this] { ++beeps; };
        environment.writeClipboard = [this](const ScreenshotPeekController::ClipboardFormats& formats) {
            clipboard = formats;
        };
        // Nothing is deleted. The path is noted and the completion kept, so a test picks the
        // result, and the moment, by calling `pendingTrash`; before a trash request that function
        // is empty and must not be called.
        environment.moveToTrash = [this](const QString& path, std::function<void(bool)> done) {
            trashed.append(path);
            pendingTrash = std::move(done);
        };
        environment.screens = &screens;
        if (views) {
            registerAppQmlTypes();
            registerShelfQmlTypes();
            corvana::prepareEngine(engine);
            environment.panels = &panels;
            environment.shield = &shield;
            environment.engine = &engine;
            // The new interaction is a child of the owner passed in, which deletes it. It shares
            // the fixture's store and runner.
            environment.makeInteraction = [this](QObject* owner) {
                ShelfInteraction::Environment interaction;
                interaction.store = store.get();
                interaction.runner = runner.get();
                interaction.clock = clock;
                return new ShelfInteraction(std::move(interaction), owner);
            };
        }
        peek = std::make_unique<ScreenshotPeekController>(std::move(environment));
        // The model supplies the presentation and the notch geometry, the runner shows the toasts.
        peek->attach(&model, runner.get());
        return *peek;
    }

    // Writes a real file, adds it and returns a copy of the shelf's last item, which is the one
    // just added.
    ShelfItem park(const std::string& name, const QByteArray& bytes = "x") {
        const QString path = file(name, bytes.toStdString());
        store->add(QList<QUrl>{url(path)}, std::nullopt);
        return store->shelf().items().last();
    }
    bool visible() const { return peek->state().visible(); }

    std::unique_ptr<AppShelfStore> store;
    std::unique_ptr<ShelfActionRunner> runner;
    NotchViewModel model{NotchViewModel::Services{}};
    platform::FakeScreenService screens;
    MemorySettingsStore settings;
    platform::FakePanelWindowSystem panels;
    // Built from `settings` and `panels`, so it has to be declared after both.
    CaptureShield shield{settings, panels};
    QQmlEngine engine;
    std::vector<platform::HapticPattern> haptics;
    int beeps = 0;
    // Pairs of format and bytes in the order they were offered. Each copy replaces the whole list.
    ScreenshotPeekController::ClipboardFormats clipboard;
    QStringList trashed;
    std::function<void(bool)> pendingTrash;
    std::unique_ptr<ScreenshotPeekController> peek;
};

class ScreenshotPeekTest : public ::testing::Test, public PeekFixture {};

TEST_F(ScreenshotPeekTest, NothingShowsWhileThePanelIsOpen) {
    auto& peek = makePeek();
    // Set before the show: an open panel makes the request a no-op that leaves no item behind and
    // plays no haptic.
    model.setPresentation(NotchPresentation::expanded);
    peek.show(park("Screenshot 1.png"));
    EXPECT_FALSE(visible());
    EXPECT_FALSE(peek.state().hasItem());
    EXPECT_TRUE(haptics.empty());
}

// The first show at 0 would end at 6. The second at 3 restarts the count, so the card lasts until
// 9, and its item is cleared 0.2 s later, after the fade.
TEST_F(ScreenshotPeekTest, ASecondShowReplacesTheItemAndRestartsTheSixSeconds) {
    auto& peek = makePeek();
    peek.show(park("Screenshot 1.png"));
    EXPECT_EQ(haptics, std::vector{platform::HapticPattern::levelChange});
    timeline.advanceTo(3);
    const ShelfItem second = park("Screenshot 2.png");
    peek.show(second);
    EXPECT_EQ(peek.state().item(), second);
    timeline.advanceTo(8.99);
    EXPECT_TRUE(visible());
    timeline.advanceTo(9);
    EXPECT_FALSE(visible());
    // The card fades out, then the panel goes and the item with it.
    EXPECT_TRUE(peek.state().hasItem());
    timeline.advanceTo(9.2);
    EXPECT_FALSE(peek.state().hasItem());
}

TEST_F(ScreenshotPeekTest, ThePointerOnTheCardHoldsItUntilTwoAndAHalfSecondsAfterLeaving) {
    auto& peek = makePeek();
    peek.show(park("Screenshot 1.png"));
    timeline.advanceTo(5);
    // The pointer arrives at 5, one second before the card would leave, and stops the countdown.
    // Leaving at 20 starts a new 2.5 s rather than resuming that last second, so the card goes at
    // 22.5.
    peek.setHovering(true);
    timeline.advanceTo(20);
    EXPECT_TRUE(visible());
    peek.setHovering(false);
    timeline.advanceTo(22.49);
    EXPECT_TRUE(visible());
    timeline.advanceTo(22.5);
    EXPECT_FALSE(visible());
}

TEST_F(ScreenshotPeekTest, AShowDuringTheFadeKeepsTheCard) {
    auto& peek = makePeek();
    peek.show(park("Screenshot 1.png"));
    peek.hide();
    // Hiding at 0 would clear the item at 0.2. The new show at 0.1 must cancel that clearing, or
    // the check at 0.3 would find the second item gone.
    timeline.advance(0.1);
    const ShelfItem second = park("Screenshot 2.png");
    peek.show(second);
    timeline.advance(0.2);
    EXPECT_TRUE(visible());
    EXPECT_EQ(peek.state().item(), second);
}

TEST_F(ScreenshotPeekTest, CopyWritesThePictureBeforeTheFileExceptForARecording) {
    struct Case {
        const char* name;
        std::string file;
        QByteArray bytes;
        QStringList formats;
        const char* title;
    };
    // The recording carries valid PNG bytes and still offers no picture, so its kind is taken from
    // the file name, not the content. Undecodable bytes under a screenshot's name fall back to the
    // file alone.
    const Case cases[] = {
        {"a screenshot", "Screenshot 1.png", pngBytes(), {"image/png", "text/uri-list"}, "Screenshot added to Shelf"},
        {"a recording", "Screen Recording 1.mov", pngBytes(), {"text/uri-list"}, "Recording added to Shelf"},
        {"a picture that does not load", "Screenshot 2.png", "not a picture", {"text/uri-list"},
         "Screenshot added to Shelf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh peek for each case, over a shelf that keeps the files of the cases before it.
        auto& peek = makePeek();
        const ShelfItem item = park(c.file, c.bytes);
        peek.show(item);
        EXPECT_EQ(peek.state().title(), QString::fromLatin1(c.title));
        // The card's accessibility label is the same for both kinds.
        EXPECT_EQ(peek.state().accessibilityLabel(), u"Screenshot added to Shelf");
        peek.copyShown();
        QStringList formats;
        for (const auto& [format, bytes] : clipboard) {
            formats.append(format);
        }
        // The order counts: the picture has to precede the file's URI list, which is last in every
        // case.
        EXPECT_EQ(formats, c.formats);
        EXPECT_EQ(clipboard.last().second, QUrl::fromLocalFile(item.path).toEncoded() + "\r\n");
        // Two formats mean a picture was offered; it must decode to the 8 by 6 pixels that were
        // parked.
        if (c.formats.size() == 2) {
            QImage copied;
            EXPECT_TRUE(copied.loadFromData(clipboard.first().second, "PNG"));
            EXPECT_EQ(copied.size(), QSize(8, 6));
        }
        EXPECT_EQ(runner->toastMessage(), QStringLiteral("Copied ") + QString::fromStdString(c.file));
        // Copying also dismisses the card, without any time passing on the timeline.
        EXPECT_FALSE(visible());
    }
}

TEST_F(ScreenshotPeekTest, AFailedTrashBeepsAndKeepsTheItemAndTheCard) {
    auto& peek = makePeek();
    const ShelfItem item = park("Screenshot 1.png");
    peek.show(item);
    timeline.advanceTo(1);
    peek.trashShown();
    ASSERT_EQ(trashed, QStringList{item.path});
    // The failure arrives at 1 s. It must neither hide the card nor restart its countdown, so the
    // card still ends 6 s after it was shown.
    pendingTrash(false);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(store->shelf().items().size(), 1);
    EXPECT_TRUE(visible());
    // Its timer runs on.
    timeline.advanceTo(6);
    EXPECT_FALSE(visible());
}

TEST_F(ScreenshotPeekTest, ATrashedFileLeavesTheShelfAndTheCard) {
    auto& peek = makePeek();
    const ShelfItem item = park("Screenshot 1.png");
    peek.show(item);
    peek.trashShown();
    // The item leaves the store and the card hides once success is reported through the
    // completion.
    pendingTrash(true);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(store->shelf().items().isEmpty());
    EXPECT_FALSE(visible());
}

TEST_F(ScreenshotPeekTest, TheCardHangsTenPointsUnderTheNotchOrTheTopPanel) {
    auto& peek = makePeek();
    // No notch: centred on the primary screen under its 28-point top panel.
    EXPECT_EQ(peek.panelFrame(), (Rect{490, 800 - 28 - 10 - 92, 300, 92}));
    model.setGeometry(notchAt({590, 768, 100, 32}));
    // Centred on the notch now: 590 + 50 - 150 = 490. The bottom edge is 666, measured from the
    // notch's lower edge at 768.
    EXPECT_EQ(peek.panelFrame(), (Rect{490, 768 - 10 - 92, 300, 92}));
    // No screen at all: a 1440 × 900 frame.
    model.setGeometry(std::nullopt);
    screens.setScreens({});
    // (1440 - 300) / 2 = 570, and no top panel is subtracted from the 900 points.
    EXPECT_EQ(peek.panelFrame(), (Rect{570, 900 - 10 - 92, 300, 92}));
}

// The card offscreen: its panel, texts and buttons.
TEST_F(ScreenshotPeekTest, TheCardShowsThePebbleTitleAndButtonsInItsPanel) {
    auto& peek = makePeek(true);
    // Set before the show, so the panel is placed under the notch from the start.
    model.setGeometry(notchAt({590, 768, 100, 32}));
    peek.show(park("Screen Recording 1.mp4"));
    NotchPanel* panel = peek.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(peek.view(), nullptr);
    EXPECT_TRUE(panel->isVisible());
    // Desktop coordinates: the 800-point screen's top is y 0.
    EXPECT_EQ(panel->geometry(), QRect(490, 32 + 10, 300, 92));
    EXPECT_EQ(panel->level(), 101);
    // Registered with the capture shield like every notch panel.
    EXPECT_TRUE(shield.windows().contains(panel));

    auto find = [&](const char* name) { return peek.view()->findChild<QQuickItem*>(QString::fromLatin1(name)); };
    QQuickItem* title = find("peekTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), u"Recording added to Shelf");
    EXPECT_EQ(title->property("textFormat").toInt(), int(Qt::PlainText));
    QQuickItem* pebble = find("peekPebble");
    ASSERT_NE(pebble, nullptr);
    EXPECT_EQ(pebble->property("name").toString(), u"Screen Recording 1.mp4");
    EXPECT_EQ(pebble->property("thumb").toDouble(), 56);
    EXPECT_EQ(pebble->property("helpText").toString(), u"Drag to use Screen Recording 1.mp4");
    // Its pointer item drags through an interaction of the card's own over the one store.
    QQuickItem* mouse = pebble->findChild<QQuickItem*>(QStringLiteral("pebbleMouseArea"));
    ASSERT_NE(mouse, nullptr);
    auto* interaction = mouse->property("interaction").value<ShelfInteraction*>();
    ASSERT_NE(interaction, nullptr);
    EXPECT_EQ(&interaction->store(), store.get());
    // The pebble here can be dragged out, but it neither removes the item nor takes drops.
    EXPECT_FALSE(mouse->property("allowsRemove").toBool());
    EXPECT_FALSE(mouse->property("acceptsDrops").toBool());
    ASSERT_NE(find("peekCopy"), nullptr);
    ASSERT_NE(find("peekDelete"), nullptr);
    EXPECT_EQ(find("peekDelete")->property("help").toString(), u"Move to Trash");
    QCoreApplication::processEvents();
    QQuickItem* card = find("peekCard");
    ASSERT_NE(card, nullptr);
    // 8 points less than the 300 by 92 panel in each direction. The surface below has the same
    // size, so the cut outline matches the card.
    EXPECT_EQ(QSizeF(card->width(), card->height()), QSizeF(292, 84));
    EXPECT_TRUE(peek.view()->property("shown").toBool());
    // The panel is cut to this outline where no compositing manager blends its corners.
    auto* surface = peek.view()->property("surface").value<QQuickItem*>();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->property("radius").toDouble(), 20);
    EXPECT_EQ(QSizeF(surface->width(), surface->height()), QSizeF(292, 84));

    // Leaving the card hides it 2.5 s later; the panel goes after the fade.
    peek.setHovering(true);
    peek.setHovering(false);
    timeline.advance(2.5);
    EXPECT_FALSE(visible());
    EXPECT_FALSE(peek.view()->property("shown").toBool());
    timeline.advance(0.2);
    // The state and the view's `shown` turn off first. The panel itself stays up for the 0.2 s of
    // the fade, since hiding it at once would cut the animation short.
    EXPECT_FALSE(panel->isVisible());
}

}  // namespace
}  // namespace orbly::test
