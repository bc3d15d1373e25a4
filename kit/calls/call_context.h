#pragma once

#include "kit/timers/calendar.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace orbly {

// How a call was recognised.
enum class CallDetectionSource { callApp, browser, huddle, calendar, manual };

inline constexpr std::array<CallDetectionSource, 5> allCallDetectionSources{
    CallDetectionSource::callApp, CallDetectionSource::browser, CallDetectionSource::huddle,
    CallDetectionSource::calendar, CallDetectionSource::manual};

QString toString(CallDetectionSource source);
std::optional<CallDetectionSource> callDetectionSourceFromString(QStringView text);

// Why a call value could not be written or read. Dates are ISO 8601 in UTC with whole
// seconds ("2025-03-07T09:05:00Z").
struct CallCodingError {
    enum class Kind {
        missing,         // a required key is absent (or null)
        wrongType,       // a value of another JSON type
        invalidValue,    // a text that is no source, speaker, date or UUID; a process id out of range
        unwritableDate,  // writing: a date no ISO 8601 text can hold
    };
    Kind kind = Kind::missing;
    std::string key;

    // For example "\"processIDs\" is missing".
    std::string description() const;
    bool operator==(const CallCodingError&) const = default;
};

// The calendar event a call belongs to.
struct CallCalendarEvent {
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;
    bool hasMeetingLink = false;

    // Keys "id", "title", "start", "end", "hasMeetingLink", all required.
    std::expected<nlohmann::json, CallCodingError> encode() const;
    static std::expected<CallCalendarEvent, CallCodingError> decode(const nlohmann::json& object);

    bool operator==(const CallCalendarEvent&) const = default;
};

// One call: how it was recognised, the app and page carrying it, its calendar event.
struct CallContext {
    QString id;
    CallDetectionSource source = CallDetectionSource::manual;
    std::optional<QString> appBundleID;
    std::optional<QString> appName;
    std::optional<QString> webHost;  // lower-cased by the initialiser
    std::optional<CallCalendarEvent> calendarEvent;
    QDateTime startedAt;
    // As the detection policy last stored them (sorted, without duplicates); kept in the
    // given order here.
    std::vector<std::int32_t> processIDs;

    // Stores every field unchanged but `webHost`, which is lower-cased.
    CallContext(QString id, CallDetectionSource source, std::optional<QString> appBundleID,
                std::optional<QString> appName, std::optional<QString> webHost,
                std::optional<CallCalendarEvent> calendarEvent, QDateTime startedAt,
                std::vector<std::int32_t> processIDs);

    // The event's title (even empty), else the app name, else the host, else the
    // localised "Call".
    QString displayTitle() const;
    // "event:<event id>", else "<app, host or call>@YYYY-MM-DDTHH:MM" with the start's
    // wall time in the calendar's zone.
    QString noteKey(const Calendar& calendar) const;

    // Keys "id", "source", "appBundleID", "appName", "webHost", "calendarEvent",
    // "startedAt", "processIDs"; absent optionals are left out. Decoding requires "id",
    // "source", "startedAt" and "processIDs", reads a missing or null optional as absent
    // and keeps "webHost" as found.
    std::expected<nlohmann::json, CallCodingError> encode() const;
    static std::expected<CallContext, CallCodingError> decode(const nlohmann::json& object);

    // Every field; process ids element by element in order.
    bool operator==(const CallContext&) const = default;
};

namespace CallCoding {

// The date forms of the call values, shared with the transcript turn.
std::expected<std::string, CallCodingError> encodeDate(const QDateTime& date, const char* key);
std::expected<QDateTime, CallCodingError> decodeDate(const nlohmann::json& object, const char* key);
std::expected<QString, CallCodingError> decodeString(const nlohmann::json& object, const char* key);
std::expected<bool, CallCodingError> decodeBool(const nlohmann::json& object, const char* key);
std::expected<double, CallCodingError> decodeNumber(const nlohmann::json& object, const char* key);
// Absent when the key is missing or null; a value of another type fails.
std::expected<std::optional<QString>, CallCodingError> decodeOptionalString(const nlohmann::json& object,
                                                                            const char* key);
std::expected<std::optional<double>, CallCodingError> decodeOptionalNumber(const nlohmann::json& object,
                                                                          const char* key);

}  // namespace CallCoding

}  // namespace orbly
