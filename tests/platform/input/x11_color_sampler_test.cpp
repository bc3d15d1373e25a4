/*
 * Checks how a pixel value becomes a colour and how X11ColorSampler answers a request on a private
 * X server. xdotool supplies the clicks and keys, while a second xcb connection owns the coloured
 * window and holds or tries competing grabs. Answers arrive through a callback into the fixture's
 * fields, so a test calls open(), provokes an outcome, and waits for `answered` before it reads
 * `answer` and `refused`. A cancel gives no colour and no refusal; a competing grab gives no
 * colour and sets `refused`.
 */
#include "platform/input/color_sampler.h"

#include "tests/platform/input/private_x_server.h"
#include "tests/platform/input/x11_wait.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace orbly::platform {
namespace {

using orbly::testing::PrivateXServer;
using orbly::testing::waitUntil;

// A channel is its masked bits divided by the largest value the mask can hold: 0x5a37e6 splits
// into 0x5a = 90, 0x37 = 55 and 0xe6 = 230, each over 255.
TEST(ColorFromPixel, ChannelsOfAnyMaskWidth) {
    const SampledColor truecolor = colorFromPixel(0x5a37e6, 0xff0000, 0x00ff00, 0x0000ff);
    EXPECT_DOUBLE_EQ(truecolor.red, 90 / 255.0);
    EXPECT_DOUBLE_EQ(truecolor.green, 55 / 255.0);
    EXPECT_DOUBLE_EQ(truecolor.blue, 230 / 255.0);
    // 5-6-5: full red, half green (of 63), no blue.
    const SampledColor packed = colorFromPixel((31u << 11) | (21u << 5), 0xf800, 0x07e0, 0x001f);
    EXPECT_DOUBLE_EQ(packed.red, 1);
    EXPECT_DOUBLE_EQ(packed.green, 21 / 63.0);
    EXPECT_DOUBLE_EQ(packed.blue, 0);
}

// Another client of the private server: a window of one colour, and a pointer grab.
class X11ColorSamplerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = PrivateXServer::shared();
        if (!server) {
            GTEST_SKIP() << "Xvfb cannot start here";
        }
        other = xcb_connect(server->display().constData(), nullptr);
        // xcb_connect returns an object even when it fails, so the error has to be asked for; a
        // null test would not show it.
        ASSERT_FALSE(xcb_connection_has_error(other));
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
        root = screen->root;
        window = xcb_generate_id(other);
        // xcb reads the values in ascending order of the mask bits: background pixel first, then
        // override-redirect, which keeps a window manager from placing the window elsewhere.
        const std::uint32_t values[] = {0x5a37e6, 1};
        xcb_create_window(other, XCB_COPY_FROM_PARENT, window, root, 100, 100, 200, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(other, window);
        roundTrip();
        // The window spans 100 to 300 on both axes, so (150, 150) is inside it and a click there
        // reads its background.
        ASSERT_TRUE(server->xdotool({"mousemove", "150", "150"}));
        sampler = std::make_unique<X11ColorSampler>(server->display());
    }
    // googletest runs this even when SetUp skipped or failed, so `other` can still be null here.
    void TearDown() override {
        sampler.reset();
        if (other) {
            xcb_disconnect(other);
        }
    }
    // xcb buffers requests. Waiting for a reply flushes them and proves the server has handled the
    // earlier ones on this connection, such as the map or an ungrab. The reply is malloc'ed and
    // belongs to the caller.
    void roundTrip() { std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr)); }

    // Opens the sampler; the answer lands in `answer` once it comes.
    void open() {
        // Cleared on each call because a test may open the sampler more than once; a leftover
        // `answered` would end the next wait at once.
        answered = false;
        answer.reset();
        refused = false;
        sampler->sample([this](const SampleResult& result) {
            answered = true;
            answer = result.color;
            refused = result.refused;
        });
    }

    const PrivateXServer* server = nullptr;
    xcb_connection_t* other = nullptr;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
    std::unique_ptr<X11ColorSampler> sampler;
    bool answered = false;
    std::optional<SampledColor> answer;
    bool refused = false;
};

TEST_F(X11ColorSamplerTest, ALeftClickReadsThePixelUnderThePointer) {
    open();
    ASSERT_TRUE(sampler->isSampling());
    EXPECT_FALSE(answered);  // never inside the call
    ASSERT_TRUE(server->xdotool({"click", "1"}));
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    ASSERT_TRUE(answer);
    EXPECT_DOUBLE_EQ(answer->red, 90 / 255.0);
    EXPECT_DOUBLE_EQ(answer->green, 55 / 255.0);
    EXPECT_DOUBLE_EQ(answer->blue, 230 / 255.0);
    EXPECT_FALSE(sampler->isSampling());

    // The grab is gone: another client can take the pointer.
    auto* grab = xcb_grab_pointer_reply(other,
                                        xcb_grab_pointer(other, 0, root, XCB_EVENT_MASK_BUTTON_PRESS,
                                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                                         XCB_NONE, XCB_CURRENT_TIME),
                                        nullptr);
    ASSERT_TRUE(grab);
    EXPECT_EQ(grab->status, XCB_GRAB_STATUS_SUCCESS);
    std::free(grab);
    // Released and flushed so that this client's grab does not outlast the check.
    xcb_ungrab_pointer(other, XCB_CURRENT_TIME);
    roundTrip();
}

TEST_F(X11ColorSamplerTest, EscapeAndARightClickCancel) {
    const std::vector<QStringList> cancels{{"key", "Escape"}, {"click", "3"}};
    for (const QStringList& cancel : cancels) {
        // The second pass also shows that a cancelled sampler can be opened again.
        open();
        ASSERT_TRUE(server->xdotool(cancel));
        ASSERT_TRUE(waitUntil([&] { return answered; })) << cancel.join(' ').toStdString();
        EXPECT_FALSE(answer) << cancel.join(' ').toStdString();
        EXPECT_FALSE(refused) << "a cancel is no refusal";
        EXPECT_FALSE(sampler->isSampling());
    }
}

// Another client holding the pointer, or the keyboard (as a global shortcut's grab does
// while its key is down), refuses the sampler at once, and says so.
TEST_F(X11ColorSamplerTest, AGrabAnotherClientHoldsRefusesAtOnce) {
    for (const bool keyboard : {false, true}) {
        SCOPED_TRACE(keyboard ? "keyboard" : "pointer");
        bool held = false;
        if (keyboard) {
            auto* grab = xcb_grab_keyboard_reply(
                other, xcb_grab_keyboard(other, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                nullptr);
            held = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
            std::free(grab);
        } else {
            auto* grab = xcb_grab_pointer_reply(other,
                                                xcb_grab_pointer(other, 0, root, XCB_EVENT_MASK_BUTTON_PRESS,
                                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                                                 XCB_NONE, XCB_CURRENT_TIME),
                                                nullptr);
            held = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
            std::free(grab);
        }
        // The rest means something only if the competing grab really succeeded.
        ASSERT_TRUE(held);
        open();
        // Sampling is already over when the call returns, although the answer itself is still
        // waited for.
        EXPECT_FALSE(sampler->isSampling());
        ASSERT_TRUE(waitUntil([&] { return answered; }));
        EXPECT_FALSE(answer);
        EXPECT_TRUE(refused);
        // Ungrabbing a device this client does not hold has no effect in X, so both can be
        // released on either pass. Without this the pointer grab would still stand during the
        // keyboard pass.
        xcb_ungrab_pointer(other, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(other, XCB_CURRENT_TIME);
        roundTrip();
    }
}

TEST_F(X11ColorSamplerTest, ASecondCallWhileSamplingGetsNothingAndTheFirstGoesOn) {
    open();
    bool second = false;
    // Starts with a colour in it, so finding it empty later proves that the second callback wrote
    // an empty answer.
    std::optional<SampledColor> secondAnswer{SampledColor{}};
    sampler->sample([&](const SampleResult& result) {
        second = true;
        secondAnswer = result.color;
    });
    ASSERT_TRUE(waitUntil([&] { return second; }));
    EXPECT_FALSE(secondAnswer);
    EXPECT_TRUE(sampler->isSampling());
    // The click is sent only after the second request was answered, so it can serve only the first
    // one.
    ASSERT_TRUE(server->xdotool({"click", "1"}));
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_TRUE(answer);
}

}  // namespace
}  // namespace orbly::platform
