/*
 * Writes a call transcript as JSON text, reads it back, and condenses a document into an index
 * entry. Reading runs in a fixed order: parse, check schema and version, then take the fields one
 * after another, and the first failure ends it with no partial document. Helpers for single values
 * name a bad key relative to the object they were given; their callers add the path and wrap the
 * result in the public error type. Writing follows the same pattern, leaves out partial turns and
 * omits optional values that are not set. The index entry takes its count and dates from the same
 * rules for final turns and effective end.
 */
#include "kit/transcripts/transcript_document.h"

#include "kit/foundation/iso8601.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orbly {

namespace {

using json = nlohmann::json;
using CodingError = TranscriptDocument::CodingError;

// For problems found by decode itself, where no failed helper result exists to pass on. The
// std::unexpected converts to whatever std::expected the caller returns, as long as its error type
// is CodingError.
std::unexpected<CodingError> failure(CallCodingError::Kind kind, std::string key) {
    return std::unexpected(CodingError{CallCodingError{kind, std::move(key)}});
}

// Call this only with a result that holds an error, as error() on a successful one is undefined
// behaviour. It places the path of the enclosing object before the relative key: "text" under
// "summary.actionItems[2]" becomes "summary.actionItems[2].text".
template <typename T>
std::unexpected<CodingError> failure(const std::expected<T, CallCodingError>& result, const std::string& path = {}) {
    CallCodingError error = result.error();
    if (!path.empty()) {
        // An empty key means the value at the path is itself the problem, so the path stands alone
        // without a trailing dot.
        error.key = error.key.empty() ? path : path + "." + error.key;
    }
    return std::unexpected(CodingError{std::move(error)});
}

// The member, or nothing when it is missing or null.
const json* member(const json& object, const char* key) {
    // find() on a value that is not an object gives end(), so this returns null there too. The
    // pointer refers into the given object and is valid only while that object lives unchanged.
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Wraps the date text as a JSON value for the object literals below. The key is used only to name
// the date in an error, so callers pass the full path, such as "consent.acknowledgedAt".
std::expected<json, CallCodingError> encodeDate(const QDateTime& date, const char* key) {
    auto text = CallCoding::encodeDate(date, key);
    if (!text) {
        return std::unexpected(text.error());
    }
    return json(std::move(*text));
}

// Only the form the writer gives: whole seconds and "Z".
std::expected<std::optional<QDateTime>, CallCodingError> decodeOptionalDate(const json& object, const char* key) {
    // There are three outcomes: an empty optional for a missing or null member, a date, or an
    // error. A malformed date is thus never mistaken for an absent one.
    const json* value = member(object, key);
    if (!value) {
        return std::optional<QDateTime>();
    }
    if (!value->is_string()) {
        return std::unexpected(CallCodingError{CallCodingError::Kind::wrongType, key});
    }
    const auto& text = value->get_ref<const std::string&>();
    // "2024-05-01T10:20:30Z" has exactly 20 characters. The same time with ".5" before the Z has
    // 22 and is refused as invalidValue without being parsed.
    const auto seconds = text.size() == 20 && text.back() == 'Z' ? parseIso8601(text) : std::nullopt;
    if (!seconds) {
        return std::unexpected(CallCodingError{CallCodingError::Kind::invalidValue, key});
    }
    return std::optional(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*seconds), QTimeZone::utc()));
}

// Builds on the optional form and turns its empty result into a missing error, so a null date
// fails just as an absent one does.
std::expected<QDateTime, CallCodingError> decodeDate(const json& object, const char* key) {
    auto date = decodeOptionalDate(object, key);
    if (!date) {
        return std::unexpected(date.error());
    }
    if (!*date) {
        return std::unexpected(CallCodingError{CallCodingError::Kind::missing, key});
    }
    return std::move(**date);
}

// Fetches a required array or object, chosen by the flag. The result points into the parsed JSON
// instead of copying it, so the parsed value must outlive its use.
std::expected<const json*, CallCodingError> decodeContainer(const json& object, const char* key, bool array) {
    const json* value = member(object, key);
    if (!value) {
        return std::unexpected(CallCodingError{CallCodingError::Kind::missing, key});
    }
    if (array ? !value->is_array() : !value->is_object()) {
        return std::unexpected(CallCodingError{CallCodingError::Kind::wrongType, key});
    }
    return value;
}

// One item that is not a string, null included, fails the whole list. The index goes into the key,
// so the second entry of decisions is reported as "decisions[1]" and, once the caller adds its
// path, as "summary.decisions[1]".
std::expected<QStringList, CallCodingError> decodeStrings(const json& object, const char* key) {
    const auto array = decodeContainer(object, key, true);
    if (!array) {
        return std::unexpected(array.error());
    }
    QStringList strings;
    for (std::size_t i = 0; i < (*array)->size(); ++i) {
        // The first star unwraps the expected, the second follows the pointer it holds.
        const json& item = (**array)[i];
        if (!item.is_string()) {
            return std::unexpected(
                CallCodingError{CallCodingError::Kind::wrongType, std::string(key) + "[" + std::to_string(i) + "]"});
        }
        strings.append(QString::fromStdString(item.get_ref<const std::string&>()));
    }
    return strings;
}

json strings(const QStringList& list) {
    // Starting from an explicit array makes an empty list come out as []. A default json value
    // would be null, which decodeContainer reports as missing.
    json array = json::array();
    for (const QString& text : list) {
        array.push_back(text.toStdString());
    }
    return array;
}

// An unset value leaves the key out instead of writing null. A set but empty string is still
// written.
void putOptional(json& object, const char* key, const std::optional<QString>& value) {
    if (value) {
        object[key] = value->toStdString();
    }
}

// Errors from here already carry the full key "summary.generatedAt", which is why encoded() passes
// them on without adding a path. The decoding side does it the other way round and adds the path
// in decodeSummary.
std::expected<json, CallCodingError> encodeSummary(const TranscriptSummary& summary) {
    json items = json::array();
    for (const TranscriptActionItem& item : summary.actionItems) {
        // A braced list of pairs that each begin with a string becomes a JSON object, not an
        // array. Owner and due are added afterwards because they may be absent.
        json object{{"id", item.id.toString()}, {"text", item.text.toStdString()}};
        putOptional(object, "owner", item.owner);
        putOptional(object, "due", item.due);
        items.push_back(std::move(object));
    }
    auto generatedAt = encodeDate(summary.generatedAt, "summary.generatedAt");
    if (!generatedAt) {
        return std::unexpected(generatedAt.error());
    }
    return json{{"actionItems", std::move(items)},
                {"decisions", strings(summary.decisions)},
                {"generatedAt", std::move(*generatedAt)},
                {"model", summary.model.toStdString()},
                {"overview", strings(summary.overview)}};
}

// Knows nothing of its position in the list: keys are relative to the item, and a value that is
// not an object gives an empty key. The caller then supplies "summary.actionItems[i]".
std::expected<TranscriptActionItem, CallCodingError> decodeActionItem(const json& object) {
    if (!object.is_object()) {
        return std::unexpected(CallCodingError{CallCodingError::Kind::wrongType, ""});
    }
    auto idText = CallCoding::decodeString(object, "id");
    if (!idText) {
        return std::unexpected(idText.error());
    }
    // The text must also parse as a UUID; a string that does not is invalidValue rather than
    // wrongType.
    const auto id = Uuid::parse(idText->toStdString());
    if (!id) {
        return std::unexpected(CallCodingError{CallCodingError::Kind::invalidValue, "id"});
    }
    auto text = CallCoding::decodeString(object, "text");
    if (!text) {
        return std::unexpected(text.error());
    }
    auto owner = CallCoding::decodeOptionalString(object, "owner");
    if (!owner) {
        return std::unexpected(owner.error());
    }
    auto due = CallCoding::decodeOptionalString(object, "due");
    if (!due) {
        return std::unexpected(due.error());
    }
    return TranscriptActionItem{*id, std::move(*text), std::move(*owner), std::move(*due)};
}

// Expects a JSON object, which decode checks before the call. Unlike the helpers above it returns
// the public error type with full paths, so its errors must not be given a path again.
std::expected<TranscriptSummary, CodingError> decodeSummary(const json& object) {
    TranscriptSummary summary;
    const auto items = decodeContainer(object, "actionItems", true);
    if (!items) {
        return failure(items, "summary");
    }
    for (std::size_t i = 0; i < (*items)->size(); ++i) {
        auto item = decodeActionItem((**items)[i]);
        if (!item) {
            return failure(item, "summary.actionItems[" + std::to_string(i) + "]");
        }
        summary.actionItems.push_back(std::move(*item));
    }
    auto decisions = decodeStrings(object, "decisions");
    if (!decisions) {
        return failure(decisions, "summary");
    }
    auto generatedAt = decodeDate(object, "generatedAt");
    if (!generatedAt) {
        return failure(generatedAt, "summary");
    }
    auto model = CallCoding::decodeString(object, "model");
    if (!model) {
        return failure(model, "summary");
    }
    auto overview = decodeStrings(object, "overview");
    if (!overview) {
        return failure(overview, "summary");
    }
    summary.decisions = std::move(*decisions);
    summary.generatedAt = std::move(*generatedAt);
    summary.model = std::move(*model);
    summary.overview = std::move(*overview);
    return summary;
}

// Both members are optional so that decode can tell an absent schema or version, which means a
// foreign file, from one that is present but malformed.
struct Header {
    std::optional<QString> schema;
    std::optional<std::int64_t> version;
};

// A missing or null version is a success with an empty optional. A value that is not a number is
// wrongType, and a number that jsonInt64 gives no result for is invalidValue.
std::expected<std::optional<std::int64_t>, CallCodingError> decodeVersion(const json& object) {
    const json* value = member(object, "version");
    if (!value) {
        return std::optional<std::int64_t>();
    }
    if (!value->is_number()) {
        return std::unexpected(CallCodingError{CallCodingError::Kind::wrongType, "version"});
    }
    const auto version = jsonInt64(object, "version");
    if (!version) {
        return std::unexpected(CallCodingError{CallCodingError::Kind::invalidValue, "version"});
    }
    return version;
}

std::expected<Header, CallCodingError> decodeHeader(const json& object) {
    if (!object.is_object()) {
        // Covers a file whose top level is, say, an array. There is no enclosing path, so the key
        // in the error stays empty.
        return std::unexpected(CallCodingError{CallCodingError::Kind::wrongType, ""});
    }
    auto schema = CallCoding::decodeOptionalString(object, "schema");
    if (!schema) {
        return std::unexpected(schema.error());
    }
    auto version = decodeVersion(object);
    if (!version) {
        return std::unexpected(version.error());
    }
    return Header{std::move(*schema), *version};
}

}  // namespace

// decode compares a file's schema with this text exactly, so changing it makes files that hold the
// old text fail as notATranscript.
const QString TranscriptDocument::currentSchema = QStringLiteral("app.corvana.orbly.callTranscript");

// Tests two of the error alternatives and takes the third for granted. If another were added to
// the variant, the final std::get would throw for it until a branch is written here.
std::string TranscriptDocument::CodingError::description() const {
    if (const auto* problem = std::get_if<DecodingProblem>(&value)) {
        return problem->kind == DecodingProblem::Kind::unsupportedVersion
                   ? "unsupported transcript version " + std::to_string(problem->version)
                   : std::string("not a call transcript");
    }
    if (const auto* json = std::get_if<JsonError>(&value)) {
        return json->description();
    }
    return std::get<CallCodingError>(value).description();
}

// The document of a session that has just begun: no end, no turns and no summary. The note key is
// computed once with the given calendar and stored as text, so it does not follow later calendar
// changes.
TranscriptDocument::TranscriptDocument(const CallTranscriptSession& session, const DictationLocale& locale,
                                       const Calendar& calendar)
    : TranscriptDocument(session.id, session.call.id, session.call.noteKey(calendar), session.call.displayTitle(),
                         session.call.source, session.call.appBundleID, session.call.appName, session.call.webHost,
                         session.call.calendarEvent ? std::optional(session.call.calendarEvent->id) : std::nullopt,
                         locale.identifier(), session.startedAt, std::nullopt,
                         TranscriptConsentRecord{session.acknowledgedAt, session.noticeCopied,
                                                 session.tapPlan.isSystemWide()},
                         {}, std::nullopt) {}

// The parameters share the members' names: inside each pair of parentheses the name means the
// parameter, which is empty or unspecified after the move, so a body added here should read
// this->id and the like. Schema, version and audioStored are not set here; decode assigns the
// latter two afterwards.
TranscriptDocument::TranscriptDocument(QString id, QString callID, QString noteKey, QString title,
                                       CallDetectionSource source, std::optional<QString> appBundleID,
                                       std::optional<QString> appName, std::optional<QString> webHost,
                                       std::optional<QString> calendarEventID, QString locale, QDateTime startedAt,
                                       std::optional<QDateTime> endedAt, TranscriptConsentRecord consent,
                                       std::vector<TranscriptTurn> turns, std::optional<TranscriptSummary> summary)
    : id(std::move(id)),
      callID(std::move(callID)),
      noteKey(std::move(noteKey)),
      title(std::move(title)),
      source(source),
      appBundleID(std::move(appBundleID)),
      appName(std::move(appName)),
      webHost(std::move(webHost)),
      calendarEventID(std::move(calendarEventID)),
      locale(std::move(locale)),
      startedAt(std::move(startedAt)),
      endedAt(std::move(endedAt)),
      consent(std::move(consent)),
      turns(std::move(turns)),
      summary(std::move(summary)) {}

// Returns copies in document order, so changing them does not affect the document.
std::vector<TranscriptTurn> TranscriptDocument::finalTurns() const {
    std::vector<TranscriptTurn> result;
    std::copy_if(turns.begin(), turns.end(), std::back_inserter(result),
                 [](const TranscriptTurn& turn) { return turn.isFinal; });
    return result;
}

// A starred turn that is still partial is left out.
std::vector<TranscriptTurn> TranscriptDocument::starredTurns() const {
    std::vector<TranscriptTurn> result;
    std::copy_if(turns.begin(), turns.end(), std::back_inserter(result),
                 [](const TranscriptTurn& turn) { return turn.isFinal && turn.starred; });
    return result;
}

// Prefers the recorded end, then the largest finite turn end counted in seconds from startedAt,
// then startedAt itself. With turns ending at 12.5 and 9.0 the result is startedAt plus 12500 ms.
// Partial turns count here, unlike in the other queries.
QDateTime TranscriptDocument::effectiveEnd() const {
    if (endedAt) {
        return *endedAt;
    }
    std::optional<double> latest;
    for (const TranscriptTurn& turn : turns) {
        // The finite test matters for order as well: if a NaN were taken first, no later end would
        // compare greater and it would stay.
        if (std::isfinite(turn.end) && (!latest || turn.end > *latest)) {
            latest = turn.end;
        }
    }
    if (!latest) {
        return startedAt;
    }
    // Clamping comes before rounding because llround has no defined result outside the integer
    // range. It also catches a product that overflowed to infinity, which becomes 9e15.
    return startedAt.addMSecs(static_cast<qint64>(std::llround(std::clamp(*latest * 1000.0, -9e15, 9e15))));
}

JsonWriteOptions TranscriptDocument::makeEncoder() {
    return JsonWriteOptions{.pretty = true, .escapeSlashes = false};
}

// The two required dates are encoded before the object is built, since either can fail and an
// initialiser list cannot return early. Any failure discards the whole text.
std::expected<std::string, TranscriptDocument::CodingError> TranscriptDocument::encoded() const {
    // The dates are floored as they are written: the ISO 8601 text drops fractions.
    auto started = encodeDate(startedAt, "startedAt");
    if (!started) {
        return failure(started);
    }
    auto acknowledged = encodeDate(consent.acknowledgedAt, "consent.acknowledgedAt");
    if (!acknowledged) {
        return failure(acknowledged);
    }
    // An explicit array keeps "turns" as [] when no turn is final; null would be refused by decode
    // as missing.
    json turnArray = json::array();
    for (const TranscriptTurn& turn : turns) {
        if (turn.isFinal) {
            turnArray.push_back(turn.encode());
        }
    }
    // nlohmann::json keeps object members sorted by key, so the optional ones added below take
    // their sorted place rather than following at the end. The version written is the document's
    // own, so a document read from an older version keeps that number.
    json object{
        {"audioStored", false},
        {"callID", callID.toStdString()},
        {"consent",
         {{"acknowledgedAt", std::move(*acknowledged)},
          {"noticeCopied", consent.noticeCopied},
          {"systemWideAudio", consent.systemWideAudio}}},
        {"id", id.toStdString()},
        {"locale", locale.toStdString()},
        {"noteKey", noteKey.toStdString()},
        {"schema", schema.toStdString()},
        {"source", toString(source).toStdString()},
        {"startedAt", std::move(*started)},
        {"title", title.toStdString()},
        {"turns", std::move(turnArray)},
        {"version", version},
    };
    putOptional(object, "appBundleID", appBundleID);
    putOptional(object, "appName", appName);
    putOptional(object, "calendarEventID", calendarEventID);
    putOptional(object, "webHost", webHost);
    // Without an end the key is omitted, which decode reads back as no end.
    if (endedAt) {
        auto ended = encodeDate(*endedAt, "endedAt");
        if (!ended) {
            return failure(ended);
        }
        object["endedAt"] = std::move(*ended);
    }
    if (summary) {
        auto encodedSummary = encodeSummary(*summary);
        if (!encodedSummary) {
            return failure(encodedSummary);
        }
        object["summary"] = std::move(*encodedSummary);
    }
    auto text = writeJson(object, makeEncoder());
    if (!text) {
        return std::unexpected(CodingError{std::move(text.error())});
    }
    return std::move(*text);
}

std::expected<TranscriptDocument, TranscriptDocument::CodingError> TranscriptDocument::decode(std::string_view bytes) {
    // This value owns all the JSON that the pointers below refer to, so it must stay alive and
    // unmoved until the document is built.
    auto parsed = parseJson(bytes);
    if (!parsed) {
        return std::unexpected(CodingError{std::move(parsed.error())});
    }
    const json& object = *parsed;

    // The header first: a foreign or newer file is refused before anything else is read.
    const auto header = decodeHeader(object);
    if (!header) {
        return failure(header);
    }
    // An absent schema is an empty optional, which compares unequal to the expected text, so it
    // needs no test of its own. The version does, because it is dereferenced next.
    if (header->schema != currentSchema || !header->version) {
        return std::unexpected(CodingError{DecodingProblem::notATranscript()});
    }
    // Only higher versions are refused. The current and lower ones go through the same reads
    // below, so a field made mandatory there would also be demanded of older files.
    if (*header->version > currentVersion) {
        return std::unexpected(CodingError{DecodingProblem::unsupportedVersion(*header->version)});
    }

    auto id = CallCoding::decodeString(object, "id");
    if (!id) {
        return failure(id);
    }
    auto callID = CallCoding::decodeString(object, "callID");
    if (!callID) {
        return failure(callID);
    }
    auto noteKey = CallCoding::decodeString(object, "noteKey");
    if (!noteKey) {
        return failure(noteKey);
    }
    auto title = CallCoding::decodeString(object, "title");
    if (!title) {
        return failure(title);
    }
    auto sourceText = CallCoding::decodeString(object, "source");
    if (!sourceText) {
        return failure(sourceText);
    }
    // A string that names no known source fails the whole document as invalidValue.
    const auto source = callDetectionSourceFromString(*sourceText);
    if (!source) {
        return failure(CallCodingError::Kind::invalidValue, "source");
    }
    // The order of these keys must match the indexes used in the constructor call below. All four
    // have the same type, so the compiler would not notice a swap.
    std::optional<QString> optionals[4];
    const char* const optionalKeys[4] = {"appBundleID", "appName", "webHost", "calendarEventID"};
    for (int i = 0; i < 4; ++i) {
        auto value = CallCoding::decodeOptionalString(object, optionalKeys[i]);
        if (!value) {
            return failure(value);
        }
        optionals[i] = std::move(*value);
    }
    auto locale = CallCoding::decodeString(object, "locale");
    if (!locale) {
        return failure(locale);
    }
    auto startedAt = decodeDate(object, "startedAt");
    if (!startedAt) {
        return failure(startedAt);
    }
    auto endedAt = decodeOptionalDate(object, "endedAt");
    if (!endedAt) {
        return failure(endedAt);
    }

    // The block and its three members are required. Errors inside it gain the prefix, as in
    // "consent.noticeCopied".
    const auto consentObject = decodeContainer(object, "consent", false);
    if (!consentObject) {
        return failure(consentObject);
    }
    auto acknowledgedAt = decodeDate(**consentObject, "acknowledgedAt");
    if (!acknowledgedAt) {
        return failure(acknowledgedAt, "consent");
    }
    const auto noticeCopied = CallCoding::decodeBool(**consentObject, "noticeCopied");
    if (!noticeCopied) {
        return failure(noticeCopied, "consent");
    }
    const auto systemWideAudio = CallCoding::decodeBool(**consentObject, "systemWideAudio");
    if (!systemWideAudio) {
        return failure(systemWideAudio, "consent");
    }
    const auto audioStored = CallCoding::decodeBool(object, "audioStored");
    if (!audioStored) {
        return failure(audioStored);
    }

    const auto turnArray = decodeContainer(object, "turns", true);
    if (!turnArray) {
        return failure(turnArray);
    }
    std::vector<TranscriptTurn> turns;
    turns.reserve((*turnArray)->size());
    // One bad turn fails the whole document instead of being skipped, and the error names its
    // place, beginning with "turns[3]" for the fourth.
    for (std::size_t i = 0; i < (*turnArray)->size(); ++i) {
        auto turn = TranscriptTurn::decode((**turnArray)[i]);
        if (!turn) {
            return failure(turn, "turns[" + std::to_string(i) + "]");
        }
        turns.push_back(std::move(*turn));
    }

    std::optional<TranscriptSummary> summary;
    // A null summary counts as none, while any other value that is not an object is an error.
    if (const json* summaryObject = member(object, "summary")) {
        if (!summaryObject->is_object()) {
            return failure(CallCodingError::Kind::wrongType, "summary");
        }
        auto decoded = decodeSummary(*summaryObject);
        if (!decoded) {
            // The error already holds its full path, so it is passed on unchanged.
            return std::unexpected(std::move(decoded.error()));
        }
        summary = std::move(*decoded);
    }

    TranscriptDocument document(std::move(*id), std::move(*callID), std::move(*noteKey), std::move(*title), *source,
                                std::move(optionals[0]), std::move(optionals[1]), std::move(optionals[2]),
                                std::move(optionals[3]), std::move(*locale), std::move(*startedAt),
                                std::move(*endedAt),
                                TranscriptConsentRecord{std::move(*acknowledgedAt), *noticeCopied, *systemWideAudio},
                                std::move(turns), std::move(summary));
    // The constructor takes neither of these two, so they are set here. Keeping the file's
    // version, not the current one, lets encoded() write the same number back.
    document.version = *header->version;
    document.audioStored = *audioStored;
    return document;
}

TranscriptIndexEntry::TranscriptIndexEntry(QString id, QString title, QDateTime startedAt,
                                           std::optional<QDateTime> endedAt, std::int64_t turnCount, bool hasSummary,
                                           QDateTime retentionDate)
    : id(std::move(id)),
      title(std::move(title)),
      startedAt(std::move(startedAt)),
      endedAt(std::move(endedAt)),
      turnCount(turnCount),
      hasSummary(hasSummary),
      retentionDate(std::move(retentionDate)) {}

// Stands in for a transcript that could not be read, using the file's date as both start and
// retention date. That date is copied twice rather than moved, because the order in which
// arguments are evaluated is not fixed.
TranscriptIndexEntry TranscriptIndexEntry::unreadableAt(QString id, QDateTime fileDate) {
    TranscriptIndexEntry entry(std::move(id), QString(), fileDate, std::nullopt, 0, false, fileDate);
    entry.unreadable = true;
    return entry;
}

// Counts final turns only, so five turns of which two are partial give 3, and an empty summary
// counts as none. The retention date is the effective end, so a document without a recorded end is
// dated by its latest turn, or by its start if it has no usable turn.
TranscriptIndexEntry::TranscriptIndexEntry(const TranscriptDocument& document)
    : TranscriptIndexEntry(document.id, document.title, document.startedAt, document.endedAt,
                           std::count_if(document.turns.begin(), document.turns.end(),
                                         [](const TranscriptTurn& turn) { return turn.isFinal; }),
                           document.summary && !document.summary->isEmpty(), document.effectiveEnd()) {}

}  // namespace orbly
