/*
 * Checks how one line of JSON becomes a custom activity command, and how that line is first cut
 * out of a byte stream. The parsing tests pass whole lines to parse and compare either the error
 * text or the resulting fields, while the helper tests call cleanText, symbolName and number
 * directly. A bad action, id, progress or status text rejects the command, whereas an unusable
 * pid, title, symbol or message merely leaves its field empty. The last test feeds bytes to a line
 * buffer with append, ends the input with finish, and hands the resulting line back to parse.
 */
#include "kit/activities/custom_activity_line_buffer.h"
#include "kit/activities/custom_activity_protocol.h"

#include "tests/kit/activities/activities_test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Action = CustomActivityCommand::Action;
using ParseError = CustomActivityProtocol::ParseError;

// A request with the required pair and one more member.
QString request(const std::string& member) {
    // The member is spliced in as raw JSON, so callers supply their own quotes. An empty member
    // must add no comma, because a trailing one would make the object invalid.
    return QString::fromStdString(R"({"action":"start","id":"build")" + (member.empty() ? "" : "," + member) + "}");
}

TEST(CustomActivityProtocol, ParseErrorsInOrderWithTheirTexts) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"[1]", "expected one line of JSON"},
        {R"("start")", "expected one line of JSON"},
        {"", "expected one line of JSON"},
        {R"({"action":"start","id":"a"} {"action":"end","id":"a"})", "expected one line of JSON"},
        {R"({"action":"stop","id":"a"})", "unknown action 'stop' (start, update, progress, end)"},
        {R"({"action":"STOP","id":"a"})", "unknown action 'stop' (start, update, progress, end)"},
        {R"({"id":"a"})", "unknown action '' (start, update, progress, end)"},
        {R"({"action":5,"id":"a"})", "unknown action '' (start, update, progress, end)"},
        {R"({"action":"start","id":""})", "id must be 1\u201364 characters: letters, digits, '.', '_' or '-'"},
        {R"({"action":"start","id":"a b"})", "id must be 1\u201364 characters: letters, digits, '.', '_' or '-'"},
        {R"({"action":"start","id":"caf\u00e9"})", "id must be 1\u201364 characters: letters, digits, '.', '_' or '-'"},
        {R"({"action":"start","id":7})", "id must be 1\u201364 characters: letters, digits, '.', '_' or '-'"},
        {R"({"action":"start","id":"a","progress":"abc"})", "progress must be a number from 0 to 1 (or a percentage)"},
        {R"({"action":"start","id":"a","progress":-0.1})", "progress must be a number from 0 to 1 (or a percentage)"},
        {R"({"action":"start","id":"a","progress":100.5})", "progress must be a number from 0 to 1 (or a percentage)"},
        {R"({"action":"start","id":"a","progress":101})", "progress must be a number from 0 to 1 (or a percentage)"},
        {R"({"action":"start","id":"a","progress":"150%"})", "progress must be a number from 0 to 1 (or a percentage)"},
        {R"({"action":"start","id":"a","progress":"inf"})", "progress must be a number from 0 to 1 (or a percentage)"},
        {R"({"action":"end","id":"a","status":"exit 1"})", "unknown status 'exit 1' (ok, fail)"},
        {R"({"action":"end","id":"a","status":"Exit 1"})", "unknown status 'Exit 1' (ok, fail)"},
        {R"({"action":"end","id":"a","status":""})", "unknown status '' (ok, fail)"},
        {R"({"action":"end","id":"a","status":"99999999999999999999"})",
         "unknown status '99999999999999999999' (ok, fail)"},
        // Several faults: only the first in check order.
        {R"({"action":"stop","id":"","progress":"x","status":"?"})",
         "unknown action 'stop' (start, update, progress, end)"},
        {R"({"action":"end","id":"a","progress":"x","status":"?"})",
         "progress must be a number from 0 to 1 (or a percentage)"},
    };
    for (const Case& c : cases) {
        const auto result = CustomActivityProtocol::parse(QString::fromUtf8(c.line));
        // ASSERT leaves the test before error() could be read from a successful result.
        ASSERT_FALSE(result) << c.line;
        EXPECT_EQ(result.error().description(), QString::fromUtf8(c.error)) << c.line;
    }
}

TEST(CustomActivityProtocol, ParsesActionsAndIds) {
    const auto command = CustomActivityProtocol::parse(
        QStringLiteral("  {\"action\":\"START\",\"id\":\"Build.ios_app-2\",\"extra\":[1]}\r\n"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->action, Action::start);
    EXPECT_EQ(command->id, "Build.ios_app-2");
    // Only id is set, so the comparison relies on a default command having the start action, and
    // on the unknown "extra" member leaving no trace.
    CustomActivityCommand expected;
    expected.id = QStringLiteral("Build.ios_app-2");
    EXPECT_EQ(*command, expected);

    EXPECT_TRUE(CustomActivityProtocol::isValidID(QString(64, QLatin1Char('a'))));
    EXPECT_FALSE(CustomActivityProtocol::isValidID(QString(65, QLatin1Char('a'))));
    EXPECT_FALSE(CustomActivityProtocol::isValidID(u"caf\u00e9"));
    // Text and enum must round-trip, so an action added to the list is covered here without
    // further edits.
    for (const Action action : allCustomActivityActions) {
        EXPECT_EQ(customActivityActionFromString(toString(action)), action);
    }
}

TEST(CustomActivityProtocol, Progress) {
    struct Case {
        std::string value;
        std::optional<double> progress;
    };
    // A bare number up to 1 is a fraction and a larger one is divided by 100, so "1" gives 1.0 but
    // 1.5 gives 0.015. A percent sign forces the division: "0.5%" is 0.005, not 0.5. Null means no
    // progress, which differs from 0.
    const Case cases[] = {
        {"0.4", 0.4},   {"1", 1.0},         {"40", 0.4},        {"1.5", 0.015},     {R"("40%")", 0.4},
        {R"("0.5%")", 0.005}, {R"("100%")", 1.0}, {R"("1")", 1.0}, {R"("1.5")", 0.015}, {R"(" 40% ")", 0.4},
        {R"("1e1")", 0.1}, {"null", std::nullopt}, {"0", 0.0},
    };
    for (const Case& c : cases) {
        const auto command = CustomActivityProtocol::parse(request(R"("progress":)" + c.value));
        ASSERT_TRUE(command) << c.value;
        // Must stop on a mismatch, since the optional is dereferenced below.
        ASSERT_EQ(command->progress.has_value(), c.progress.has_value()) << c.value;
        if (c.progress) {
            EXPECT_DOUBLE_EQ(*command->progress, *c.progress) << c.value;
        }
    }
    EXPECT_FALSE(CustomActivityProtocol::parse(request("")).value().progress);
}

TEST(CustomActivityProtocol, Status) {
    struct Case {
        std::string value;
        std::optional<bool> succeeded;
    };
    // Words match in any case, and numbers act as exit codes: zero in any spelling, even -0.0,
    // succeeds and the rest fail. Arrays, objects, booleans and null give no verdict but still
    // parse, unlike an unknown word.
    const Case cases[] = {
        {R"("OK")", true},       {R"("success")", true}, {R"("Succeeded")", true}, {R"("done")", true},
        {R"("0")", true},        {R"("+0")", true},      {R"("-0")", true},        {R"("fail")", false},
        {R"("Error")", false},   {R"("FAILURE")", false}, {R"("137")", false},     {R"("-1")", false},
        {"2", false},            {"0", true},            {"-0.0", true},           {"[1]", std::nullopt},
        {"{}", std::nullopt},    {"null", std::nullopt}, {"true", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto command = CustomActivityProtocol::parse(request(R"("status":)" + c.value));
        ASSERT_TRUE(command) << c.value;
        EXPECT_EQ(command->succeeded, c.succeeded) << c.value;
    }
}

TEST(CustomActivityProtocol, PidTitleSymbolAndMessageNeverFail) {
    struct PidCase {
        std::string value;
        std::optional<std::int32_t> pid;
    };
    // Fractions are cut off before the range check, which accepts 2 to 2147483646. Hence
    // 2147483646.9 passes as 2147483646, while the largest 32-bit value is refused.
    const PidCase pids[] = {{"1", std::nullopt},        {R"("1")", std::nullopt}, {"2", 2},
                            {R"("4242")", 4242},         {"2147483647", std::nullopt}, {"2147483646.9", 2147483646},
                            {R"("abc")", std::nullopt},  {"-5", std::nullopt}, {"[]", std::nullopt},
                            // Whose whole part is 1: never the init process.
                            {"1.5", std::nullopt},       {R"("1.99")", std::nullopt}, {"2.5", 2}};
    for (const PidCase& c : pids) {
        const auto command = CustomActivityProtocol::parse(request(R"("pid":)" + c.value));
        ASSERT_TRUE(command) << c.value;
        EXPECT_EQ(command->pid, c.pid) << c.value;
    }

    // The \n and \t are JSON escapes that decode to control characters, and the whole run with its
    // spaces collapses to one space. The uppercase symbol and the numeric message are dropped
    // without failing the command.
    const auto command = CustomActivityProtocol::parse(
        request(R"("title":"  Build\n\tapp  ","symbol":"Hammer","message":42)"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->title, QStringLiteral("Build app"));
    EXPECT_FALSE(command->symbol);
    EXPECT_FALSE(command->message);
}

TEST(CustomActivityProtocol, CleanText) {
    using CustomActivityProtocol::cleanText;
    // The ellipsis counts toward the limit: 61 characters become 59 plus the ellipsis, while
    // exactly 60 stay untouched.
    EXPECT_EQ(cleanText(QString(61, QLatin1Char('x')), 60), QString(59, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_EQ(cleanText(QString(60, QLatin1Char('x')), 60), QString(60, QLatin1Char('x')));
    EXPECT_FALSE(cleanText(QStringLiteral(" \t \t"), 60));
    EXPECT_FALSE(cleanText(std::nullopt, 60));
    EXPECT_EQ(cleanText(QStringLiteral("a\nb\tc"), 60), QStringLiteral("a b c"));
    // Control and format characters are spaces; the cut never splits a character.
    EXPECT_EQ(cleanText(QStringLiteral("a\u200Bb\u0007c\u00A0d"), 60), QStringLiteral("a b c d"));
    // Each flag is two code points and four UTF-16 units but counts as one character. Three flags
    // with a limit of 2 therefore leave one whole flag and the ellipsis.
    const QString flags = QString::fromUtf8("\U0001F1E9\U0001F1EA").repeated(3);
    EXPECT_EQ(cleanText(flags, 2), QString::fromUtf8("\U0001F1E9\U0001F1EA") + QChar(0x2026));
}

TEST(CustomActivityProtocol, SymbolNames) {
    using CustomActivityProtocol::symbolName;
    // Dots separate non-empty parts of lowercase ASCII letters or digits, and a part may be digits
    // alone.
    for (const char* good : {"hammer", "gearshape.2", "arrow.down.circle.fill"}) {
        EXPECT_EQ(symbolName(QString::fromUtf8(good)), QString::fromUtf8(good));
    }
    for (const char* bad : {"Hammer", ".hammer", "hammer.", "a..b", "", "ham mer", "hämmer"}) {
        EXPECT_FALSE(symbolName(QString::fromUtf8(bad))) << bad;
    }
    EXPECT_TRUE(symbolName(QString(60, QLatin1Char('a'))));
    EXPECT_FALSE(symbolName(QString(61, QLatin1Char('a'))));
}

TEST(CustomActivityProtocol, NumberReading) {
    using CustomActivityProtocol::number;
    EXPECT_EQ(number(nlohmann::json(2.5)), 2.5);
    // These json values hold strings, not parsed text. Spaces and tabs around the number are
    // accepted but a trailing newline is not, and hexadecimal is read.
    EXPECT_EQ(number(nlohmann::json("\t7 ")), 7.0);
    EXPECT_EQ(number(nlohmann::json("0x10")), 16.0);
    EXPECT_FALSE(number(nlohmann::json("7\n")));
    EXPECT_FALSE(number(nlohmann::json("%")));
    EXPECT_FALSE(number(nlohmann::json(nullptr)));
    EXPECT_FALSE(number(nlohmann::json::array()));
}

TEST(CustomActivityLineBuffer, Framing) {
    using Result = CustomActivityLineBuffer::Result;
    const qsizetype limit = CustomActivityProtocol::maxLineBytes;

    CustomActivityLineBuffer exact(limit);
    // The newline does not count toward the limit.
    EXPECT_EQ(exact.append(QByteArray(limit, 'a') + "\n"), Result::ofLine(QString(limit, QLatin1Char('a'))));

    CustomActivityLineBuffer over(limit);
    // A full buffer still waits, since the next byte may be the newline; any other byte makes the
    // line too long.
    EXPECT_EQ(over.append(QByteArray(limit, 'a')), Result::of(Result::Kind::needMore));
    EXPECT_EQ(over.append("a"), Result::of(Result::Kind::tooLong));

    CustomActivityLineBuffer overWithNewline(limit);
    EXPECT_EQ(overWithNewline.append(QByteArray(limit + 1, 'a') + "\n"), Result::of(Result::Kind::tooLong));

    // "é" split across two reads decodes once the newline arrives; a carriage return
    // stays, bytes after the newline are ignored.
    CustomActivityLineBuffer split(limit);
    EXPECT_EQ(split.append("caf\xC3"), Result::of(Result::Kind::needMore));
    EXPECT_EQ(split.append("\xA9\r\nrest"), Result::ofLine(QStringLiteral("caf\u00E9\r")));

    CustomActivityLineBuffer invalid(limit);
    // 0xC3 opens a two-byte sequence and "(" cannot continue it, so the completed line is not
    // valid UTF-8.
    EXPECT_EQ(invalid.append("caf\xC3(\n"), Result::of(Result::Kind::invalid));

    CustomActivityLineBuffer closed(limit);
    // With no bytes received, finish has no line to give. Once some have arrived, it returns them
    // as a line even without a newline.
    EXPECT_EQ(closed.finish(), Result::of(Result::Kind::needMore));
    EXPECT_EQ(closed.append("{}"), Result::of(Result::Kind::needMore));
    EXPECT_EQ(closed.finish(), Result::ofLine(QStringLiteral("{}")));
    // A second finish still returns "{}". Had the buffer been emptied, parse would report a JSON
    // error instead of an unknown action.
    EXPECT_TRUE(CustomActivityProtocol::parse(closed.finish().line).error() ==
                ParseError::unknownAction(QString()));
}

}  // namespace
}  // namespace orbly
