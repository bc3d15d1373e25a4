#pragma once

#include "kit/activities/custom_activity_command.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringView>

#include <expected>
#include <optional>

namespace orbly {

// The scripts-and-builds request line: one JSON object per connection, for example
// {"action":"start","id":"build","title":"Building","symbol":"hammer"}. Every value the
// shell tool sends is a JSON text, so numbers are read from texts as well.
namespace CustomActivityProtocol {

inline constexpr qsizetype maxLineBytes = 4096;  // one request line, newline excluded
inline constexpr qsizetype maxIDLength = 64;     // characters
inline constexpr qsizetype maxTitleLength = 60;
inline constexpr qsizetype maxMessageLength = 80;
inline constexpr qsizetype maxSymbolLength = 60;

struct ParseError {
    enum class Kind { unknownAction, invalidStatus, notJSON, invalidID, invalidProgress };

    Kind kind = Kind::notJSON;
    // unknownAction: the lower-cased action; invalidStatus: the status as sent.
    QString text;

    static ParseError unknownAction(QString action) { return {Kind::unknownAction, std::move(action)}; }
    static ParseError invalidStatus(QString status) { return {Kind::invalidStatus, std::move(status)}; }
    static ParseError of(Kind kind) { return {kind, {}}; }

    // The reply text, for example "unknown status 'exit 1' (ok, fail)".
    QString description() const;

    bool operator==(const ParseError&) const = default;
};

// Parses one request line. Only the first fault is reported, in the order: not JSON,
// action, id, progress, status. Title, symbol, message and pid never fail: unusable
// values are dropped.
std::expected<CustomActivityCommand, ParseError> parse(QStringView line);

// 1 to 64 characters, each an ASCII letter or digit, ".", "_" or "-".
bool isValidID(QStringView id);

// A JSON number, or a text holding a C-locale number or a percentage ("40%" gives 40,
// "0.5%" gives 0.005); nothing otherwise.
std::optional<double> number(const nlohmann::json& value);

// Control and format characters become spaces, runs of white space collapse to one
// space, the ends are trimmed; empty gives nothing; a text over `limit` characters keeps
// `limit - 1` and gets "…".
std::optional<QString> cleanText(const std::optional<QString>& text, qsizetype limit);

// The name unchanged when it has 1 to 60 characters, all lower-case ASCII letters,
// digits or dots, without a dot at either end or two in a row.
std::optional<QString> symbolName(const std::optional<QString>& name);

}  // namespace CustomActivityProtocol

}  // namespace orbly
