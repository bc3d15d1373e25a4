/*
 * Covers the values that describe a call and its transcript: the key that ties a note to a call,
 * the title shown for it, equality, and the JSON form. A rule shared by calls and transcript turns
 * is that constructors normalise their input while decoding keeps what was stored. Host names are
 * lower-cased and times repaired only on construction, so code that reads decoded values cannot
 * count on either. Failed decoding reports the kind of error and the key concerned.
 */
#include "kit/calls/call_context.h"
#include "kit/calls/transcript_turn.h"

#include "kit/foundation/l10n.h"
#include "tests/kit/activities/activities_test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbly {
namespace {

using json = nlohmann::json;
using namespace Qt::Literals::StringLiterals;

class CallVocabularyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bundle is process-wide state; setting it before each test keeps expected English
        // text, such as the title "Call", independent of other tests.
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    }

    static CallContext context(std::optional<QString> app, std::optional<QString> name, std::optional<QString> host,
                               std::optional<CallCalendarEvent> event, QDateTime start = {}) {
        // The default argument is an invalid date, which stands for 09:05 UTC, so only tests that
        // care about the time need to pass one.
        if (!start.isValid()) {
            start = QDateTime(QDate(2025, 3, 7), QTime(9, 5), QTimeZone::utc());
        }
        return CallContext(QStringLiteral("C1"), CallDetectionSource::callApp, std::move(app), std::move(name),
                           std::move(host), std::move(event), start, {7, 42});
    }
    // The event starts at 09:00, five minutes before the default call start, and lasts 30 minutes.
    static CallCalendarEvent event(const char* title) {
        const QDateTime start(QDate(2025, 3, 7), QTime(9, 0), QTimeZone::utc());
        return {QStringLiteral("E1"), QString::fromUtf8(title), start, start.addSecs(1800), true};
    }
};

TEST_F(CallVocabularyTest, NoteKeys) {
    const Calendar berlin(QTimeZone("Europe/Berlin"));
    // The 59 seconds show that the key drops seconds and does not round: 09:05:59 gives T09:05.
    const QDateTime nineOhFive(QDate(2025, 3, 7), QTime(9, 5, 59), QTimeZone("Europe/Berlin"));
    // The key uses the first of these that is present: event, app identifier, host, then the word
    // "call". An event key holds no time, so calls that belong to the same event share one key;
    // the others add the local start minute.
    const struct {
        const char* what;
        CallContext call;
        const char* key;
    } cases[] = {
        {"app", context(u"com.apple.FaceTime"_s, std::nullopt, std::nullopt, std::nullopt, nineOhFive),
         "com.apple.FaceTime@2025-03-07T09:05"},
        {"app before host", context(u"org.mozilla.firefox"_s, u"Firefox"_s, u"meet.google.com"_s, std::nullopt,
                                    nineOhFive),
         "org.mozilla.firefox@2025-03-07T09:05"},
        {"host", context(std::nullopt, std::nullopt, u"Meet.Google.com"_s, std::nullopt, nineOhFive),
         "meet.google.com@2025-03-07T09:05"},
        {"neither", context(std::nullopt, std::nullopt, std::nullopt, std::nullopt, nineOhFive),
         "call@2025-03-07T09:05"},
        {"event wins", context(u"us.zoom.xos"_s, u"Zoom"_s, u"zoom.us"_s, event("Sync"), nineOhFive), "event:E1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call.noteKey(berlin), QString::fromUtf8(c.key)) << c.what;
    }

    // One instant, two zones an hour apart: the date part differs.
    const QDateTime instant(QDate(2025, 3, 7), QTime(23, 59), QTimeZone::utc());
    const CallContext call = context(std::nullopt, std::nullopt, std::nullopt, std::nullopt, instant);
    EXPECT_EQ(call.noteKey(Calendar(QTimeZone::utc())), u"call@2025-03-07T23:59");
    // 23:59 UTC plus 3600 seconds is 00:59 on the next day. The key depends on the calendar's
    // zone, so looking up a note by key needs the zone it was made with.
    EXPECT_EQ(call.noteKey(Calendar(QTimeZone(3600))), u"call@2025-03-08T00:59");
}

TEST_F(CallVocabularyTest, DisplayTitles) {
    // Presence decides, not content: an empty event title or app name still wins over what follows
    // it. The app identifier is never used as a title, so a call with only "a" falls through to
    // "Call".
    const struct {
        const char* what;
        CallContext call;
        const char* title;
    } cases[] = {
        {"empty event title wins", context(u"a"_s, u"Zoom"_s, u"zoom.us"_s, event("")), ""},
        {"app name before host", context(u"a"_s, u"Zoom"_s, u"zoom.us"_s, std::nullopt), "Zoom"},
        {"empty app name counts", context(u"a"_s, u""_s, u"zoom.us"_s, std::nullopt), ""},
        {"host", context(std::nullopt, std::nullopt, u"zoom.us"_s, std::nullopt), "zoom.us"},
        {"nothing", context(u"a"_s, std::nullopt, std::nullopt, std::nullopt), "Call"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call.displayTitle(), QString::fromUtf8(c.title)) << c.what;
    }
}

TEST_F(CallVocabularyTest, ContextEqualityAndHostCase) {
    const CallContext call = context(u"a"_s, std::nullopt, u"Meet.GOOGLE.com"_s, std::nullopt);
    EXPECT_EQ(call.webHost, u"meet.google.com"_s);
    CallContext reordered = call;
    reordered.processIDs = {42, 7};
    // Process identifiers compare as a sequence, so the same two numbers in another order make a
    // different context.
    EXPECT_NE(call, reordered);
    CallContext otherEvent = call;
    otherEvent.calendarEvent = event("x");
    EXPECT_NE(call, otherEvent);
}

TEST_F(CallVocabularyTest, ContextCoding) {
    const CallContext bare(QStringLiteral("C1"), CallDetectionSource::manual, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, QDateTime(QDate(2025, 3, 7), QTime(9, 5, 7), QTimeZone::utc()),
                           {});
    const auto encoded = bare.encode();
    // The result must be checked before it is dereferenced below; the assertion ends the test if
    // encoding failed.
    ASSERT_TRUE(encoded);
    // Absent optional fields are left out rather than written as null, but an empty process list
    // is still written because decoding requires that key.
    EXPECT_EQ(*encoded, (json{{"id", "C1"}, {"source", "manual"}, {"startedAt", "2025-03-07T09:05:07Z"},
                              {"processIDs", json::array()}}));
    EXPECT_EQ(CallContext::decode(*encoded), bare);

    const CallContext full = context(u"us.zoom.xos"_s, u"Zoom"_s, u"zoom.us"_s, event("Sync"));
    const auto fullJson = full.encode();
    ASSERT_TRUE(fullJson);
    EXPECT_EQ(CallContext::decode(*fullJson), full);

    json mixedCase = *fullJson;
    mixedCase["webHost"] = "Zoom.US";
    // The constructor would have turned this host into "zoom.us"; decoding keeps the stored case,
    // so the two can compare unequal.
    EXPECT_EQ(CallContext::decode(mixedCase)->webHost, u"Zoom.US"_s);
    json nulls = *encoded;
    nulls["appName"] = nullptr;
    nulls["calendarEvent"] = nullptr;
    // An explicit null counts as absent for optional fields, so this equals the context without
    // them.
    EXPECT_EQ(CallContext::decode(nulls), bare);

    // Matching is case-sensitive, so "Manual" is rejected. 4294967296 is 2 to the power of 32, one
    // more than 32 bits can hold, and the whole list is refused. An error inside the event names
    // the inner key alone, without the path through "calendarEvent".
    const struct {
        const char* what;
        json object;
        CallCodingError error;
    } failures[] = {
        {"no processIDs", json{{"id", "C1"}, {"source", "manual"}, {"startedAt", "2025-03-07T09:05:07Z"}},
         {CallCodingError::Kind::missing, "processIDs"}},
        {"unknown source",
         json{{"id", "C1"}, {"source", "Manual"}, {"startedAt", "2025-03-07T09:05:07Z"}, {"processIDs", json::array()}},
         {CallCodingError::Kind::invalidValue, "source"}},
        {"pid out of range",
         json{{"id", "C1"}, {"source", "manual"}, {"startedAt", "2025-03-07T09:05:07Z"}, {"processIDs", {4294967296}}},
         {CallCodingError::Kind::invalidValue, "processIDs"}},
        {"bad date", json{{"id", "C1"}, {"source", "manual"}, {"startedAt", "yesterday"}, {"processIDs", json::array()}},
         {CallCodingError::Kind::invalidValue, "startedAt"}},
        {"event without link flag",
         json{{"id", "C1"},
              {"source", "manual"},
              {"startedAt", "2025-03-07T09:05:07Z"},
              {"processIDs", json::array()},
              {"calendarEvent",
               {{"id", "E"}, {"title", "T"}, {"start", "2025-03-07T09:00:00Z"}, {"end", "2025-03-07T10:00:00Z"}}}},
         {CallCodingError::Kind::missing, "hasMeetingLink"}},
    };
    for (const auto& c : failures) {
        const auto decoded = CallContext::decode(c.object);
        ASSERT_FALSE(decoded) << c.what;
        EXPECT_EQ(decoded.error(), c.error) << c.what << ": " << decoded.error().description();
    }
    EXPECT_EQ(failures[0].error.description(), "\"processIDs\" is missing");
    EXPECT_EQ(callDetectionSourceFromString(u"huddle"), CallDetectionSource::huddle);
}

TEST_F(CallVocabularyTest, TurnsNormaliseOnlyWhenMade) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A negative or NaN start becomes 0, and an end that is NaN or before the start becomes the
    // start. So (-1.5, -0.5) is stored as (0, 0), and (3, 2) as (3, 3).
    const struct {
        double start, end, storedStart, storedEnd;
    } cases[] = {{-1.5, -0.5, 0, 0}, {3, 2, 3, 3}, {nan, 5, 0, 5}, {2, nan, 2, 2}, {1, 4, 1, 4}};
    const Uuid id = Uuid::random();
    for (const auto& c : cases) {
        const TranscriptTurn turn(id, TranscriptSpeaker::you, std::nullopt, u"hi"_s, c.start, c.end, true, false);
        EXPECT_EQ(turn.start, c.storedStart) << c.start << ' ' << c.end;
        EXPECT_EQ(turn.end, c.storedEnd) << c.start << ' ' << c.end;
        // Since the stored end is not before the stored start, a constructed turn has no negative
        // duration; (2, NaN) gives 0.
        EXPECT_EQ(turn.duration(), c.storedEnd - c.storedStart);
    }

    // The text mixes accented letters with an emoji outside the basic plane, which takes two
    // UTF-16 units, to prove that the round trip loses nothing.
    const TranscriptTurn turn(id, TranscriptSpeaker::call, u"Ana"_s, u"Grüße 👋"_s, 1.5, 3.25, true, true);
    const json encoded = turn.encode();
    EXPECT_EQ(encoded["id"], id.toString());
    EXPECT_EQ(encoded["speaker"], "call");
    EXPECT_EQ(TranscriptTurn::decode(encoded), turn);

    json negative = encoded;
    negative["start"] = -2.0;
    negative.erase("speakerLabel");
    const auto decoded = TranscriptTurn::decode(negative);
    ASSERT_TRUE(decoded);
    // The constructor would have raised this start to 0. A missing speaker label is accepted,
    // whereas the missing star flag below is an error.
    EXPECT_EQ(decoded->start, -2.0);
    EXPECT_FALSE(decoded->speakerLabel);

    json noStar = encoded;
    noStar.erase("starred");
    EXPECT_EQ(TranscriptTurn::decode(noStar).error(), (CallCodingError{CallCodingError::Kind::missing, "starred"}));
    json you = encoded;
    you["speaker"] = "You";
    EXPECT_EQ(TranscriptTurn::decode(you).error(), (CallCodingError{CallCodingError::Kind::invalidValue, "speaker"}));
    json braces = encoded;
    braces["id"] = "{" + id.toString() + "}";
    // Only the bare form of the identifier written by encoding is accepted, not the same one in
    // braces.
    EXPECT_FALSE(TranscriptTurn::decode(braces));
}

}  // namespace
}  // namespace orbly
