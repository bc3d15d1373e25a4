#include "platform/input/x11_drag_pasteboard.h"
#include "platform/input/x11_pointer_monitor.h"

#include "tests/platform/input/private_x_server.h"
#include "tests/platform/input/x11_wait.h"
#include "tests/platform/input/x_test_client.h"

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

using orbly::testing::PrivateXServer;
using orbly::testing::waitForCount;
using orbly::testing::waitUntil;
using orbly::testing::XTestClient;

const QStringList kFileTypes{"text/uri-list", "text/x-moz-url", "text/plain", "UTF8_STRING"};

class X11DragPasteboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = PrivateXServer::shared();
        if (!server_) {
            GTEST_SKIP() << "Xvfb cannot start here";
        }
        source_ = std::make_unique<XTestClient>(server_->display());
        pasteboard_ = std::make_unique<X11DragPasteboard>(server_->display());
        const auto started = pasteboard_->start();
        ASSERT_TRUE(started.has_value()) << started.error().description().toStdString();
        changed_ = std::make_unique<QSignalSpy>(pasteboard_.get(), &DragPasteboard::changed);
        typesChanged_ = std::make_unique<QSignalSpy>(pasteboard_.get(), &DragPasteboard::typesChanged);
    }

    const PrivateXServer* server_ = nullptr;
    std::unique_ptr<XTestClient> source_;
    std::unique_ptr<X11DragPasteboard> pasteboard_;
    std::unique_ptr<QSignalSpy> changed_;
    std::unique_ptr<QSignalSpy> typesChanged_;
};

TEST_F(X11DragPasteboardTest, EachDragCountsOnceWithTheSourcesTypeList) {
    EXPECT_EQ(pasteboard_->changeCount(), 0);
    const xcb_window_t window = source_->createWindow();
    source_->setTypeList(window, kFileTypes);
    source_->takeSelection(window, "XdndSelection");
    ASSERT_TRUE(waitForCount(*changed_, 1));
    EXPECT_EQ(pasteboard_->changeCount(), 1);
    EXPECT_EQ(typesChanged_->count(), 1);
    EXPECT_EQ(pasteboard_->types(), kFileTypes);

    // The same source starting its next drag is a new drag.
    source_->setTypeList(window, {"text/plain", "UTF8_STRING", "STRING", "TEXT"});
    source_->takeSelection(window, "XdndSelection");
    ASSERT_TRUE(waitForCount(*changed_, 2));
    EXPECT_EQ(pasteboard_->changeCount(), 2);
    EXPECT_EQ(pasteboard_->types(), (QStringList{"text/plain", "UTF8_STRING", "STRING", "TEXT"}));

    // Another selection changing hands is no drag.
    source_->takeSelection(window, "CLIPBOARD");
    source_->takeSelection(window, "XdndSelection");
    ASSERT_TRUE(waitForCount(*changed_, 3));
    EXPECT_EQ(pasteboard_->changeCount(), 3);
}

TEST_F(X11DragPasteboardTest, WithoutATypeListTheSourceIsAskedForItsTargets) {
    const xcb_window_t window = source_->createWindow();
    source_->answerTargets(QStringList{"TARGETS", "text/uri-list"});
    source_->takeSelection(window, "XdndSelection");
    ASSERT_TRUE(waitForCount(*changed_, 1));
    EXPECT_EQ(pasteboard_->changeCount(), 1);
    ASSERT_TRUE(waitForCount(*typesChanged_, 1));
    EXPECT_EQ(pasteboard_->types(), (QStringList{"TARGETS", "text/uri-list"}));
}

TEST_F(X11DragPasteboardTest, TypesStayUnknownUntilTheSourceAnswers) {
    const xcb_window_t window = source_->createWindow();
    source_->takeSelection(window, "XdndSelection");
    ASSERT_TRUE(waitForCount(*changed_, 1));
    // Nobody answers yet: unknown, not empty.
    EXPECT_EQ(pasteboard_->types(), std::nullopt);
    // A source that sets its list just after taking the selection is read when asked.
    source_->setTypeList(window, kFileTypes);
    EXPECT_EQ(pasteboard_->types(), kFileTypes);
    EXPECT_EQ(typesChanged_->count(), 1);
}

// A source with three types or fewer names them only in the XdndEnter it sends the window
// under the pointer (here a window of another client, standing for the notch), and may
// answer no TARGETS request.
TEST_F(X11DragPasteboardTest, TheSourcesEnterNamesItsTypes) {
    XTestClient app(server_->display());
    const xcb_window_t notch = app.createWindow();
    struct Case {
        QStringList types;
        bool listed;
    };
    const Case cases[] = {
        {{"text/uri-list", "text/x-moz-url", "text/plain"}, false},
        {{"text/uri-list"}, false},
        // The flag sends the target to the source's list.
        {kFileTypes, true},
    };
    int drags = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types.join(',').toStdString());
        const xcb_window_t window = source_->createWindow();
        source_->takeSelection(window, "XdndSelection");
        ASSERT_TRUE(waitForCount(*changed_, ++drags));
        const qsizetype told = typesChanged_->count();
        if (c.listed) {
            source_->setTypeList(window, c.types);
        }
        source_->sendDndEnter(notch, window, c.types, c.listed);
        const auto enter = app.nextClientMessage();
        ASSERT_TRUE(enter.has_value());
        pasteboard_->handleClientMessage(*enter);
        EXPECT_EQ(typesChanged_->count(), told + 1);
        EXPECT_EQ(pasteboard_->types(), c.types);
    }
}

TEST_F(X11DragPasteboardTest, AnEnterTellsOnlyAboutItsOwnDrag) {
    XTestClient app(server_->display());
    const xcb_window_t notch = app.createWindow();
    const xcb_window_t window = source_->createWindow();
    const QStringList types{"text/uri-list", "text/plain"};
    const auto deliver = [&] {
        const auto message = app.nextClientMessage();
        ASSERT_TRUE(message.has_value());
        pasteboard_->handleClientMessage(*message);
    };

    // The enter is read before the news of the drag (the two come on different
    // connections): the drag's types are known as soon as it counts.
    source_->sendDndEnter(notch, window, types);
    deliver();
    source_->takeSelection(window, "XdndSelection");
    ASSERT_TRUE(waitForCount(*changed_, 1));
    EXPECT_EQ(pasteboard_->types(), types);

    // After the drag left, the source's next drag is unknown until it tells.
    source_->sendDndMessage(notch, "XdndLeave", window);
    deliver();
    source_->takeSelection(window, "XdndSelection");
    ASSERT_TRUE(waitForCount(*changed_, 2));
    EXPECT_EQ(pasteboard_->types(), std::nullopt);

    // Another window's enter says nothing about this drag.
    const xcb_window_t other = source_->createWindow();
    source_->sendDndEnter(notch, other, types);
    deliver();
    EXPECT_EQ(pasteboard_->types(), std::nullopt);
    // The owner's own does; after a drop its next drag is unknown again.
    source_->sendDndEnter(notch, window, {"UTF8_STRING"});
    deliver();
    EXPECT_EQ(pasteboard_->types(), QStringList{"UTF8_STRING"});
    source_->sendDndMessage(notch, "XdndDrop", window);
    deliver();
    source_->takeSelection(window, "XdndSelection");
    ASSERT_TRUE(waitForCount(*changed_, 3));
    EXPECT_EQ(pasteboard_->types(), std::nullopt);
}

TEST_F(X11DragPasteboardTest, ASourceThatRefusesGivesNoTypes) {
    const xcb_window_t window = source_->createWindow();
    source_->answerTargets(std::nullopt);
    source_->takeSelection(window, "XdndSelection");
    ASSERT_TRUE(waitForCount(*typesChanged_, 1));
    EXPECT_EQ(pasteboard_->types(), QStringList());
    EXPECT_EQ(pasteboard_->changeCount(), 1);
}

TEST_F(X11DragPasteboardTest, ADragBeforeTheStartIsNotCounted) {
    const xcb_window_t window = source_->createWindow();
    source_->setTypeList(window, kFileTypes);
    source_->takeSelection(window, "XdndSelection");
    X11DragPasteboard later(server_->display());
    ASSERT_TRUE(later.start().has_value());
    QSignalSpy changed(&later, &DragPasteboard::changed);
    ASSERT_TRUE(waitForCount(*changed_, 1));
    EXPECT_EQ(later.changeCount(), 0);
    EXPECT_EQ(later.types(), QStringList());

    later.stop();
    EXPECT_FALSE(later.isRunning());
    X11DragPasteboard elsewhere(":4711");
    const auto started = elsewhere.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().kind, InputError::Kind::noDisplay);
}

// The drag's news and the pointer's presses come on different connections: the times both
// carry are the server's one clock, so a drag begun after a press reads as later whichever
// news is handled first.
TEST_F(X11DragPasteboardTest, ADragsTimeAndAPresssTimeAreOneClock) {
    X11PointerMonitor pointer(server_->display());
    ASSERT_TRUE(pointer.start().has_value());
    const xcb_window_t window = source_->createWindow();
    source_->setTypeList(window, kFileTypes);

    source_->takeSelection(window, "XdndSelection");
    ASSERT_TRUE(waitForCount(*changed_, 1));
    const std::uint32_t before = pasteboard_->changeTime();
    ASSERT_TRUE(server_->xdotool({"mousemove", "40", "40", "mousedown", "1"}));
    ASSERT_TRUE(waitUntil([&] { return pointer.leftPressTime() != 0; }));
    const std::uint32_t pressed = pointer.leftPressTime();
    source_->takeSelection(window, "XdndSelection");
    ASSERT_TRUE(waitForCount(*changed_, 2));
    const std::uint32_t after = pasteboard_->changeTime();
    ASSERT_TRUE(server_->xdotool({"mouseup", "1"}));

    EXPECT_NE(before, 0u);
    EXPECT_LE(static_cast<std::int32_t>(before - pressed), 0);
    EXPECT_GE(static_cast<std::int32_t>(after - pressed), 0);
}

}  // namespace
}  // namespace orbly::platform
