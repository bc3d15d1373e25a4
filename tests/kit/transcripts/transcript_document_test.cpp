/*
 * Checks the stored form of a call transcript: its exact bytes, what the reader accepts or
 * refuses, and the values derived from a document in memory. A golden document and its golden text
 * anchor the tests; several of them parse that text, change one or more members, serialise it
 * again and decode the result. Writing and reading are deliberately not mirror images, since
 * encoding drops partial turns, fractions of a second and the audio flag. Failures come back as
 * values that hold one of several error types, so the tests compare type and content. The last
 * tests cover index rows, turn filters and building a document from a session.
 */
#include "kit/transcripts/transcript_document.h"

#include "kit/foundation/l10n.h"
#include "tests/kit/transcripts/transcript_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace orbly {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::turn;
using testing::utcTime;
using testing::weeklySync;
using json = nlohmann::json;
using Problem = TranscriptDocument::DecodingProblem;

// Parsing gives an optional that is dereferenced at start-up without a check, so these literals
// have to stay well-formed. They hold digits only, so their text is the same in upper and lower
// case.
const Uuid kTurnA = *Uuid::parse("11111111-1111-4111-8111-111111111111");
const Uuid kTurnB = *Uuid::parse("22222222-2222-4222-8222-222222222222");
const Uuid kTurnC = *Uuid::parse("33333333-3333-4333-8333-333333333333");
const Uuid kItem = *Uuid::parse("44444444-4444-4444-8444-444444444444");

// Every kind of member: optional ones present and absent, a summary, a partial turn,
// dates with fractions, slashes, non-ASCII text and audio marked as stored in memory.
TranscriptDocument golden() {
    // The fractions of 500 ms and more tell cutting off from rounding: 09:14:59.999 has to be
    // written as 09:14:59, whereas rounding would give 09:15:00. The partial turn stands between
    // two final ones, so that leaving it out must not disturb its neighbours.
    TranscriptDocument document(
        u"C0FFEE00-0000-4000-8000-000000000001"_s, u"8F0E2C4A-1B3D-4E5F-8A9B-0C1D2E3F4A5B"_s, u"event:evt/1"_s,
        u"Weekly sync / Q3"_s, CallDetectionSource::callApp, u"us.zoom.xos"_s, u"Zoom"_s, std::nullopt, u"evt/1"_s,
        u"en-US"_s, utcTime(9, 15, 0, 900), utcTime(9, 45, 30, 500),
        TranscriptConsentRecord{utcTime(9, 14, 59, 999), true, false},
        {
            TranscriptTurn(kTurnA, TranscriptSpeaker::you, std::nullopt, u"Hello / hi"_s, 0, 2.5, true, false),
            TranscriptTurn(kTurnB, TranscriptSpeaker::call, std::nullopt, u"still talk"_s, 2.6, 9.0, false, false),
            TranscriptTurn(kTurnC, TranscriptSpeaker::call, u"Speaker 2"_s, u"Grüße 日本 👍"_s, 3, 4.25, true, true),
        },
        TranscriptSummary{{u"Budget"_s}, {}, {{kItem, u"Send deck"_s, u"Me"_s, std::nullopt}}, utcTime(10, 0, 0, 700),
                          u"apple.foundationModels"_s});
    // Set to true here while the golden text says false, which shows that the writer does not copy
    // this flag.
    document.audioStored = true;
    return document;
}

// The exact output for golden(), also parsed as the valid starting point of later tests. Keys are
// sorted, colons have a space on both sides, slashes and non-ASCII text are not escaped, whole
// seconds have no decimal point, and there is no line break at the end. Absent optional members
// such as webHost and due do not appear. Since this is a raw string, re-indenting it changes the
// expected bytes.
const char* const kGoldenText = R"({
  "appBundleID" : "us.zoom.xos",
  "appName" : "Zoom",
  "audioStored" : false,
  "calendarEventID" : "evt/1",
  "callID" : "8F0E2C4A-1B3D-4E5F-8A9B-0C1D2E3F4A5B",
  "consent" : {
    "acknowledgedAt" : "2025-03-04T09:14:59Z",
    "noticeCopied" : true,
    "systemWideAudio" : false
  },
  "endedAt" : "2025-03-04T09:45:30Z",
  "id" : "C0FFEE00-0000-4000-8000-000000000001",
  "locale" : "en-US",
  "noteKey" : "event:evt/1",
  "schema" : "app.corvana.orbly.callTranscript",
  "source" : "callApp",
  "startedAt" : "2025-03-04T09:15:00Z",
  "summary" : {
    "actionItems" : [
      {
        "id" : "44444444-4444-4444-8444-444444444444",
        "owner" : "Me",
        "text" : "Send deck"
      }
    ],
    "decisions" : [],
    "generatedAt" : "2025-03-04T10:00:00Z",
    "model" : "apple.foundationModels",
    "overview" : [
      "Budget"
    ]
  },
  "title" : "Weekly sync / Q3",
  "turns" : [
    {
      "end" : 2.5,
      "id" : "11111111-1111-4111-8111-111111111111",
      "isFinal" : true,
      "speaker" : "you",
      "starred" : false,
      "start" : 0,
      "text" : "Hello / hi"
    },
    {
      "end" : 4.25,
      "id" : "33333333-3333-4333-8333-333333333333",
      "isFinal" : true,
      "speaker" : "call",
      "speakerLabel" : "Speaker 2",
      "starred" : true,
      "start" : 3,
      "text" : "Grüße 日本 👍"
    }
  ],
  "version" : 1
})";

// Gives compact text without spaces, so the decoding tests also show that the reader does not
// depend on the golden layout.
std::string write(const json& object) {
    return object.dump();
}

TEST(TranscriptDocument, EncodesTheGoldenFileByteForByte) {
    const TranscriptDocument document = golden();
    const auto bytes = document.encoded();
    ASSERT_TRUE(bytes.has_value()) << bytes.error().description();
    EXPECT_EQ(*bytes, kGoldenText);
    // Writing changed nothing in memory.
    EXPECT_EQ(document, golden());

    // Read back: the floored dates, the final turns only, audio not stored.
    const auto read = TranscriptDocument::decode(*bytes);
    ASSERT_TRUE(read.has_value()) << read.error().description();
    // Decoding cannot give golden() back, as the encoder left things out. The lines below apply
    // those same losses by hand, so a new loss or a value that unexpectedly survives makes the
    // comparison fail.
    TranscriptDocument expected = golden();
    expected.startedAt = utcTime(9, 15, 0);
    expected.endedAt = utcTime(9, 45, 30);
    expected.consent.acknowledgedAt = utcTime(9, 14, 59);
    expected.summary->generatedAt = utcTime(10, 0, 0);
    // Index 1 is the partial turn, the one that was never written.
    expected.turns.erase(expected.turns.begin() + 1);
    expected.audioStored = false;
    EXPECT_EQ(*read, expected);
}

// An empty list and an absent value are written differently: the turns member is there as an empty
// array, while an optional without a value has no key at all, not even a null.
TEST(TranscriptDocument, EmptyDocumentKeepsTheTurnsArrayAndLeavesOptionalsOut) {
    TranscriptDocument document = weeklySync();
    document.appBundleID.reset();
    document.appName.reset();
    const auto bytes = document.encoded();
    ASSERT_TRUE(bytes.has_value());
    const json object = json::parse(*bytes);
    EXPECT_EQ(object.at("turns"), json::array());
    for (const char* key : {"appBundleID", "appName", "webHost", "calendarEventID", "endedAt", "summary"}) {
        EXPECT_FALSE(object.contains(key)) << key;
    }
    // Here the round trip is exact, because this document has nothing for the encoder to drop.
    EXPECT_EQ(*TranscriptDocument::decode(*bytes), document);
}

// One bad value makes encoded() return an error and no text, so a caller never receives a
// shortened or partly written document.
TEST(TranscriptDocument, AnUnwritableValueFailsTheWholeWrite) {
    TranscriptDocument infinite = weeklySync();
    infinite.turns.push_back(turn(TranscriptSpeaker::you, u"x"_s, 0, 1));
    infinite.turns.back().end = std::numeric_limits<double>::infinity();
    const auto notFinite = infinite.encoded();
    ASSERT_FALSE(notFinite.has_value());
    ASSERT_TRUE(std::holds_alternative<JsonError>(notFinite.error().value));
    // JSON has no notation for infinity, so this comes from the JSON layer. The invalid date below
    // is reported as a CallCodingError instead.
    EXPECT_EQ(std::get<JsonError>(notFinite.error().value).kind, JsonError::Kind::notFinite);

    TranscriptDocument invalidDate = weeklySync();
    // An optional that holds an invalid date is not an empty optional: nullopt would simply leave
    // the key out, but this value has to be written and cannot be.
    invalidDate.endedAt = QDateTime();
    const auto unwritable = invalidDate.encoded();
    ASSERT_FALSE(unwritable.has_value());
    // The expected error is wrapped in the same variant type, so one comparison covers which error
    // it is, its kind and the member it names.
    EXPECT_EQ(unwritable.error().value,
              (decltype(unwritable.error().value){CallCodingError{CallCodingError::Kind::unwritableDate, "endedAt"}}));
}

// The header decides before anything else is read.
TEST(TranscriptDocument, HeaderDecidesWhatIsATranscript) {
    const json base = json::parse(kGoldenText);
    const struct {
        const char* name;
        std::function<void(json&)> edit;
        // The schema is judged before the version: a wrong schema with version 2 is no transcript
        // at all, not an unsupported one. A missing or null version also means no transcript,
        // while versions 0 and 1.0 are read normally.
        std::optional<Problem> problem;  // none: read normally
    } cases[] = {
        {"version 2", [](json& o) { o["version"] = 2; }, Problem::unsupportedVersion(2)},
        {"version 2 and another schema",
         [](json& o) {
             o["version"] = 2;
             o["schema"] = "app.corvana.orbly.callNote";
         },
         Problem::notATranscript()},
        {"schema in other letters", [](json& o) { o["schema"] = "app.corvana.orbly.CallTranscript"; },
         Problem::notATranscript()},
        {"no schema", [](json& o) { o.erase("schema"); }, Problem::notATranscript()},
        {"no version", [](json& o) { o.erase("version"); }, Problem::notATranscript()},
        {"null version", [](json& o) { o["version"] = nullptr; }, Problem::notATranscript()},
        // A newer file is refused even when the rest would not read.
        {"version 3 without turns",
         [](json& o) {
             o["version"] = 3;
             o.erase("turns");
         },
         Problem::unsupportedVersion(3)},
        {"version 0", [](json& o) { o["version"] = 0; }, std::nullopt},
        {"version 1.0", [](json& o) { o["version"] = 1.0; }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for the case, so one edit cannot leak into the next.
        json object = base;
        c.edit(object);
        const auto read = TranscriptDocument::decode(write(object));
        if (c.problem) {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error().value, (decltype(read.error().value){*c.problem}));
        } else {
            ASSERT_TRUE(read.has_value()) << read.error().description();
            // The version found in the file is kept, so 0 stays 0 and is not raised to 1. Reading
            // it as a double lets the integer and the 1.0 case share this line.
            EXPECT_EQ(read->version, object["version"].get<double>());
        }
    }
    // Not JSON, or a header member of the wrong type: the reader's own error.
    const auto notJson = TranscriptDocument::decode("{\"schema\":");
    ASSERT_FALSE(notJson.has_value());
    EXPECT_TRUE(std::holds_alternative<JsonError>(notJson.error().value));
    // The first text is valid JSON but no object. The third has a foreign schema and also a
    // version of the wrong type, and it is the type error that is reported, so both header members
    // are read before the schema is compared. Version 1.5 fails as it is not a whole number.
    for (const char* text : {R"([])", R"({"schema": 1, "version": 1})", R"({"schema": "x", "version": "1"})",
                             R"({"schema": "app.corvana.orbly.callTranscript", "version": 1.5})"}) {
        const auto wrong = TranscriptDocument::decode(text);
        ASSERT_FALSE(wrong.has_value()) << text;
        EXPECT_TRUE(std::holds_alternative<CallCodingError>(wrong.error().value)) << text;
    }
}

// Shows where the reader gives way: null counts as absent for optional members, unknown members
// are skipped at the top level and inside a turn, and UUIDs may use lower-case letters.
TEST(TranscriptDocument, ReadsLenientlyWhereTheFormatAllows) {
    json object = json::parse(kGoldenText);
    object["appName"] = nullptr;
    object["endedAt"] = nullptr;
    // An empty string is a value, not an absence, so it has to come back as an empty string and
    // not as nullopt.
    object["webHost"] = "";
    object["calendarEventID"] = "";
    object["turns"][1]["speakerLabel"] = nullptr;
    object["summary"]["actionItems"][0]["owner"] = nullptr;
    object["summary"]["actionItems"][0]["due"] = "";
    object["unknown"] = {{"nested", true}};
    object["turns"][0]["confidence"] = 0.5;
    // The writer puts false here, but the reader reports what the file says.
    object["audioStored"] = true;
    // Either letter case for UUIDs.
    object["turns"][0]["id"] = "11111111-1111-4111-8111-11111111111a";

    const auto read = TranscriptDocument::decode(write(object));
    ASSERT_TRUE(read.has_value()) << read.error().description();
    EXPECT_EQ(read->appName, std::nullopt);
    EXPECT_EQ(read->endedAt, std::nullopt);
    EXPECT_EQ(read->webHost, u""_s);
    EXPECT_EQ(read->calendarEventID, u""_s);
    EXPECT_EQ(read->turns[1].speakerLabel, std::nullopt);
    EXPECT_EQ(read->summary->actionItems[0].owner, std::nullopt);
    EXPECT_EQ(read->summary->actionItems[0].due, u""_s);
    EXPECT_TRUE(read->audioStored);
    // The id went in with a lower-case a at its end and comes out in upper case, so ids should be
    // compared as Uuid values and not as file text.
    EXPECT_EQ(read->turns[0].id.toString(), "11111111-1111-4111-8111-11111111111A");

    // A partial turn in the file is kept as found.
    object["turns"][0]["isFinal"] = false;
    // Partial turns are filtered when writing, not when reading, so code that works on a decoded
    // document cannot assume that its turns are final.
    EXPECT_FALSE(TranscriptDocument::decode(write(object))->turns[0].isFinal);
}

// The error kinds follow a pattern. A required member that is absent or null is missing, a value
// of another JSON type is wrongType, and text of the right type that does not parse is
// invalidValue. Being optional does not excuse a wrong type, as appName shows.
TEST(TranscriptDocument, RefusesMembersOutsideTheFormat) {
    const json base = json::parse(kGoldenText);
    using Kind = CallCodingError::Kind;
    const struct {
        const char* name;
        std::function<void(json&)> edit;
        // Names the member by its path from the root, with dots between levels and list positions
        // counted from 0. The dates are strict: 10:45:30+01:00 is the same moment as the golden
        // 09:45:30Z and is still refused, and fractions are refused too, which is why the encoder
        // has to cut them off.
        CallCodingError error;
    } cases[] = {
        {"fractional seconds", [](json& o) { o["startedAt"] = "2025-03-04T09:15:00.5Z"; }, {Kind::invalidValue, "startedAt"}},
        {"an offset", [](json& o) { o["endedAt"] = "2025-03-04T10:45:30+01:00"; }, {Kind::invalidValue, "endedAt"}},
        {"a date as a number", [](json& o) { o["startedAt"] = 0; }, {Kind::wrongType, "startedAt"}},
        {"a consent date", [](json& o) { o["consent"]["acknowledgedAt"] = "yesterday"; },
         {Kind::invalidValue, "consent.acknowledgedAt"}},
        {"speaker You", [](json& o) { o["turns"][1]["speaker"] = "You"; }, {Kind::invalidValue, "turns[1].speaker"}},
        {"an unknown source", [](json& o) { o["source"] = "phone"; }, {Kind::invalidValue, "source"}},
        {"a turn id in braces", [](json& o) { o["turns"][0]["id"] = "{11111111-1111-4111-8111-111111111111}"; },
         {Kind::invalidValue, "turns[0].id"}},
        {"an action item id", [](json& o) { o["summary"]["actionItems"][0]["id"] = "item-1"; },
         {Kind::invalidValue, "summary.actionItems[0].id"}},
        {"no title", [](json& o) { o.erase("title"); }, {Kind::missing, "title"}},
        {"a null title", [](json& o) { o["title"] = nullptr; }, {Kind::missing, "title"}},
        {"no consent", [](json& o) { o.erase("consent"); }, {Kind::missing, "consent"}},
        {"no audioStored", [](json& o) { o.erase("audioStored"); }, {Kind::missing, "audioStored"}},
        {"turns as an object", [](json& o) { o["turns"] = json::object(); }, {Kind::wrongType, "turns"}},
        {"an overview number", [](json& o) { o["summary"]["overview"][0] = 3; }, {Kind::wrongType, "summary.overview[0]"}},
        {"a summary without model", [](json& o) { o["summary"].erase("model"); }, {Kind::missing, "summary.model"}},
        {"appName as a number", [](json& o) { o["appName"] = 1; }, {Kind::wrongType, "appName"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json object = base;
        c.edit(object);
        const auto read = TranscriptDocument::decode(write(object));
        ASSERT_FALSE(read.has_value());
        // Comparing the whole error checks the path as well as the kind, so a failure reported for
        // the wrong member does not pass.
        EXPECT_EQ(read.error().value, (decltype(read.error().value){c.error})) << read.error().description();
    }
}

// The end of a call is the given end if there is one, otherwise the start plus the largest turn
// end, or the start itself without turns. Partial turns count for this but not for the number of
// final turns: ends of 10 and 42.5 give start + 42,500 ms and a count of 1.
TEST(TranscriptDocument, EffectiveEndAndIndexRow) {
    const QDateTime start = utcTime(9, 15);
    const struct {
        const char* name;
        std::vector<TranscriptTurn> turns;
        std::optional<QDateTime> endedAt;
        // In the last row the given end at 09:20 wins over the turn that ends 90 s after 09:15.
        QDateTime effectiveEnd;
        std::int64_t finalTurns;
    } cases[] = {
        {"no turns", {}, std::nullopt, start, 0},
        {"a partial turn ends last",
         {turn(TranscriptSpeaker::you, u"a"_s, 0, 10), turn(TranscriptSpeaker::call, u"b"_s, 5, 42.5, false)},
         std::nullopt, start.addMSecs(42500), 1},
        {"the largest end, not the last", {turn(TranscriptSpeaker::you, u"a"_s, 0, 90), turn(TranscriptSpeaker::you, u"b"_s, 1, 2)},
         std::nullopt, start.addSecs(90), 2},
        {"an end given", {turn(TranscriptSpeaker::you, u"a"_s, 0, 90)}, utcTime(9, 20), utcTime(9, 20), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TranscriptDocument document = weeklySync();
        document.turns = c.turns;
        document.endedAt = c.endedAt;
        EXPECT_EQ(document.effectiveEnd(), c.effectiveEnd);
        // A document counts as unfinished for as long as it has no end of its own, even when an
        // effective end can be worked out from its turns.
        EXPECT_EQ(document.isUnfinished(), !c.endedAt);
        const TranscriptIndexEntry entry(document);
        // The row is built from the document alone, so its count, summary flag and effective end
        // are a snapshot and do not follow later changes to the document.
        EXPECT_EQ(entry, TranscriptIndexEntry(document.id, u"Weekly sync"_s, start, c.endedAt, c.finalTurns, false,
                                              c.effectiveEnd));
    }

    // An empty summary is written, but the row has none.
    TranscriptDocument summarised = weeklySync();
    // A date and a model name do not make a summary: with its three lists empty it counts as
    // empty.
    summarised.summary = TranscriptSummary{{}, {}, {}, utcTime(10, 0), u"apple.foundationModels"_s};
    EXPECT_TRUE(summarised.summary->isEmpty());
    EXPECT_FALSE(TranscriptIndexEntry(summarised).hasSummary);
    EXPECT_TRUE(json::parse(*summarised.encoded()).contains("summary"));
    // One filled list is enough for the flag. The row has to be built again to show it.
    summarised.summary->decisions = {u"Ship it"_s};
    EXPECT_TRUE(TranscriptIndexEntry(summarised).hasSummary);
}

// Turn 2 is starred but partial and turn 3 is final but not starred, so a filter that looked at
// only one of the two flags for the starred list would be caught.
TEST(TranscriptDocument, FinalAndStarredTurnsKeepTheirOrder) {
    TranscriptDocument document = weeklySync();
    document.turns = {turn(TranscriptSpeaker::you, u"1"_s, 0, 1, true, true), turn(TranscriptSpeaker::call, u"2"_s, 1, 2, false, true),
                      turn(TranscriptSpeaker::call, u"3"_s, 2, 3), turn(TranscriptSpeaker::you, u"4"_s, 3, 4, true, true)};
    QStringList finals;
    for (const auto& t : document.finalTurns()) {
        finals << t.text;
    }
    QStringList starred;
    for (const auto& t : document.starredTurns()) {
        starred << t.text;
    }
    EXPECT_EQ(finals, (QStringList{u"1"_s, u"3"_s, u"4"_s}));
    // Being starred is not enough, the turn has to be final too, so turn 2 is missing here.
    EXPECT_EQ(starred, (QStringList{u"1"_s, u"4"_s}));
}

// Traces which part of a session feeds which member: the calendar event gives the title, the note
// key and the event id, the tap plan decides the system-wide flag, and the recording starts out
// without turns, end or summary.
TEST(TranscriptDocument, MadeFromASession) {
    L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    const CallCalendarEvent event{u"evt-7"_s, u"Design review"_s, utcTime(9, 0), utcTime(10, 0), true};
    // The host is given in mixed case and expected in lower case below, so the spelling a browser
    // reports does not end up in the document.
    const CallContext call(u"8F0E2C4A-1B3D-4E5F-8A9B-0C1D2E3F4A5B"_s, CallDetectionSource::browser, std::nullopt,
                           std::nullopt, u"Meet.Google.com"_s, event, utcTime(9, 1), {7});
    const CallTranscriptSession session{u"C0FFEE00-0000-4000-8000-000000000001"_s, call,
                                        CallTapPlan::systemWideExcludingSelf(), utcTime(9, 3, 20, 250),
                                        utcTime(9, 3, 20, 250), true};
    // The locale arrives with an underscore and is stored with a hyphen, en_US becoming en-US.
    const TranscriptDocument document(session, DictationLocale(u"en_US"), Calendar(QTimeZone::utc()));

    // The 250 ms are still there: fractions are cut off when the document is written, not when it
    // is made.
    const TranscriptDocument expected(session.id, call.id, u"event:evt-7"_s, u"Design review"_s,
                                      CallDetectionSource::browser, std::nullopt, std::nullopt, u"meet.google.com"_s,
                                      u"evt-7"_s, u"en-US"_s, utcTime(9, 3, 20, 250), std::nullopt,
                                      TranscriptConsentRecord{utcTime(9, 3, 20, 250), true, true}, {}, std::nullopt);
    EXPECT_EQ(document, expected);
    // Checked one by one, because the comparison above would also hold if both constructors filled
    // in the same wrong value.
    EXPECT_EQ(document.schema, u"app.corvana.orbly.callTranscript"_s);
    EXPECT_EQ(document.version, 1);
    EXPECT_FALSE(document.audioStored);

    // The call's own processes are no system-wide capture; without an event there is no id.
    CallTranscriptSession tapped = session;
    // Only the tap plan and the event differ from the session above, so the changed consent flag,
    // event id and note key can be traced to them.
    tapped.tapPlan = CallTapPlan::processes({7});
    tapped.call.calendarEvent.reset();
    const TranscriptDocument fromTap(tapped, DictationLocale(u"de-CH"), Calendar(QTimeZone::utc()));
    EXPECT_FALSE(fromTap.consent.systemWideAudio);
    EXPECT_EQ(fromTap.calendarEventID, std::nullopt);
    // Without an event the key is made from the host and the call's own start, 09:01, to the
    // minute. The transcript's start at 09:03:20 plays no part, so a second recording of the same
    // call would get the same key.
    EXPECT_EQ(fromTap.noteKey, u"meet.google.com@2025-03-04T09:01"_s);
    EXPECT_EQ(fromTap.locale, u"de-CH"_s);
}

}  // namespace
}  // namespace orbly
