/*
 * Pins down the value types that dictation passes around, above all their JSON form and the rules
 * for building them. Requests derive a writing mode from the app category, contexts and audio
 * inputs are encoded and decoded with strict errors, and segments are gathered by a transcript
 * into final and still-changing text. Error messages and permission lists are checked word for
 * word and in order. JSON checks compare exact strings where the stored shape matters and round
 * trips where it is enough that nothing is lost.
 */
#include "kit/dictation/dictation_context.h"
#include "kit/dictation/dictation_error.h"
#include "kit/dictation/dictation_event.h"
#include "kit/dictation/dictation_request.h"
#include "kit/dictation/dictation_transcript.h"
#include "kit/foundation/json.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

// Everything except the category is fixed, so a difference between two requests can come from the
// category alone.
DictationContext contextOf(AppCategory category) {
    return DictationContext(QStringLiteral("com.example.app"), QStringLiteral("Example"), 42, std::nullopt, category);
}

// An absent mode is filled in while the request is built, so readers of request.mode find a
// concrete value and need not look at the category.
TEST(DictationRequest, ModeComesFromTheCategoryUnlessGiven) {
    const struct {
        AppCategory category;
        DictationMode mode;
    } cases[] = {
        {AppCategory::chat, DictationMode::casual},   {AppCategory::workChat, DictationMode::casual},
        {AppCategory::email, DictationMode::formal},  {AppCategory::code, DictationMode::prompt},
        {AppCategory::aiPrompt, DictationMode::prompt}, {AppCategory::docs, DictationMode::plain},
        {AppCategory::other, DictationMode::plain},
    };
    for (const auto& c : cases) {
        const DictationRequest request(DictationLocale(), contextOf(c.category), std::nullopt,
                                       DictationPurpose::dictation, DictationAudioInput::microphone(), {});
        EXPECT_EQ(request.mode, c.mode) << toString(c.category).toStdString();
    }
    // The code category would give prompt, so getting formal shows that an explicit choice wins.
    const DictationRequest explicitMode(DictationLocale(), contextOf(AppCategory::code), DictationMode::formal,
                                        DictationPurpose::dictation, DictationAudioInput::microphone(), {});
    EXPECT_EQ(explicitMode.mode, DictationMode::formal);
}

TEST(DictationEnums, RawValuesAreTheCaseNamesExactly) {
    // Runs over the full lists, so a case added to them with a name in just one direction fails
    // here.
    for (AppCategory category : allAppCategories) {
        EXPECT_EQ(appCategoryFromString(toString(category)), category);
    }
    for (DictationMode mode : allDictationModes) {
        EXPECT_EQ(dictationModeFromString(toString(mode)), mode);
    }
    // Fixes the actual spelling: the round trip above would still pass if both directions were
    // renamed together, yet stored data would no longer be readable.
    EXPECT_EQ(toString(AppCategory::workChat), u"workChat");
    // Matching is case-sensitive, and an unknown name gives no value, not a fallback category.
    EXPECT_EQ(appCategoryFromString(u"WorkChat"), std::nullopt);
    EXPECT_EQ(dictationPurposeFromString(u"callTranscript"), DictationPurpose::callTranscript);
    EXPECT_EQ(dictationPurposeFromString(u""), std::nullopt);
}

// Code that compares hosts can rely on lower case for contexts built in the program, but not for
// decoded ones, which keep what was stored.
TEST(DictationContext, HostIsLowerCasedByTheInitialiserButKeptByDecoding) {
    const DictationContext built(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Mail.Example.COM"),
                                 AppCategory::email);
    EXPECT_EQ(built.webHost, QStringLiteral("mail.example.com"));

    const auto decoded = DictationContext::decode(
        nlohmann::json{{"webHost", "Mail.Example.COM"}, {"category", "email"}, {"processID", 7}});
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(decoded->webHost, QStringLiteral("Mail.Example.COM"));
    EXPECT_EQ(decoded->processID, 7);
    // A key missing from the JSON decodes to an empty optional, while category is required.
    EXPECT_EQ(decoded->bundleID, std::nullopt);
}

TEST(DictationContext, EncodingLeavesAbsentFieldsOutAndRoundTrips) {
    // Absent optionals are left out instead of being written as null, which leaves the category as
    // the sole key.
    EXPECT_EQ(writeJson(DictationContext::unknown().encode()).value(), R"({"category":"other"})");
    // Uses a negative process ID and a name with a non-ASCII symbol, so sign and encoding are part
    // of the round trip.
    const DictationContext full(QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack ✨"), -5,
                                QStringLiteral("app.slack.com"), AppCategory::workChat);
    EXPECT_EQ(DictationContext::decode(full.encode()), full);
}

// An error names the key at fault and separates three cases: the key is missing, its JSON type is
// wrong, or the type fits but the value does not.
TEST(DictationContext, BadJsonIsRefusedWithTheKey) {
    using Kind = CallCodingError::Kind;
    // For processID, 4294967296 is 2 to the power of 32 and too large for a 32-bit integer, and
    // 1.5 is a number but not whole: both are invalid values. The string "1" is the wrong type and
    // is not converted.
    const struct {
        nlohmann::json json;
        CallCodingError error;
    } cases[] = {
        {nlohmann::json::object(), {Kind::missing, "category"}},
        {{{"category", "Email"}}, {Kind::invalidValue, "category"}},
        {{{"category", "email"}, {"bundleID", 3}}, {Kind::wrongType, "bundleID"}},
        {{{"category", "email"}, {"processID", 4294967296LL}}, {Kind::invalidValue, "processID"}},
        {{{"category", "email"}, {"processID", 1.5}}, {Kind::invalidValue, "processID"}},
        {{{"category", "email"}, {"processID", "1"}}, {Kind::wrongType, "processID"}},
    };
    for (const auto& c : cases) {
        const auto decoded = DictationContext::decode(c.json);
        ASSERT_FALSE(decoded) << c.json.dump();
        EXPECT_EQ(decoded.error(), c.error) << c.json.dump();
    }
    // Null reads as absent.
    EXPECT_TRUE(DictationContext::decode({{"category", "email"}, {"appName", nullptr}}));
}

// The key itself says which kind of input it is; its object holds the details, and is empty for
// the microphone.
TEST(DictationAudioInput, JsonHoldsExactlyOneKey) {
    const auto mic = DictationAudioInput::microphone();
    const auto call = DictationAudioInput::external(QStringLiteral("call"));
    EXPECT_EQ(writeJson(mic.encode()).value(), R"({"microphone":{}})");
    EXPECT_EQ(writeJson(call.encode()).value(), R"({"external":{"track":"call"}})");
    EXPECT_EQ(DictationAudioInput::decode(call.encode()), call);
    EXPECT_EQ(DictationAudioInput::decode(mic.encode()), mic);
    EXPECT_NE(call, DictationAudioInput::external(QStringLiteral("you")));

    // Two keys at once are ambiguous and none says nothing, so both are refused with one error for
    // the whole input instead of picking a winner.
    for (const nlohmann::json& bad : {
             nlohmann::json{{"microphone", nlohmann::json::object()}, {"external", {{"track", "you"}}}},
             nlohmann::json::object(),
         }) {
        const auto decoded = DictationAudioInput::decode(bad);
        ASSERT_FALSE(decoded) << bad.dump();
        EXPECT_EQ(decoded.error(), (CallCodingError{CallCodingError::Kind::wrongType, "audioInput"}));
    }
    // An external input without its track name cannot be told from another one, so it is refused
    // as well.
    EXPECT_FALSE(DictationAudioInput::decode({{"external", nlohmann::json::object()}}));
}

TEST(DictationSegment, JsonLeavesAbsentTimesOut) {
    const DictationSegment partial(QStringLiteral("héllo 👋"), false);
    // The keys come out in alphabetical order, not in the order of the constructor, and the text
    // stays readable UTF-8 without escapes.
    EXPECT_EQ(writeJson(partial.encode()).value(), R"({"isFinal":false,"text":"héllo 👋"})");
    const DictationSegment final(QStringLiteral("done"), true, 0.5, 1.25, 0.75);
    EXPECT_EQ(DictationSegment::decode(final.encode()), final);
    // Whether a segment is final has no default; guessing would either lose text or fix words that
    // may still change.
    EXPECT_FALSE(DictationSegment::decode({{"text", "x"}}));
    // An optional time may be absent, but if present it must be a number.
    EXPECT_FALSE(DictationSegment::decode({{"text", "x"}, {"isFinal", true}, {"start", "0"}}));
}

// Takes UTF-16 literals that end in a zero character, since fromUtf16 is called without a length.
DictationSegment finalSegment(const char16_t* text) { return DictationSegment(QString::fromUtf16(text), true); }
DictationSegment partialSegment(const char16_t* text) { return DictationSegment(QString::fromUtf16(text), false); }

// Outer blanks are cut from each segment before joining, so " a" and "b " give "a b" with a single
// space.
TEST(DictationTranscript, JoinsTrimmedTextsWithOneSpace) {
    DictationTranscript transcript;
    EXPECT_TRUE(transcript.isEmpty());
    transcript.apply(finalSegment(u" a"));
    transcript.apply(finalSegment(u"b "));
    // A blank partial adds no text and no trailing space, though it is still applied.
    transcript.apply(partialSegment(u"  "));
    EXPECT_EQ(transcript.text(), u"a b");
    EXPECT_EQ(transcript.volatileText(), u"");
    EXPECT_FALSE(transcript.isEmpty());

    // Replaces the earlier partial and follows the final text in text(), while finalText() stays
    // as it was.
    transcript.apply(partialSegment(u"\tc d "));
    EXPECT_EQ(transcript.text(), u"a b c d");
    EXPECT_EQ(transcript.finalText(), u"a b");
    EXPECT_EQ(transcript.volatileText(), u"c d");
}

// A final segment ends the current partial even when it has no words of its own, so "tw"
// disappears and no empty entry is stored.
TEST(DictationTranscript, BlankFinalOnlyClearsThePartial) {
    DictationTranscript transcript;
    transcript.apply(finalSegment(u"one"));
    transcript.apply(partialSegment(u"tw"));
    // The last character is an ideographic space, so blank means Unicode whitespace and not just
    // ASCII.
    transcript.apply(finalSegment(u" \n \u3000"));
    EXPECT_EQ(transcript.finalSegments.size(), 1u);
    EXPECT_EQ(transcript.volatileSegment, std::nullopt);
    EXPECT_EQ(transcript.text(), u"one");
}

// Trimming spares line breaks at the edge of a segment that has words. The joining space is still
// added, which gives "line", a break, then " next".
TEST(DictationTranscript, LineBreaksSurviveJoiningAndOtherEventsAreIgnored) {
    DictationTranscript transcript;
    transcript.apply(DictationEvent::segmentOf(finalSegment(u"line\n")));
    transcript.apply(DictationEvent::segmentOf(finalSegment(u"next")));
    transcript.apply(DictationEvent::levelOf(0.5));
    // A failure does not clear the transcript, not even one that reports no speech; reacting to it
    // is left to the owner of the transcript.
    transcript.apply(DictationEvent::failed(DictationError::of(DictationError::Kind::noSpeech)));
    EXPECT_EQ(transcript.finalText(), u"line\n next");
    EXPECT_EQ(transcript.finalSegments.size(), 2u);
}

// Messages are short texts for the user. For engine failures the detail is left out, so "external:
// boom" and an empty detail read the same.
TEST(DictationError, MessagesAndEquality) {
    using Kind = DictationError::Kind;
    const struct {
        DictationError error;
        const char* message;
    } cases[] = {
        {DictationError::permissionDenied(SystemPermission::microphone), "Allow the microphone to dictate"},
        {DictationError::permissionDenied(SystemPermission::speechRecognition), "Allow Speech Recognition to dictate"},
        {DictationError::permissionDenied(SystemPermission::accessibility), "Allow Accessibility to insert"},
        {DictationError::permissionDenied(SystemPermission::inputMonitoring), "Allow Input Monitoring for this key"},
        {DictationError::permissionDenied(SystemPermission::systemAudioRecording), "Allow system audio recording"},
        {DictationError::engine(QStringLiteral("external: boom")), "Dictation failed"},
        {DictationError::engine(QString()), "Dictation failed"},
        {DictationError::of(Kind::microphoneBusy), "Mic busy"},
        {DictationError::of(Kind::noSpeech), "No speech"},
        {DictationError::of(Kind::secureField), "Secure field \u2014 not inserted"},
        {DictationError::of(Kind::localeUnavailable), "Not available offline"},
        {DictationError::of(Kind::assetsMissing), "Speech model not installed"},
        {DictationError::of(Kind::unsupportedSystem), "Needs a newer system"},
        {DictationError::of(Kind::timeLimit), "Stopped at 10 minutes"},
        {DictationError::of(Kind::insertionFailed), "Couldn't insert the text"},
        {DictationError::of(Kind::cancelled), "Cancelled"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), QString::fromUtf8(c.message));
    }
    // The detail hidden from the message still counts in comparison, so two different engine
    // failures are not treated as one.
    EXPECT_NE(DictationError::engine(QStringLiteral("a")), DictationError::engine(QStringLiteral("b")));
    EXPECT_NE(DictationError::permissionDenied(SystemPermission::microphone),
              DictationError::permissionDenied(SystemPermission::accessibility));
}

// Order is part of the contract, as array comparison goes position by position. Recording system
// audio belongs to call transcripts alone; the microphone comes first in both sets.
TEST(SystemPermission, SetsKeepTheirOrder) {
    EXPECT_EQ(dictationPermissionSet,
              (std::array{SystemPermission::microphone, SystemPermission::speechRecognition,
                          SystemPermission::accessibility, SystemPermission::inputMonitoring}));
    EXPECT_EQ(callTranscriptPermissionSet,
              (std::array{SystemPermission::microphone, SystemPermission::systemAudioRecording}));
}

}  // namespace
}  // namespace orbly
