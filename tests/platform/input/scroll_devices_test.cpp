/*
 * Checks the way from X scroll input to ScrollEvent, for wheel buttons and for the scroll
 * valuators of touchpads. The table turns a device's valuator values into clicks,
 * smoothScrollEvent() turns clicks into points, and wheelScrollEvent() turns a button into one
 * line. Some tests pass the events on to the swipe interpreter, to show that directions follow the
 * fingers. The last part builds raw motion events word by word in the server's format.
 */
#include "platform/input/scroll_devices.h"

#include "kit/notch/swipe_interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace orbly::platform {
namespace {

xcb_input_fp3232_t fixed(double value) {
    const double integral = std::floor(value);
    return {static_cast<std::int32_t>(integral), static_cast<std::uint32_t>((value - integral) * 4294967296.0)};
}

// The notch's reading of a scroll event: directions follow the fingers whatever the
// natural-scrolling switch, and a line-based wheel counts ten points a line.
std::optional<SwipeDirection> feed(SwipeInterpreter& swipe, const ScrollEvent& event) {
    const double direction = event.isDirectionInvertedFromDevice ? 1 : -1;
    const double scale = event.hasPreciseScrollingDeltas ? 1 : 10;
    return swipe.feed(event.phase, event.scrollingDeltaX * direction * scale, event.scrollingDeltaY * direction * scale);
}

// Up and left are positive, down and right negative. The event has no phase and no precise deltas,
// and the natural-scrolling switch is passed on without changing the sign.
TEST(WheelScrollEvent, ButtonsFourToSevenAreOneLineEach) {
    struct Case {
        std::uint8_t button;
        double dx;
        double dy;
    };
    const Case cases[] = {{4, 0, 1}, {5, 0, -1}, {6, 1, 0}, {7, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.button));
        const auto event = wheelScrollEvent(c.button, true, {3, 4});
        ASSERT_TRUE(event);
        EXPECT_EQ(*event, (ScrollEvent{ScrollPhase::none, c.dx, c.dy, false, true, {3, 4}}));
    }
    // Buttons outside 4 to 7 do not scroll and give no event.
    for (const std::uint8_t other : {1, 2, 3, 8, 9}) {
        EXPECT_FALSE(wheelScrollEvent(other, false, {}));
    }
}

TEST(WheelScrollEvent, FourNotchesTowardTheUserSwipeDown) {
    for (const bool natural : {false, true}) {
        SCOPED_TRACE(natural);
        SwipeInterpreter swipe(36, 1.4);
        // With natural scrolling the driver sends the opposite button for the same turn.
        const std::uint8_t towardTheUser = natural ? 4 : 5;
        std::optional<SwipeDirection> result;
        // Each notch feeds 10 points: button 5 gives −1 × −1 × 10, and button 4 under natural
        // scrolling 1 × 1 × 10. The check before each feed shows that 30 points are not yet a
        // swipe; 40 are.
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(result);
            result = feed(swipe, *wheelScrollEvent(towardTheUser, natural, {}));
        }
        EXPECT_EQ(result, SwipeDirection::down);
    }
}

TEST(SmoothScrollEvent, FingersMovingDownSwipeDownWhateverTheScrollingSwitch) {
    for (const bool natural : {false, true}) {
        SCOPED_TRACE(natural);
        SwipeInterpreter swipe(36, 1.4);
        // Natural scrolling turns the valuator round: fingers down scroll up.
        const double clicks = natural ? -1 : 1;
        // One click is 10 points with the sign turned, and feed() turns it back unless the event
        // is marked as inverted. Either way the interpreter gets +10 each time, and answers at 40.
        EXPECT_FALSE(feed(swipe, smoothScrollEvent({0, clicks}, natural, ScrollPhase::began, {})));
        EXPECT_FALSE(feed(swipe, smoothScrollEvent({0, clicks}, natural, ScrollPhase::changed, {})));
        EXPECT_FALSE(feed(swipe, smoothScrollEvent({0, clicks}, natural, ScrollPhase::changed, {})));
        EXPECT_EQ(feed(swipe, smoothScrollEvent({0, clicks}, natural, ScrollPhase::changed, {})), SwipeDirection::down);
        // The swipe has been reported, so another 100 points in the same gesture give nothing.
        EXPECT_FALSE(feed(swipe, smoothScrollEvent({0, clicks * 10}, natural, ScrollPhase::changed, {})));
    }
    // 1.5 clicks × −10 = −15 points, marked as precise.
    const ScrollEvent right = smoothScrollEvent({1.5, 0}, false, ScrollPhase::changed, {1, 2});
    EXPECT_EQ(right, (ScrollEvent{ScrollPhase::changed, -15, 0, true, false, {1, 2}}));
}

class ScrollDeviceTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each valuator is given as its number, whether it is vertical, the units that make one
        // click, and whether its values are absolute.
        ScrollDevice touchpad{11, true, false, {{2, false, 15, false}, {3, true, 15, false}}};
        ScrollDevice absolute{12, true, false, {{3, true, -120, true}}};
        ScrollDevice mouse{13, false, false, {{2, true, 1, false}}};
        table_.reset({touchpad, absolute, mouse});
    }

    ScrollDeviceTable table_;
};

TEST_F(ScrollDeviceTableTest, RelativeValuatorsCountInClicks) {
    // Valuators 0, 1 (pointer motion) and 3 moved: 30 units down are two clicks.
    const std::uint32_t mask[] = {0b1011};
    // Values are packed, one for each set bit from the lowest up, so valuator 3 has the third
    // value here and not the fourth.
    const xcb_input_fp3232_t values[] = {fixed(5), fixed(-6), fixed(30)};
    EXPECT_EQ(table_.clicks(11, mask, values), (ScrollClicks{0, 2}));

    const std::uint32_t both[] = {0b1100};
    // −7.5 / 15 = −0.5 across and 3.75 / 15 = 0.25 down: parts of a click are kept.
    const xcb_input_fp3232_t fractions[] = {fixed(-7.5), fixed(3.75)};
    EXPECT_EQ(table_.clicks(11, both, fractions), (ScrollClicks{-0.5, 0.25}));
}

TEST_F(ScrollDeviceTableTest, NothingWithoutAScrollValuatorThatMoved) {
    const std::uint32_t pointerOnly[] = {0b0011};
    const xcb_input_fp3232_t values[] = {fixed(5), fixed(6)};
    EXPECT_FALSE(table_.clicks(11, pointerOnly, values));
    const std::uint32_t zero[] = {0b1000};
    const xcb_input_fp3232_t still[] = {fixed(0)};
    // The valuator is in the mask but did not move, which is no scroll either.
    EXPECT_FALSE(table_.clicks(11, zero, still));
    const std::uint32_t scroll[] = {0b1000};
    // Device 99 is not in the table.
    EXPECT_FALSE(table_.clicks(99, scroll, still));
    // A mask that claims more values than came.
    const std::uint32_t wide[] = {0b1111};
    // Four bits are set but only two values came, so the event is refused instead of reading past
    // the end.
    EXPECT_FALSE(table_.clicks(11, wide, values));
}

TEST_F(ScrollDeviceTableTest, AbsoluteValuatorsCountFromTheirLastValue) {
    const std::uint32_t mask[] = {0b1000};
    const xcb_input_fp3232_t first[] = {fixed(1000)};
    // From 1000 to 760 is −240 units, and −240 / −120 gives two clicks.
    const xcb_input_fp3232_t second[] = {fixed(760)};
    // A first absolute value has nothing to be compared with; it is only remembered.
    EXPECT_FALSE(table_.clicks(12, mask, first));
    // A negative increment turns the direction round.
    EXPECT_EQ(table_.clicks(12, mask, second), (ScrollClicks{0, 2}));
    // A reset forgets the last values even when the devices are the same, so the next value is a
    // first one again.
    table_.reset(table_.devices());
    EXPECT_FALSE(table_.clicks(12, mask, first));
}

TEST_F(ScrollDeviceTableTest, OnlyTouchpadsWithValuatorsScrollSmoothly) {
    EXPECT_TRUE(table_.find(11)->scrollsSmoothly());
    EXPECT_FALSE(table_.find(13)->scrollsSmoothly());
    // A touchpad without scroll valuators does not scroll smoothly.
    EXPECT_FALSE((ScrollDevice{14, true, false, {}}).scrollsSmoothly());
    EXPECT_EQ(table_.find(99), nullptr);
}

}  // namespace
}  // namespace orbly::platform

namespace orbly::platform {
namespace {

// A raw motion event as the server sends it: the fixed part, the valuator mask, the
// processed values and the raw values.
std::vector<std::uint32_t> rawMotion(std::uint16_t source, std::uint32_t mask, const std::vector<double>& values) {
    // xcb uses this same struct for raw button and raw motion events; event_type tells them apart.
    xcb_input_raw_button_press_event_t event{};
    event.response_type = XCB_GE_GENERIC;
    event.event_type = XCB_INPUT_RAW_MOTION;
    // Device 2 is not in the table, so a lookup by this field instead of sourceid would find
    // nothing.
    event.deviceid = 2;
    event.sourceid = source;
    // Counts 32-bit mask words, not values.
    event.valuators_len = 1;
    std::vector<std::uint32_t> words(sizeof event / 4, 0);
    words.push_back(mask);
    for (int pass = 0; pass < 2; ++pass) {
        for (const double value : values) {
            // The raw block holds a hundred times the processed values, so reading the wrong block
            // gives clearly wrong clicks.
            const xcb_input_fp3232_t fp = fixed(pass == 0 ? value : value * 100);
            words.push_back(static_cast<std::uint32_t>(fp.integral));
            words.push_back(fp.frac);
        }
    }
    // The wire length counts 4-byte units after the first 32 bytes; xcb adds the full
    // sequence number after those, where the fixed part ends.
    event.length = static_cast<std::uint32_t>(words.size() - sizeof event / 4);
    // Copied in last, over the zeros kept for it, because the length is known only once all words
    // are there.
    std::memcpy(words.data(), &event, sizeof event);
    return words;
}

TEST(ScrollDeviceTableRawEvent, ReadsTheProcessedValuesOfTheSourceDevice) {
    ScrollDeviceTable table;
    table.reset({{11, true, false, {{2, false, 15, false}, {3, true, 15, false}}}});
    // Bits 0, 2 and 3 are set: 4 is pointer motion, −15 / 15 is −1 click across and 7.5 / 15 is
    // 0.5 down.
    const auto words = rawMotion(11, 0b1101, {4, -15, 7.5});
    const auto* event = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(words.data());
    EXPECT_EQ(table.clicks(*event), (ScrollClicks{-1, 0.5}));
    // The same event from a source that the table does not know.
    const auto other = rawMotion(12, 0b1101, {4, -15, 7.5});
    EXPECT_FALSE(table.clicks(*reinterpret_cast<const xcb_input_raw_button_press_event_t*>(other.data())));
}

}  // namespace
}  // namespace orbly::platform
