/*
 * Follows a pick from the sampler to the clipboard, the card and the screen reader, and checks
 * what a cancel or a failed start leaves untouched. pick() opens the sampler and the rest waits
 * for sampler.answer(), so the tests call the two in that order. An answer is a colour, nothing
 * for a cancel, which stays silent, or a result marked as unable to open, which leads to a notch
 * message.
 */
#include "app/extras/extras_color_picker.h"

#include "app/extras/extras_pasteboard.h"
#include "kit/extras/extras_defaults.h"
#include "kit/notch/notch_message.h"
#include "platform/clipboard/key_poster.h"
#include "platform/feedback/screen_reader.h"
#include "tests/app/extras/extras_fixture.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::OverlayFixture;

// The picker over a fake sampler and clipboard, showing its card in a real overlay.
class ExtrasColorPickerTest : public ::testing::Test, public OverlayFixture {
protected:
    // The overlay is made up front because the tests pass it to pick() by reference.
    ExtrasColorPickerTest() {
        make(false);
        picker = std::make_unique<ExtrasColorPicker>(ExtrasColorPicker::Environment{
            &sampler, &pasteboard, &settings, &reader, [this](const NotchMessage& m) { messages.push_back(m); }});
    }

    platform::FakeColorSampler sampler;
    platform::FakeSystemClipboard clipboard;
    platform::FakeKeyPoster keys;
    ExtrasPasteboard pasteboard{{&clipboard, &keys, nullptr, clock.scheduler(), 1}};
    platform::FakeScreenReader reader;
    // Declared after the fakes whose addresses it is given, so it is destroyed before them.
    std::unique_ptr<ExtrasColorPicker> picker;
    std::vector<NotchMessage> messages;
};

TEST_F(ExtrasColorPickerTest, ASecondPickWhileSamplingOpensNothing) {
    picker->pick(*overlay);
    picker->pick(*overlay);
    EXPECT_EQ(sampler.openings, 1);
    sampler.answer(platform::SampledColor{1, 1, 1});
    // The answer ends the sampling, and only then does another pick open the sampler again.
    EXPECT_FALSE(picker->isSampling());
    picker->pick(*overlay);
    EXPECT_EQ(sampler.openings, 2);
}

TEST_F(ExtrasColorPickerTest, CancellingCopiesNothingAndShowsNoCard) {
    clipboard.writeText(u"kept"_qs, false);
    overlay->show(ExtrasCard::statsCard());
    picker->pick(*overlay);
    // The card that showed closes while sampling.
    EXPECT_FALSE(overlay->card());
    sampler.answer(std::nullopt);
    EXPECT_EQ(clipboard.string(), u"kept"_qs);
    // The one write is the test's own at the top. The count would also reveal a pick that wrote
    // the same text back.
    EXPECT_EQ(clipboard.writes, 1);
    EXPECT_FALSE(overlay->card());
    EXPECT_TRUE(reader.announced.isEmpty());
    EXPECT_FALSE(picker->isSampling());
    EXPECT_TRUE(messages.empty()) << "a cancel is the user's own doing";
}

TEST_F(ExtrasColorPickerTest, ASamplerThatCouldNotOpenIsSaid) {
    clipboard.writeText(u"kept"_qs, false);
    picker->pick(*overlay);
    // Holds no colour, just like a cancel; the flag is what tells the two apart.
    sampler.answer(platform::SampleResult{std::nullopt, true});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title(), u"The colour picker couldn't start"_qs);
    EXPECT_EQ(messages[0].subtitle(), u"Another program holds the pointer or the keyboard."_qs);
    EXPECT_EQ(clipboard.string(), u"kept"_qs);
    EXPECT_FALSE(overlay->card());
    EXPECT_FALSE(picker->isSampling());
}

TEST_F(ExtrasColorPickerTest, ThePickIsCopiedInTheStoredFormatShownAndAnnounced) {
    // Channels are scaled to 255, rounded and clamped: 0.5 gives 127.5 and so 128, and 1.2 gives
    // 255. The last row has no stored format and falls back to hex.
    const struct {
        const char* stored;  // null: nothing stored
        platform::SampledColor color;
        const char* copied;
        ClipboardColor::Format format;
    } cases[] = {
        {"hex", {1, 1, 1}, "#FFFFFF", ClipboardColor::Format::hex},
        {"rgb", {1, 1, 1}, "rgb(255, 255, 255)", ClipboardColor::Format::rgb},
        {"hsl", {1, 0, 0}, "hsl(0, 100%, 50%)", ClipboardColor::Format::hsl},
        {"rgb", {0.5, 0, 1.2}, "rgb(128, 0, 255)", ClipboardColor::Format::rgb},
        {"", {1, 1, 1}, "#FFFFFF", ClipboardColor::Format::hex},
        {nullptr, {0, 0.5, 0}, "#008000", ClipboardColor::Format::hex},
    };
    for (const auto& c : cases) {
        if (c.stored) {
            settings.setValue(ExtrasDefaults::colorPickerFormatKey, QString::fromLatin1(c.stored));
        } else {
            // The rows share one settings object, so the format from an earlier row must be
            // removed for nothing to be stored.
            settings.remove(ExtrasDefaults::colorPickerFormatKey);
        }
        // Announcements pile up across rows, and the check below expects exactly one.
        reader.announced.clear();
        picker->pick(*overlay);
        sampler.answer(c.color);
        const QString text = QString::fromLatin1(c.copied);
        EXPECT_EQ(clipboard.string(), text) << c.copied;
        // For keeps: no transient marker.
        EXPECT_EQ(clipboard.types(), QStringList{u"public.utf8-plain-text"_qs}) << c.copied;
        ASSERT_TRUE(overlay->card()) << c.copied;
        EXPECT_EQ(overlay->card()->kind, ExtrasCard::Kind::color);
        EXPECT_EQ(overlay->card()->copied, c.format) << c.copied;
        // A sampled colour carries no alpha of its own, so the card's must be fully opaque.
        EXPECT_EQ(overlay->card()->color.color.alpha, 1.0);
        EXPECT_EQ(reader.announced, QStringList{u"Copied "_qs + text}) << c.copied;
    }
}

}  // namespace
}  // namespace orbly
