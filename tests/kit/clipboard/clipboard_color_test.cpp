/*
 * Checks how colours are read and written and what can be done with recognised clipboard content.
 * A colour is parsed from hex, rgb or hsl text, remembers the notation it came from, and can be
 * formatted in the others. A ClipboardSmart value wraps one kind of content, such as a colour,
 * JSON or a command; it lists the fitting actions, and carries one out either as new text or as a
 * URL to open. The colour part comes first because the later tests build their values through it.
 */
#include "kit/clipboard/clipboard_color.h"
#include "kit/clipboard/clipboard_smart.h"

#include "clipboard_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Format = ClipboardColor::Format;
using Action = ClipboardSmartAction;

// ASSERT_TRUE can't be used in a function that returns a value, so a failed parse is reported and
// a default colour is returned, letting the calling test go on.
ClipboardColor parsed(const char* text) {
    const std::optional<ClipboardColor> color = ClipboardColor::parse(QString::fromUtf8(text));
    EXPECT_TRUE(color) << text;
    return color.value_or(ClipboardColor());
}

// Short hex doubles each digit: "#abc" is aa, bb, cc, or 170, 187, 204, and the fourth digit d
// gives an alpha of 221/255. Channels round to the nearest whole number, with halves going up: 50%
// is 127.5 and becomes 128. Hue is an angle and wraps, so 480 is 120 and -60 is 300.
TEST(ClipboardColorTest, ParsesNotations) {
    const struct {
        const char* text;
        int r, g, b;
        double alpha;
        Format source;
    } cases[] = {
        {"#f00", 255, 0, 0, 1, Format::hex},
        {"  #FFAA00\n", 255, 170, 0, 1, Format::hex},
        {"#abc", 170, 187, 204, 1, Format::hex},
        {"#abcd", 170, 187, 204, 221.0 / 255.0, Format::hex},
        {"#ff000080", 255, 0, 0, 128.0 / 255.0, Format::hex},
        {"rgb(255, 0, 0)", 255, 0, 0, 1, Format::rgb},
        {"RGB(10 20 30)", 10, 20, 30, 1, Format::rgb},
        {"rgba(10, 20, 30)", 10, 20, 30, 1, Format::rgb},
        {"rgb(10, 20, 30, 0.5)", 10, 20, 30, 0.5, Format::rgb},
        {"rgb(10 20 30 / 50%)", 10, 20, 30, 0.5, Format::rgb},
        {"rgb(50%, 0, 0)", 128, 0, 0, 1, Format::rgb},
        {"rgb(127.4, 0.5, 1e2)", 127, 1, 100, 1, Format::rgb},
        {"hsl(0, 100%, 50%)", 255, 0, 0, 1, Format::hsl},
        {"hsl(120deg, 100%, 50%)", 0, 255, 0, 1, Format::hsl},
        {"hsl(480, 100%, 50%)", 0, 255, 0, 1, Format::hsl},
        {"hsl(-60, 100%, 50%)", 255, 0, 255, 1, Format::hsl},
        {"hsla(240, 100, 50, 0.25)", 0, 0, 255, 0.25, Format::hsl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text), ClipboardColor(c.r, c.g, c.b, c.alpha, c.source));
    }
    // Commas, spaces and the slash before alpha may be mixed, and rgb and rgba mean the same.
    EXPECT_EQ(parsed("rgb(10, 20, 30 / 0.5)"), parsed("rgb(10 20 30 / 0.5)"));
    EXPECT_EQ(parsed("rgb(10, 20, 30 / 0.5)"), parsed("rgba(10,20,30,0.5)"));
}

// Out-of-range channels, percentages and alpha are refused here, whereas the constructor clamps
// them. "nan" and "inf" need their own refusal because common number parsers accept them, and
// digits from other scripts don't count as hex digits.
TEST(ClipboardColorTest, RejectsWhatIsNotAColour) {
    for (const char* text : {"#ff", "#abcde", "#ggg", "#12345678901", "rgb(256, 0, 0)", "rgb(-1, 0, 0)",
                             "hsl(0, 101%, 50%)", "hsl(0, 50%, -1%)", "rgba(1, 2, 3, 0.5, 1)", "rgb(1, 2)",
                             "rgba(1, 2, 3, 1.5)", "rgb(nan, 0, 0)", "rgb(inf, 0, 0)", "rgb(1, 2, 3", "rgb(1x, 2, 3)",
                             "red", "cmyk(0, 0, 0, 0)", "#\u0661\u0662\u0663"}) {
        EXPECT_FALSE(ClipboardColor::parse(QString::fromUtf8(text))) << text;
    }
    // In value this is just rgb(1,2,3); the sixty zeros in front must be enough to have it
    // refused.
    EXPECT_FALSE(ClipboardColor::parse(QStringLiteral("rgb(") + QString(60, u'0') + QStringLiteral("1,2,3)")));
}

TEST(ClipboardColorTest, FormatsEachNotation) {
    const ClipboardColor red = parsed("#f00");
    EXPECT_EQ(red.formatted(Format::hex), QStringLiteral("#FF0000"));
    EXPECT_EQ(red.formatted(Format::rgb), QStringLiteral("rgb(255, 0, 0)"));
    EXPECT_EQ(red.formatted(Format::hsl), QStringLiteral("hsl(0, 100%, 50%)"));

    // In hex, alpha 0.5 is 127.5 of 255, rounded to 128, or 80.
    const ClipboardColor half = parsed("rgba(255, 0, 0, 0.5)");
    EXPECT_EQ(half.formatted(Format::hex), QStringLiteral("#FF000080"));
    EXPECT_EQ(half.formatted(Format::rgb), QStringLiteral("rgba(255, 0, 0, 0.5)"));
    EXPECT_EQ(half.formatted(Format::hsl), QStringLiteral("hsla(0, 100%, 50%, 0.5)"));
    // Going back, 128/255 is about 0.502 and is written with two decimals at most, giving 0.5
    // again.
    EXPECT_EQ(parsed("#ff000080").formatted(Format::rgb), QStringLiteral("rgba(255, 0, 0, 0.5)"));

    const ClipboardColor nearlyOpaque(255, 0, 0, 0.9996, Format::rgb);
    EXPECT_TRUE(nearlyOpaque.isOpaque());
    EXPECT_EQ(nearlyOpaque.formatted(Format::rgb), QStringLiteral("rgb(255, 0, 0)"));
    // 0.999 is still not opaque, so alpha is written even though rounding makes it look full:
    // 254.7 becomes FF, and two decimals give 1.
    const ClipboardColor notQuite(255, 0, 0, 0.999, Format::rgb);
    EXPECT_FALSE(notQuite.isOpaque());
    EXPECT_EQ(notQuite.formatted(Format::hex), QStringLiteral("#FF0000FF"));
    EXPECT_EQ(notQuite.formatted(Format::rgb), QStringLiteral("rgba(255, 0, 0, 1)"));
    EXPECT_EQ(ClipboardColor(0, 0, 0, 0.333, Format::rgb).formatted(Format::rgb), QStringLiteral("rgba(0, 0, 0, 0.33)"));
    EXPECT_EQ(ClipboardColor(0, 0, 0, 0, Format::rgb).formatted(Format::hsl), QStringLiteral("hsla(0, 0%, 0%, 0)"));
    // A hue that rounds to a full turn is written as 0.
    EXPECT_EQ(ClipboardColor(255, 0, 1, 1, Format::rgb).formatted(Format::hsl), QStringLiteral("hsl(0, 100%, 50%)"));
}

// Hex and rgb must return the exact channels. Hsl is written in whole degrees and percent, so a
// channel may be off by up to 3: #1e90ff (30, 144, 255) becomes hsl(210, 100%, 56%) and reads back
// as 31, 143, 255.
TEST(ClipboardColorTest, RoundTripsThroughEveryNotation) {
    for (const char* text : {"#1e90ff", "#808080", "#ff8000", "#00ff7f", "#4b0082"}) {
        const ClipboardColor color = parsed(text);
        for (const Format format : kAllClipboardColorFormats) {
            const std::optional<ClipboardColor> back = ClipboardColor::parse(color.formatted(format));
            ASSERT_TRUE(back) << text;
            EXPECT_LE(std::abs(back->red - color.red), format == Format::hsl ? 3 : 0) << text;
            EXPECT_LE(std::abs(back->green - color.green), format == Format::hsl ? 3 : 0) << text;
            EXPECT_LE(std::abs(back->blue - color.blue), format == Format::hsl ? 3 : 0) << text;
            EXPECT_EQ(back->source, format);
        }
    }
}

TEST(ClipboardColorTest, ConstructionClamps) {
    // An alpha that is not finite becomes 1, so such a colour stays visible. This includes minus
    // infinity, while a finite -7 is clamped to 0.
    const ClipboardColor color(-5, 300, 128, std::nan(""), Format::hsl);
    EXPECT_EQ(color, ClipboardColor(0, 255, 128, 1, Format::hsl));
    EXPECT_EQ(ClipboardColor(0, 0, 0, 7, Format::hex).alpha, 1);
    EXPECT_EQ(ClipboardColor(0, 0, 0, -7, Format::hex).alpha, 0);
    EXPECT_EQ(ClipboardColor(0, 0, 0, -INFINITY, Format::hex).alpha, 1);
    // The channels are scaled from 0..255 to 0..1.
    EXPECT_EQ(parsed("#ff8000").rgbColor(), RGBColor(1, 128.0 / 255.0, 0));
    for (const Format format : kAllClipboardColorFormats) {
        EXPECT_EQ(clipboardColorFormatFromString(toString(format)), format);
    }
}

TEST(ClipboardSmartTest, ActionsPerRecognition) {
    // A colour is offered the notations other than its own, so the result depends on the source
    // kept by the parser and not on the text passed to actions().
    const auto colour = [](const char* text) { return ClipboardSmart{ClipboardSmart::Color{parsed(text)}}; };
    EXPECT_EQ(colour("#f00").actions(u"#f00"), (QList<Action>{Action::copyRGB, Action::copyHSL}));
    EXPECT_EQ(colour("rgb(1,2,3)").actions(u""), (QList<Action>{Action::copyHex, Action::copyHSL}));
    EXPECT_EQ(colour("hsl(1,2%,3%)").actions(u""), (QList<Action>{Action::copyHex, Action::copyRGB}));

    const ClipboardSmart json{ClipboardSmart::Json{}};
    // The first action is the one that changes the text: JSON on one line is offered formatting
    // first, JSON already spread over lines is offered minifying first.
    EXPECT_EQ(json.actions(u"{\"a\":1}"), (QList<Action>{Action::formatJSON, Action::minifyJSON}));
    EXPECT_EQ(json.actions(u"{\n\"a\":1\n}"), (QList<Action>{Action::minifyJSON, Action::formatJSON}));

    EXPECT_EQ(ClipboardSmart{ClipboardSmart::Email{QStringLiteral("a@b.co")}}.actions(u""), QList<Action>{Action::compose});
    EXPECT_EQ(ClipboardSmart{ClipboardSmart::Phone{QStringLiteral("5551234567")}}.actions(u""), QList<Action>{Action::call});
    EXPECT_EQ(ClipboardSmart{ClipboardSmart::Path{QStringLiteral("/a")}}.actions(u""), QList<Action>{Action::reveal});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // Without a prompt to remove, a command has no action.
    EXPECT_TRUE((ClipboardSmart{ClipboardSmart::Command{QStringLiteral("ls"), false}}.actions(u"ls").isEmpty()));
    EXPECT_EQ((ClipboardSmart{ClipboardSmart::Command{QStringLiteral("ls"), true}}.actions(u"$ ls")),
              QList<Action>{Action::copyWithoutPrompt});
}

TEST(ClipboardSmartTest, OutputsAndUrls) {
    const ClipboardSmart red{ClipboardSmart::Color{parsed("#f00")}};
    EXPECT_EQ(red.output(Action::copyRGB, u"#f00"), QStringLiteral("rgb(255, 0, 0)"));
    EXPECT_EQ(red.output(Action::copyHSL, u"#f00"), QStringLiteral("hsl(0, 100%, 50%)"));
    // output() also works for an action that actions() doesn't offer: the colour came from hex and
    // can still be written as hex. An action for another kind of content gives no value.
    EXPECT_EQ(red.output(Action::copyHex, u"#f00"), QStringLiteral("#FF0000"));
    EXPECT_FALSE(red.output(Action::formatJSON, u"#f00"));

    const ClipboardSmart command{ClipboardSmart::Command{QStringLiteral("git status\ngit push"), true}};
    // The copied text holds both commands without "$" and without the printed line "out" between
    // them.
    EXPECT_EQ(command.output(Action::copyWithoutPrompt, u"$ git status\nout\n$ git push"),
              QStringLiteral("git status\ngit push"));

    const ClipboardSmart json{ClipboardSmart::Json{}};
    // Minifying keeps the keys in their order, b before a, and removes only the spacing, while
    // formatting sorts them. Invalid JSON, here with a trailing comma, gives no value.
    EXPECT_EQ(json.output(Action::minifyJSON, u"{ \"b\": 1, \"a\": 2 }"), QStringLiteral("{\"b\":1,\"a\":2}"));
    EXPECT_EQ(json.output(Action::formatJSON, u"{\"b\":1,\"a\":2}"), QStringLiteral("{\n  \"a\": 2,\n  \"b\": 1\n}"));
    EXPECT_FALSE(json.output(Action::formatJSON, u"{\"b\":1,}"));

    const ClipboardSmart phone{ClipboardSmart::Phone{QStringLiteral("+1 (555) 123-4567")}};
    // Spaces, brackets and dashes are dropped from the number and the leading plus is kept. If
    // nothing is left, as with "()", there is no URL.
    EXPECT_EQ(phone.actionURL(Action::call), QUrl(QStringLiteral("tel:+15551234567")));
    EXPECT_FALSE(phone.actionURL(Action::compose));
    EXPECT_FALSE((ClipboardSmart{ClipboardSmart::Phone{QStringLiteral("()")}}.actionURL(Action::call)));

    const ClipboardSmart email{ClipboardSmart::Email{QStringLiteral("ana@example.com")}};
    const std::optional<QUrl> mail = email.actionURL(Action::compose);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->toString(), QStringLiteral("mailto:ana@example.com"));
    // Revealing a path has no URL, so a caller must handle that action in another way.
    EXPECT_FALSE((ClipboardSmart{ClipboardSmart::Path{QStringLiteral("/a")}}.actionURL(Action::reveal)));
}

TEST(ClipboardSmartTest, ActionTitles) {
    EXPECT_EQ(title(Action::copyHex), QStringLiteral("Copy as HEX"));
    EXPECT_EQ(shortTitle(Action::copyHSL), QStringLiteral("HSL"));
    EXPECT_EQ(title(Action::copyWithoutPrompt), QStringLiteral("Copy Without $"));
    EXPECT_EQ(shortTitle(Action::copyWithoutPrompt), QStringLiteral("Without $"));
    EXPECT_EQ(title(Action::reveal), QStringLiteral("Reveal in File Manager"));
    for (const Action action : kAllClipboardSmartActions) {
        // The names from toString() must read back to the same action, so a changed name has to be
        // changed in both directions.
        EXPECT_EQ(clipboardSmartActionFromString(toString(action)), action);
    }
    EXPECT_TRUE(producesText(Action::minifyJSON));
    // Calling and revealing hand over to something else and leave no text to copy.
    EXPECT_FALSE(producesText(Action::call));
    EXPECT_FALSE(producesText(Action::reveal));
    EXPECT_TRUE(producesText(Action::copyWithoutPrompt));
}

}  // namespace
}  // namespace orbly
