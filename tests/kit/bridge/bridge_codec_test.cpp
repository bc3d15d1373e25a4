/*
 * Checks how bridge messages become JSON payloads and length-prefixed frames, and how payloads are
 * read back. The encoding tests compare exact bytes. The decoding tests mostly start from a small
 * valid record, change single keys through with(), turn it into bytes with bytesOf() and pass it
 * to BridgeCodec::decode, so parsing, cleaning and the field rules run together as they would on
 * received data. Many rows hold two faults at once to pin which one is reported first, so the
 * order of checks is part of what is tested.
 */
#include "kit/bridge/bridge_codec.h"
#include "kit/bridge/bridge_frame.h"

#include "bridge_samples.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace orbly {
namespace {

using nlohmann::json;
namespace samples = bridge_samples;

// dump() writes no whitespace and throws on strings that are not valid UTF-8, so broken encodings
// cannot be built this way. A discarded value would be written as text that is not JSON, which is
// why with() has to erase such keys first.
QByteArray bytesOf(const json& value) {
    const std::string text = value.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Holds just the required keys of a code record. Optional ones such as display, account and
// clearAfter are left to the patches, so a record without a patch decodes and also shows the
// defaults.
json codeRecord() {
    return json{{"v", 1}, {"type", "code"}, {"id", "0123abcd"}, {"code", "123456"}, {"sender", "Alice"},
                {"expiresAt", 1700000000}};
}

// Like codeRecord(), only the required keys; here a host takes the place of the code.
json linkRecord() {
    return json{{"v", 1}, {"type", "link"}, {"id", "0123abcd"}, {"sender", "Alice"}, {"host", "example.com"},
                {"expiresAt", 1700000000}};
}

// Works on its own copy of the record, so a base can be used for many cases. A key in the patch is
// replaced or added, and a discarded value erases it. A null is stored as a real null: {"account",
// nullptr} sends the key, while {"account", kRemove} leaves it out.
json with(json record, const json& patch) {
    for (const auto& [key, value] : patch.items()) {
        if (value.is_discarded()) {
            record.erase(key);
        } else {
            record[key] = value;
        }
    }
    return record;
}

// Marks a key to be removed by `with`.
const json kRemove = json(json::value_t::discarded);

// --- Encoding ---------------------------------------------------------------------------------

TEST(BridgeCodecEncode, AppHelloHasTheExactBytesAndHeader) {
    const auto message = BridgeMessage::hello(samples::appHello(BridgeState::paired));
    const auto payload = BridgeCodec::encode(message);
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(*payload, QByteArray(R"({"app":"orbly","features":["code","link"],"state":"paired","type":"hello","v":1})"));
    EXPECT_EQ(payload->size(), 80);

    const auto frame = BridgeFrame::encode(message);
    // The header is the payload length in four bytes, high byte first, and does not count itself:
    // 80 bytes give 00000050.
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->left(4), QByteArray::fromHex("00000050"));
    EXPECT_EQ(frame->mid(4), *payload);
}

TEST(BridgeCodecEncode, WritesEveryFieldOfACodeSortedAndLeavesAbsentOnesOut) {
    BridgeCode code = samples::code();
    // Optional fields without a value must vanish from the output, not appear as null. A false
    // such as newSender is still written, and accountColor keeps its mixed case.
    code.account.reset();
    code.clearAfter.reset();
    const auto payload = BridgeCodec::encode(BridgeMessage::code(code));
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(*payload, QByteArray(R"({"accountColor":"#1A2b3C","code":"7Q4ZK9","display":"7Q4 ZK9",)"
                                   R"("expiresAt":2000,"id":"0123abcd-4567-89ef-0123-456789abcdef",)"
                                   R"("newSender":false,"sender":"Northwind Billing","type":"code","v":1,"verified":true})"));
}

TEST(BridgeCodecEncode, EmptyFeaturesAreWrittenAndSlashesAreNotEscaped) {
    // The values stand in the order app, appVersion, features, state. An empty feature list is
    // written as [], while the missing state leaves no key behind.
    BridgeHello hello{QStringLiteral("parcelle"), QStringLiteral("2.1/beta"), {}, std::nullopt};
    const auto payload = BridgeCodec::encode(BridgeMessage::hello(hello));
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(*payload, QByteArray(R"({"app":"parcelle","appVersion":"2.1/beta","features":[],"type":"hello","v":1})"));
}

TEST(BridgeCodecEncode, EventAndStatusRecords) {
    EXPECT_EQ(BridgeCodec::encode(BridgeMessage::event(QString::fromLatin1(samples::kId), BridgeEvent::copied)).value(),
              QByteArray(R"({"event":"copied","id":"0123abcd-4567-89ef-0123-456789abcdef","type":"event","v":1})"));
    EXPECT_EQ(BridgeCodec::encode(BridgeMessage::status(BridgeState::off)).value(),
              QByteArray(R"({"state":"off","type":"status","v":1})"));
}

TEST(BridgeCodecEncode, RefusesInvalidMessagesButSizeComesFirst) {
    BridgeCode shortCode = samples::code();
    // Three characters are one below the shortest code allowed, and the rest of the sample stays
    // as it was, so the error must name this field.
    shortCode.code = "123";
    EXPECT_EQ(BridgeCodec::encode(BridgeMessage::code(shortCode)).error(),
              BridgeError::invalidField(QStringLiteral("code")));

    // Both too large and invalid: the size is checked before the rules.
    BridgeCode huge = shortCode;
    // 3000 letters put the payload over the size limit and also break the 120-character rule for a
    // sender. Reporting the size shows that the length check wins over both bad fields.
    huge.sender = QString(3000, QLatin1Char('a'));
    const auto tooLarge = BridgeCodec::encode(BridgeMessage::code(huge));
    ASSERT_FALSE(tooLarge.has_value());
    EXPECT_EQ(tooLarge.error().kind, BridgeError::Kind::frameTooLarge);
    // The count covers the whole payload with its keys and quotes, so it is larger than the sender
    // alone.
    EXPECT_GT(tooLarge.error().count, 3000);
    // The frame encoder passes the codec's error on unchanged.
    EXPECT_EQ(BridgeFrame::encode(BridgeMessage::code(huge)).error(), tooLarge.error());
}

TEST(BridgeCodecEncode, EveryMessageRoundTrips) {
    BridgeHello peerHello{QStringLiteral("parcelle"), QStringLiteral("3.0"), {QStringLiteral("code")}, BridgeState::pending};
    // Decoding trims and cleans names and lowercases hosts, so a message comes back equal only if
    // its texts are already in that form. Samples added here must keep to it. The two hellos cover
    // one built for the app and one with a peer's version and pending state.
    const std::vector<BridgeMessage> messages{
        BridgeMessage::hello(samples::appHello(BridgeState::paired)),
        BridgeMessage::hello(peerHello),
        BridgeMessage::code(samples::code()),
        BridgeMessage::link(samples::link()),
        BridgeMessage::revoke(QString::fromLatin1(samples::kId)),
        BridgeMessage::event(QString::fromLatin1(samples::kId), BridgeEvent::expired),
        BridgeMessage::status(BridgeState::pending),
    };
    for (const auto& message : messages) {
        const auto payload = BridgeCodec::encode(message);
        ASSERT_TRUE(payload.has_value()) << message.description().toStdString();
        const auto decoded = BridgeCodec::decode(*payload);
        ASSERT_TRUE(decoded.has_value()) << message.description().toStdString();
        EXPECT_EQ(*decoded, message) << message.description().toStdString();
    }
}

// --- Decoding ---------------------------------------------------------------------------------

struct DecodeFailure {
    // Printed when a case fails, since the payloads alone are hard to tell apart.
    const char* name;
    QByteArray payload;
    BridgeError error;
};

// The rows fix the order of checks. The payload must be a JSON object, then v must be a whole
// number, then the version must be known, so version 2 is reported even with a nonsense type. A
// missing or non-text type and a known key of the wrong JSON type count as invalid JSON, even if
// this type of message does not use the key. After that come an unknown type and the required
// fields.
TEST(BridgeCodecDecode, RefusesWithTheRightError) {
    // Shortens the rows below: the error carries the name of the refused key, and the comparison
    // includes that name.
    const auto field = [](const char* key) { return BridgeError::invalidField(QString::fromLatin1(key)); };
    // Rows with two missing keys show which is asked for first: id before code, sender before
    // host, and sender or host before expiresAt. An event without an id is refused for the id
    // although its name is unknown too. The expiresAt of 9223372036854775808 is one more than a
    // signed 64-bit integer can hold and must be refused, not wrapped or rounded.
    const std::vector<DecodeFailure> cases{
        {"not JSON", "hello", BridgeError::invalidJSON()},
        {"a JSON array", "[1,2]", BridgeError::invalidJSON()},
        {"a JSON string", R"("code")", BridgeError::invalidJSON()},
        {"trailing text", R"({"v":1,"type":"revoke","id":"0123abcd"} x)", BridgeError::invalidJSON()},
        {"v missing", bytesOf(with(codeRecord(), {{"v", kRemove}})), field("v")},
        {"v a string", bytesOf(with(codeRecord(), {{"v", "1"}})), field("v")},
        {"v a fraction", bytesOf(with(codeRecord(), {{"v", 1.5}})), field("v")},
        {"v a boolean", bytesOf(with(codeRecord(), {{"v", true}})), field("v")},
        {"v null", bytesOf(with(codeRecord(), {{"v", nullptr}})), field("v")},
        {"v 2 before an unknown type", R"({"v":2,"type":"nonsense"})", BridgeError::unsupportedVersion(2)},
        {"v negative", bytesOf(with(codeRecord(), {{"v", -7}})), BridgeError::unsupportedVersion(-7)},
        {"type missing", R"({"v":1,"id":"0123abcd"})", BridgeError::invalidJSON()},
        {"type not a string", R"({"v":1,"type":5})", BridgeError::invalidJSON()},
        {"known key of the wrong type", bytesOf(with(codeRecord(), {{"verified", "yes"}})), BridgeError::invalidJSON()},
        {"wrong type in an unused key", R"({"v":1,"type":"revoke","id":"0123abcd","features":"code"})",
         BridgeError::invalidJSON()},
        {"feature that is not a text", R"({"v":1,"type":"hello","app":"parcelle","features":["code",1]})",
         BridgeError::invalidJSON()},
        {"expiresAt with a fraction", bytesOf(with(codeRecord(), {{"expiresAt", 1.5}})), BridgeError::invalidJSON()},
        {"expiresAt beyond 64 bits", R"({"v":1,"type":"code","id":"0123abcd","code":"123456","sender":"A","expiresAt":9223372036854775808})",
         BridgeError::invalidJSON()},
        {"unknown type", R"({"v":1,"type":"nonsense"})", BridgeError::unknownType(QStringLiteral("nonsense"))},
        {"type in another case", R"({"v":1,"type":"Code"})", BridgeError::unknownType(QStringLiteral("Code"))},
        {"hello without app", R"({"v":1,"type":"hello"})", field("app")},
        {"hello with an unknown state", R"({"v":1,"type":"hello","app":"parcelle","state":"Paired"})", field("state")},
        {"code without id and code", bytesOf(with(codeRecord(), {{"id", kRemove}, {"code", kRemove}})), field("id")},
        {"code without code", bytesOf(with(codeRecord(), {{"code", kRemove}})), field("code")},
        {"code without sender", bytesOf(with(codeRecord(), {{"sender", kRemove}, {"expiresAt", kRemove}})), field("sender")},
        {"code without expiresAt", bytesOf(with(codeRecord(), {{"expiresAt", kRemove}})), field("expiresAt")},
        {"link without host", bytesOf(with(linkRecord(), {{"host", kRemove}, {"expiresAt", kRemove}})), field("host")},
        {"link without sender", bytesOf(with(linkRecord(), {{"sender", kRemove}, {"host", kRemove}})), field("sender")},
        {"link without expiresAt", bytesOf(with(linkRecord(), {{"expiresAt", kRemove}})), field("expiresAt")},
        {"revoke without id", R"({"v":1,"type":"revoke"})", field("id")},
        {"event without id is refused before the event", R"({"v":1,"type":"event","event":"nonsense"})", field("id")},
        {"event with an unknown name", R"({"v":1,"type":"event","id":"0123abcd","event":"read"})", field("event")},
        {"event without a name", R"({"v":1,"type":"event","id":"0123abcd"})", field("event")},
        {"status without state", R"({"v":1,"type":"status"})", field("state")},
        {"status with an unknown state", R"({"v":1,"type":"status","state":"on"})", field("state")},
    };
    for (const auto& c : cases) {
        const auto decoded = BridgeCodec::decode(c.payload);
        // Reading the error of a decoded message would be invalid, so the test stops at the first
        // payload that is wrongly accepted.
        ASSERT_FALSE(decoded.has_value()) << c.name;
        EXPECT_EQ(decoded.error(), c.error) << c.name << ": got " << decoded.error().description().toStdString();
    }
}

TEST(BridgeCodecDecode, PayloadOverTheLimitIsTooLarge) {
    QByteArray payload = bytesOf(codeRecord());
    // Spaces after the object are legal JSON, so the padded record has no fault but its length. At
    // 2049 bytes it is refused, and with one space less, at 2048, the same record passes: the
    // limit itself is allowed.
    payload.append(QByteArray(2049 - payload.size(), ' '));
    ASSERT_EQ(payload.size(), 2049);
    EXPECT_EQ(BridgeCodec::decode(payload).error(), BridgeError::frameTooLarge(2049));
    payload.chop(1);
    EXPECT_TRUE(BridgeCodec::decode(payload).has_value());
}

TEST(BridgeCodecDecode, FillsDefaultsAndTakesWholeNumbersInAnyForm) {
    // A version written as 1.0 counts as 1, since only the value has to be whole. The unknown key
    // extra is skipped, whatever it holds.
    const auto hello = BridgeCodec::decode(R"({"v":1.0,"type":"hello","app":"parcelle","extra":{"x":[1]}})");
    ASSERT_TRUE(hello.has_value());
    ASSERT_NE(hello->asHello(), nullptr);
    EXPECT_EQ(*hello->asHello(), (BridgeHello{QStringLiteral("parcelle"), std::nullopt, {}, std::nullopt}));

    // The floating-point 1.7e9 is written with a decimal point, so the decoder has to accept a
    // number in that form and turn it into the integer 1700000000. Compare 1.5, which is refused.
    const auto code = BridgeCodec::decode(bytesOf(with(codeRecord(), {{"expiresAt", 1.7e9}, {"account", nullptr}})));
    ASSERT_TRUE(code.has_value());
    // The pointer leads to the code held by the decoded message, so that message has to stay alive
    // while the fields are read.
    const BridgeCode* decoded = code->asCode();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->display, "123456");  // the code stands in for a missing display
    EXPECT_EQ(decoded->expiresAt, 1700000000);
    EXPECT_FALSE(decoded->verified);
    EXPECT_FALSE(decoded->newSender);
    EXPECT_FALSE(decoded->account.has_value());  // null is absent
    EXPECT_FALSE(decoded->clearAfter.has_value());
}

TEST(BridgeCodecDecode, CleansSenderAndAccountAndLowercasesTheHost) {
    // The sender ends in a right-to-left override between the name and a space. Both have to go,
    // or the override could turn round the text shown after the name.
    const auto code = BridgeCodec::decode(bytesOf(with(codeRecord(), {{"sender", " Alice\u202E "}, {"account", "\u200E\t"}})));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->asCode()->sender, QStringLiteral("Alice"));
    // An account that cleans to nothing stays, empty.
    EXPECT_EQ(code->asCode()->account, QString());

    // The literal is split after \x01 because the B of Bob is a hex digit and would join the
    // escape.
    const auto link = BridgeCodec::decode(bytesOf(with(linkRecord(), {{"host", "Accounts.EXAMPLE.com"}, {"sender", "\x01" "Bob\n"}})));
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->asLink()->host, QStringLiteral("accounts.example.com"));
    EXPECT_EQ(link->asLink()->sender, QStringLiteral("Bob"));
}

TEST(BridgeCodecClean, DropsControlAndDirectionCharactersAndTrims) {
    // Trimming covers Unicode spaces such as U+00A0, U+2028 and U+3000, not just the ASCII one,
    // while a space inside a name stays. Control characters are dropped wherever they stand,
    // including U+0000 in mid-word and the range that holds U+0085 and U+009F. A text made only of
    // direction marks becomes empty.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral(" Alice\u202E "), QStringLiteral("Alice")},
        {QStringLiteral("\u2066Ev\u0000e\u2069"), QStringLiteral("Eve")},
        {QStringLiteral("\u00A0\u2028Zoë 🙂\u3000"), QStringLiteral("Zoë 🙂")},
        {QStringLiteral("a\u0085b\u009Fc\u007F"), QStringLiteral("abc")},
        {QStringLiteral("Ali ce"), QStringLiteral("Ali ce")},
        {QStringLiteral("\u200F\u200E\u202A\u202B\u202C\u202D\u2067\u2068"), QString()},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(BridgeCodec::cleanText(input), expected) << input.toStdString();
    }
}

// --- Validation -------------------------------------------------------------------------------

struct FieldCase {
    // Shown in the failure message to identify the row.
    const char* name;
    json patch;
    const char* failingKey;  // nullptr: passes
};

// Lays each patch over the same base and decodes the result, so a case differs from a valid record
// only in the keys it names. A refusal must be an invalidField error with the expected key;
// another kind of error does not pass. A payload wrongly accepted ends this helper and skips its
// remaining rows, but the calling test goes on.
void expectFieldCases(const json& base, const std::vector<FieldCase>& cases) {
    for (const auto& c : cases) {
        const auto decoded = BridgeCodec::decode(bytesOf(with(base, c.patch)));
        if (c.failingKey == nullptr) {
            EXPECT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error().description().toStdString();
        } else {
            ASSERT_FALSE(decoded.has_value()) << c.name;
            EXPECT_EQ(decoded.error(), BridgeError::invalidField(QString::fromLatin1(c.failingKey))) << c.name;
        }
    }
}

TEST(BridgeCodecValidate, CodeRules) {
    // Shows that the limit of 120 counts characters as a reader sees them. Each emoji is three
    // code points and 11 bytes in UTF-8, so 120 of them take 1320 bytes and the whole record still
    // fits into the 2048-byte limit. Counting bytes, UTF-16 units or code points would refuse this
    // sender.
    const std::string emoji120 = [] {
        std::string s;
        for (int i = 0; i < 120; ++i) {
            s += "👩‍💻";  // one character of several code points
        }
        return s;
    }();
    // Limits are tested on both sides: id 8 to 64 hex digits in either case, code 4 to 12 ASCII
    // letters or digits, display up to 16 characters, clearAfter 0 to 3600. The accented letter
    // and the fullwidth digit are there because a Unicode-aware letter or digit test would accept
    // them. The last rows hold two faults each and fix the order id, code; display, sender;
    // accountColor, clearAfter.
    expectFieldCases(codeRecord(), {
        {"id of 8 hex digits", {{"id", "0123abcd"}}, nullptr},
        {"id of 64", {{"id", std::string(64, 'F')}}, nullptr},
        {"id of 7", {{"id", "0123abc"}}, "id"},
        {"id of 65", {{"id", std::string(65, 'a')}}, "id"},
        {"id with a letter past f", {{"id", "0123abcg"}}, "id"},
        {"id with a space", {{"id", "0123 abcd"}}, "id"},
        {"code of 4", {{"code", "Ab12"}}, nullptr},
        {"code of 12", {{"code", "ABCDEF123456"}}, nullptr},
        {"code of 3", {{"code", "123"}}, "code"},
        {"code of 13", {{"code", "ABCDEF1234567"}}, "code"},
        {"code with an accented letter", {{"code", "12é456"}}, "code"},
        {"code with a fullwidth digit", {{"code", "12３456"}}, "code"},
        {"code with a dash", {{"code", "123-456"}}, "code"},
        {"display with a space", {{"display", "123 456"}}, nullptr},
        {"display empty", {{"display", ""}}, nullptr},
        {"display of 16", {{"display", "1234 5678 9012 3"}}, nullptr},
        {"display of 17", {{"display", "1234 5678 9012 34"}}, "display"},
        {"display with a dash", {{"display", "123-456"}}, "display"},
        {"display with a no-break space", {{"display", "123\u00A0456"}}, "display"},
        {"sender of 120 characters", {{"sender", emoji120}}, nullptr},
        {"sender of 121 characters", {{"sender", emoji120 + "x"}}, "sender"},
        {"empty sender", {{"sender", ""}}, nullptr},
        {"account of 121", {{"account", std::string(121, 'a')}}, "account"},
        {"account colour", {{"accountColor", "#A1b2C3"}}, nullptr},
        {"account colour of five digits", {{"accountColor", "#A1b2C"}}, "accountColor"},
        {"account colour without #", {{"accountColor", "A1b2C3"}}, "accountColor"},
        {"account colour not hex", {{"accountColor", "#A1b2CG"}}, "accountColor"},
        {"clearAfter -1", {{"clearAfter", -1}}, "clearAfter"},
        {"clearAfter 0", {{"clearAfter", 0}}, nullptr},
        {"clearAfter 3600", {{"clearAfter", 3600}}, nullptr},
        {"clearAfter 3601", {{"clearAfter", 3601}}, "clearAfter"},
        {"bad id comes before a bad code", {{"id", "x"}, {"code", "x"}}, "id"},
        {"bad display comes before a bad sender", {{"display", "-"}, {"sender", std::string(121, 'a')}}, "display"},
        {"bad account colour comes before clearAfter", {{"accountColor", "#"}, {"clearAfter", -1}}, "accountColor"},
    });
}

TEST(BridgeCodecValidate, LinkHelloAndOtherRules) {
    // The Kelvin sign U+212A becomes a plain k under Unicode lowercasing, so an ASCII check made
    // only after that would let the host pass. A host of 253 equal letters is accepted, which
    // shows that the total length is limited but not the length between dots. With two faults the
    // sender is named before the account, and the account colour before the host.
    expectFieldCases(linkRecord(), {
        {"host of 253", {{"host", std::string(253, 'a')}}, nullptr},
        {"host of 254", {{"host", std::string(254, 'a')}}, "host"},
        {"empty host", {{"host", ""}}, "host"},
        {"host with a space", {{"host", "exa mple.com"}}, "host"},
        {"host with a port", {{"host", "example.com:443"}}, "host"},
        {"host with a kelvin sign", {{"host", "\u212Aey.com"}}, "host"},
        {"account colour before host", {{"accountColor", "red"}, {"host", " "}}, "accountColor"},
        {"sender before account", {{"sender", std::string(121, 'a')}, {"account", std::string(121, 'a')}}, "sender"},
    });
    // The smallest hello the codec takes: appVersion, features and state are optional.
    const json hello{{"v", 1}, {"type", "hello"}, {"app", "parcelle"}};
    // An empty app passes although a missing one is refused, so the key must be there but may hold
    // nothing. The feature limit counts entries, and repeated ones are neither merged nor refused:
    // 16 times "x" passes, 17 times does not.
    expectFieldCases(hello, {
        {"empty app", {{"app", ""}}, nullptr},
        {"app of 121", {{"app", std::string(121, 'p')}}, "app"},
        {"16 features", {{"features", std::vector<std::string>(16, "x")}}, nullptr},
        {"17 features", {{"features", std::vector<std::string>(17, "x")}}, "features"},
    });
    // The id rule is not limited to code records: four digits are too few here as well.
    expectFieldCases(json{{"v", 1}, {"type", "revoke"}, {"id", "0123abcd"}},
                     {{"revoke with a short id", {{"id", "0123"}}, "id"}});
    // This id has the right length of eight, so only the letters outside a to f can cause the
    // refusal.
    expectFieldCases(json{{"v", 1}, {"type", "event"}, {"id", "0123abcd"}, {"event", "shown"}},
                     {{"event with a bad id", {{"id", "zzzzzzzz"}}, "id"}});
}

}  // namespace
}  // namespace orbly
