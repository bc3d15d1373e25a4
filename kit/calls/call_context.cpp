/*
 * Writes a detected call and its calendar event as JSON, reads them back, and derives the call's
 * title and the key for its note. Both directions stop at the first field that fails and return an
 * error that names its key, so a partly read call is never handed out. Fields are found through
 * one helper that treats a null like an absent key: a required field is then missing, an optional
 * one empty. Dates travel as ISO 8601 text and come back in UTC as whole seconds.
 */
#include "kit/calls/call_context.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/iso8601.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/printf_format.h"
#include "kit/foundation/qstring_text.h"

#include <QTimeZone>

#include <cmath>
#include <limits>
#include <utility>

namespace orbly {

namespace {

using json = nlohmann::json;

// The result converts to whichever std::expected type the calling function returns, so one helper
// serves them all.
std::unexpected<CallCodingError> failure(CallCodingError::Kind kind, const char* key) {
    return std::unexpected(CallCodingError{kind, key});
}

// The pointer leads into `object` and is good only while that value lives unchanged. A value that
// is not an object has no members, so decoding an array, for example, fails with its first
// required key as missing.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

std::optional<std::int32_t> processID(const json& value) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    // Must come before the signed test, because is_number_integer() is true for unsigned values
    // too. Read as signed, 18446744073709551615 would turn into -1 and pass the range check.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        // Compared at full width before it is narrowed: 2147483647 is accepted, 2147483648 is not.
        return n <= static_cast<std::uint64_t>(hi) ? std::optional(static_cast<std::int32_t>(n)) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        return n >= lo && n <= hi ? std::optional(static_cast<std::int32_t>(n)) : std::nullopt;
    }
    if (value.is_number_float()) {
        // Writers may give a whole number as a double.
        const double n = value.get<double>();
        // 412.0 gives 412, while 412.5 fails because cutting it yields 412. NaN equals nothing and
        // fails the first test, infinity fails the range. The range has to be checked before the
        // cast, since converting a double that does not fit is undefined behaviour.
        if (std::trunc(n) == n && n >= lo && n <= hi) {
            return static_cast<std::int32_t>(n);
        }
    }
    return std::nullopt;
}

}  // namespace

QString toString(CallDetectionSource source) {
    switch (source) {
    case CallDetectionSource::callApp:
        return QStringLiteral("callApp");
    case CallDetectionSource::browser:
        return QStringLiteral("browser");
    case CallDetectionSource::huddle:
        return QStringLiteral("huddle");
    case CallDetectionSource::calendar:
        return QStringLiteral("calendar");
    case CallDetectionSource::manual:
        return QStringLiteral("manual");
    }
    return {};
}

std::optional<CallDetectionSource> callDetectionSourceFromString(QStringView text) {
    // Exact match with the texts toString writes. A source left out of allCallDetectionSources
    // could be written but not read back.
    for (const auto source : allCallDetectionSources) {
        if (text == toString(source)) {
            return source;
        }
    }
    return std::nullopt;
}

std::string CallCodingError::description() const {
    const std::string quoted = '"' + key + '"';
    switch (kind) {
    case Kind::missing:
        return quoted + " is missing";
    case Kind::wrongType:
        return quoted + " has the wrong type";
    case Kind::invalidValue:
        return quoted + " holds an invalid value";
    case Kind::unwritableDate:
        return quoted + " holds a date that cannot be written";
    }
    return quoted;
}

namespace CallCoding {

// An invalid date and a date that formatIso8601 gives no text for end in the same error, so the
// caller only has to pass on the key.
std::expected<std::string, CallCodingError> encodeDate(const QDateTime& date, const char* key) {
    if (date.isValid()) {
        if (auto text = formatIso8601(static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0)) {
            return std::move(*text);
        }
    }
    return failure(CallCodingError::Kind::unwritableDate, key);
}

std::expected<QDateTime, CallCodingError> decodeDate(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) {
        return failure(CallCodingError::Kind::missing, key);
    }
    if (!value->is_string()) {
        return failure(CallCodingError::Kind::wrongType, key);
    }
    // Text that is present but does not parse is an invalid value, as opposed to a wrong type,
    // which means the field was not text at all.
    const auto seconds = parseIso8601(value->get_ref<const std::string&>());
    if (!seconds) {
        return failure(CallCodingError::Kind::invalidValue, key);
    }
    // The cast cuts off a fraction of a second, so a decoded date may differ from the original by
    // less than a second.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*seconds), QTimeZone::utc());
}

std::expected<QString, CallCodingError> decodeString(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) {
        return failure(CallCodingError::Kind::missing, key);
    }
    if (!value->is_string()) {
        return failure(CallCodingError::Kind::wrongType, key);
    }
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::expected<bool, CallCodingError> decodeBool(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) {
        return failure(CallCodingError::Kind::missing, key);
    }
    if (!value->is_boolean()) {
        return failure(CallCodingError::Kind::wrongType, key);
    }
    return value->get<bool>();
}

std::expected<double, CallCodingError> decodeNumber(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) {
        return failure(CallCodingError::Kind::missing, key);
    }
    // Whole numbers are accepted as well as fractions, so 5 reads as 5.0. Digits inside a string
    // are still the wrong type.
    if (!value->is_number()) {
        return failure(CallCodingError::Kind::wrongType, key);
    }
    return value->get<double>();
}

// The two layers mean different things: the inner optional is empty when the field is absent or
// null, the outer error is set when the field is there but is not a string. A bad value is
// therefore never taken for an absent one.
std::expected<std::optional<QString>, CallCodingError> decodeOptionalString(const json& object, const char* key) {
    if (!member(object, key)) {
        return std::optional<QString>();
    }
    auto text = decodeString(object, key);
    if (!text) {
        return std::unexpected(text.error());
    }
    return std::optional<QString>(std::move(*text));
}

std::expected<std::optional<double>, CallCodingError> decodeOptionalNumber(const json& object, const char* key) {
    // The absent case has to be settled first, because decodeNumber would report it as an error.
    if (!member(object, key)) {
        return std::optional<double>();
    }
    const auto number = decodeNumber(object, key);
    if (!number) {
        return std::unexpected(number.error());
    }
    return std::optional<double>(*number);
}

}  // namespace CallCoding

std::expected<json, CallCodingError> CallCalendarEvent::encode() const {
    // The dates are the only fields that can fail, so both are turned into text before the object
    // is built.
    auto startText = CallCoding::encodeDate(start, "start");
    if (!startText) {
        return std::unexpected(startText.error());
    }
    auto endText = CallCoding::encodeDate(end, "end");
    if (!endText) {
        return std::unexpected(endText.error());
    }
    return json{{"id", id.toStdString()},
                {"title", title.toStdString()},
                {"start", std::move(*startText)},
                {"end", std::move(*endText)},
                {"hasMeetingLink", hasMeetingLink}};
}

// Fields are read in a fixed order, which decides the error when several are bad: without an id
// and with an unreadable start, the error names the id.
std::expected<CallCalendarEvent, CallCodingError> CallCalendarEvent::decode(const json& object) {
    auto id = CallCoding::decodeString(object, "id");
    if (!id) {
        return std::unexpected(id.error());
    }
    auto title = CallCoding::decodeString(object, "title");
    if (!title) {
        return std::unexpected(title.error());
    }
    auto start = CallCoding::decodeDate(object, "start");
    if (!start) {
        return std::unexpected(start.error());
    }
    auto end = CallCoding::decodeDate(object, "end");
    if (!end) {
        return std::unexpected(end.error());
    }
    const auto link = CallCoding::decodeBool(object, "hasMeetingLink");
    if (!link) {
        return std::unexpected(link.error());
    }
    return CallCalendarEvent{std::move(*id), std::move(*title), std::move(*start), std::move(*end), *link};
}

CallContext::CallContext(QString id, CallDetectionSource source, std::optional<QString> appBundleID,
                         std::optional<QString> appName, std::optional<QString> webHost,
                         std::optional<CallCalendarEvent> calendarEvent, QDateTime startedAt,
                         std::vector<std::int32_t> processIDs)
    : id(std::move(id)),
      source(source),
      appBundleID(std::move(appBundleID)),
      appName(std::move(appName)),
      calendarEvent(std::move(calendarEvent)),
      startedAt(std::move(startedAt)),
      processIDs(std::move(processIDs)) {
    // Lower-cased so that contexts built from Zoom.us and zoom.us hold the same host, and so form
    // the same noteKey when the host is its prefix.
    if (webHost) {
        this->webHost = text::lowercased(*webHost);
    }
}

QString CallContext::displayTitle() const {
    // Presence decides, not content: a calendar event with an empty title gives an empty title and
    // does not fall through to the app's name.
    if (calendarEvent) {
        return calendarEvent->title;
    }
    if (appName) {
        return *appName;
    }
    if (webHost) {
        return *webHost;
    }
    return L10n::string(QStringLiteral("Call"));
}

// With a calendar event the key is the event's id alone, so every call held for that event leads
// to the same note, whichever app it runs in. Otherwise the key is the app or host and the start
// to the minute, so two calls in one app that start within the same minute share a key.
QString CallContext::noteKey(const Calendar& calendar) const {
    if (calendarEvent) {
        return QStringLiteral("event:") + calendarEvent->id;
    }
    const QString prefix = appBundleID ? *appBundleID : webHost ? *webHost : QStringLiteral("call");
    // The zeros stay when the start is invalid or has no local time. The key then ends in
    // 0000-00-00T00:00, which makes it the same for all such calls with one prefix.
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    if (startedAt.isValid()) {
        const double seconds = secondsSinceReferenceDate(static_cast<double>(startedAt.toMSecsSinceEpoch()) / 1000.0);
        // The time is taken in the calendar's zone, so the same call gets another key when it is
        // asked for with a calendar in another zone.
        if (const auto local = calendar.localTime(seconds)) {
            year = local->date.year();
            month = local->date.month();
            day = local->date.day();
            hour = local->hour;
            minute = local->minute;
        }
    }
    // A machine key: never localised.
    const auto stamp = formatPrintf(QStringLiteral("%04d-%02d-%02dT%02d:%02d"), {year, month, day, hour, minute}, nullptr);
    return prefix + u'@' + stamp.value_or(QString());
}

std::expected<json, CallCodingError> CallContext::encode() const {
    json object{{"id", id.toStdString()}, {"source", toString(source).toStdString()}};
    // Empty optional fields are left out instead of being written as null; decode reads both forms
    // the same way.
    if (appBundleID) {
        object["appBundleID"] = appBundleID->toStdString();
    }
    if (appName) {
        object["appName"] = appName->toStdString();
    }
    if (webHost) {
        object["webHost"] = webHost->toStdString();
    }
    if (calendarEvent) {
        auto event = calendarEvent->encode();
        if (!event) {
            // The error keeps the event's own key, start or end, and does not mention
            // calendarEvent.
            return std::unexpected(event.error());
        }
        object["calendarEvent"] = std::move(*event);
    }
    auto started = CallCoding::encodeDate(startedAt, "startedAt");
    if (!started) {
        return std::unexpected(started.error());
    }
    object["startedAt"] = std::move(*started);
    // Written even when the list is empty, because decode treats an absent list as an error.
    object["processIDs"] = processIDs;
    return object;
}

std::expected<CallContext, CallCodingError> CallContext::decode(const json& object) {
    auto id = CallCoding::decodeString(object, "id");
    if (!id) {
        return std::unexpected(id.error());
    }
    auto sourceText = CallCoding::decodeString(object, "source");
    if (!sourceText) {
        return std::unexpected(sourceText.error());
    }
    // A string that names no known source is an invalid value and fails the whole call; there is
    // no default source.
    const auto source = callDetectionSourceFromString(*sourceText);
    if (!source) {
        return failure(CallCodingError::Kind::invalidValue, "source");
    }
    auto appBundleID = CallCoding::decodeOptionalString(object, "appBundleID");
    if (!appBundleID) {
        return std::unexpected(appBundleID.error());
    }
    auto appName = CallCoding::decodeOptionalString(object, "appName");
    if (!appName) {
        return std::unexpected(appName.error());
    }
    auto webHost = CallCoding::decodeOptionalString(object, "webHost");
    if (!webHost) {
        return std::unexpected(webHost.error());
    }
    std::optional<CallCalendarEvent> calendarEvent;
    if (const json* event = member(object, "calendarEvent")) {
        // Checked here because the event's decode finds no members in a value that is not an
        // object, and would report a missing id where the real trouble is the type of
        // calendarEvent.
        if (!event->is_object()) {
            return failure(CallCodingError::Kind::wrongType, "calendarEvent");
        }
        auto decoded = CallCalendarEvent::decode(*event);
        if (!decoded) {
            return std::unexpected(decoded.error());
        }
        calendarEvent = std::move(*decoded);
    }
    auto startedAt = CallCoding::decodeDate(object, "startedAt");
    if (!startedAt) {
        return std::unexpected(startedAt.error());
    }
    const json* ids = member(object, "processIDs");
    if (!ids) {
        return failure(CallCodingError::Kind::missing, "processIDs");
    }
    if (!ids->is_array()) {
        return failure(CallCodingError::Kind::wrongType, "processIDs");
    }
    std::vector<std::int32_t> processIDs;
    // One bad element fails the whole list. The string "12" is the wrong type, while 12.5 or a
    // number beyond 32 bits is an invalid value.
    for (const json& element : *ids) {
        if (!element.is_number()) {
            return failure(CallCodingError::Kind::wrongType, "processIDs");
        }
        const auto pid = processID(element);
        if (!pid) {
            return failure(CallCodingError::Kind::invalidValue, "processIDs");
        }
        processIDs.push_back(*pid);
    }
    // The host is held back because the constructor would lower-case it: a stored Zoom.us would
    // come out as zoom.us.
    CallContext context(std::move(*id), *source, std::move(*appBundleID), std::move(*appName), std::nullopt,
                        std::move(calendarEvent), std::move(*startedAt), std::move(processIDs));
    // Kept exactly as found.
    context.webHost = std::move(*webHost);
    return context;
}

}  // namespace orbly
