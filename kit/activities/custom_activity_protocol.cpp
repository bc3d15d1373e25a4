/*
 * Turns one line of JSON text into a checked CustomActivityCommand, or into the first fault found.
 * parse drives the work: it requires an object, matches the action against the names toString
 * gives, checks the id, and then reads the optional fields through number, statusFromText,
 * cleanText and symbolName. A numeric field takes two steps, as number settles how the value was
 * written and parse then applies the range of that field. The functions share no state, so a
 * result depends on the arguments alone.
 */
#include "kit/activities/custom_activity_protocol.h"

#include "kit/foundation/c_number.h"
#include "kit/foundation/json.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <utf8proc.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace orbly {

QString toString(CustomActivityCommand::Action action) {
    switch (action) {
    case CustomActivityCommand::Action::start:
        return QStringLiteral("start");
    case CustomActivityCommand::Action::update:
        return QStringLiteral("update");
    case CustomActivityCommand::Action::progress:
        return QStringLiteral("progress");
    case CustomActivityCommand::Action::end:
        return QStringLiteral("end");
    }
    return {};
}

// Searches through toString, so each action is spelled in one place. The comparison is
// case-sensitive; parse lower-cases the text before it calls this.
std::optional<CustomActivityCommand::Action> customActivityActionFromString(QStringView text) {
    for (const auto action : allCustomActivityActions) {
        if (text == toString(action)) {
            return action;
        }
    }
    return std::nullopt;
}

namespace CustomActivityProtocol {

namespace {

// Digits of other scripts fail here, which keeps ids in ASCII and the subtraction of u'0' in
// wholeDecimal within 0 to 9.
bool isAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

std::optional<QString> stringMember(const nlohmann::json& object, std::string_view key) {
    if (auto value = jsonString(object, key)) {
        return QString::fromStdString(*value);
    }
    return std::nullopt;
}

// Spaces and tabs off both ends; newlines stay.
std::string_view trimmedSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// An optional sign and ASCII digits only, within the int64 range.
std::optional<std::int64_t> wholeDecimal(QStringView text) {
    qsizetype index = 0;
    bool negative = false;
    if (index < text.size() && (text[index] == u'+' || text[index] == u'-')) {
        negative = text[index] == u'-';
        ++index;
    }
    // An empty text or a sign alone is no number.
    if (index == text.size()) {
        return std::nullopt;
    }
    // Accumulate as a negative number so that the int64 minimum fits.
    std::int64_t value = 0;
    for (; index < text.size(); ++index) {
        const char16_t c = text[index].unicode();
        if (!isAsciiDigit(c)) {
            return std::nullopt;
        }
        const int digit = c - u'0';
        // Division truncates toward zero, so this rejects exactly the digits that would pass the
        // minimum. With value at -922337203685477580, digit 8 gives the bound -922337203685477580
        // and is accepted, while digit 9 gives -922337203685477579 and is refused before the
        // multiplication can overflow.
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart in int64, so negating it would overflow.
        if (value == std::numeric_limits<std::int64_t>::min()) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

// The outcome a status text names; nothing when it names none.
std::optional<bool> statusFromText(const QString& status) {
    const QString lowered = text::lowercased(status);
    for (const char* word : {"ok", "success", "succeeded", "done", "0"}) {
        if (lowered == QLatin1String(word)) {
            return true;
        }
    }
    for (const char* word : {"fail", "failed", "failure", "error"}) {
        if (lowered == QLatin1String(word)) {
            return false;
        }
    }
    // Any other whole number is read as an exit code: "00" succeeds, "1" and "-1" fail, and "exit
    // 1" is no number and gives nothing.
    if (const auto code = wholeDecimal(status)) {
        return *code == 0;
    }
    return std::nullopt;
}

// Category Cc holds newlines and other control codes; Cf holds invisible marks such as the
// bidirectional overrides, which would otherwise stay in a displayed title or message.
bool isControlOrFormat(char32_t codePoint) {
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(codePoint));
    return category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CF;
}

}  // namespace

QString ParseError::description() const {
    switch (kind) {
    case Kind::notJSON:
        return QStringLiteral("expected one line of JSON");
    case Kind::unknownAction:
        return QStringLiteral("unknown action '") + text + QStringLiteral("' (start, update, progress, end)");
    case Kind::invalidID:
        return QStringLiteral("id must be 1\u201364 characters: letters, digits, '.', '_' or '-'");
    case Kind::invalidProgress:
        return QStringLiteral("progress must be a number from 0 to 1 (or a percentage)");
    case Kind::invalidStatus:
        return QStringLiteral("unknown status '") + text + QStringLiteral("' (ok, fail)");
    }
    return {};
}

bool isValidID(QStringView id) {
    // The size counts UTF-16 units, which equals characters for every id that passes, since the
    // loop below admits ASCII only.
    if (id.isEmpty() || id.size() > maxIDLength) {
        return false;
    }
    for (const QChar c : id) {
        const char16_t unit = c.unicode();
        if (!isAsciiLetter(unit) && !isAsciiDigit(unit) && unit != u'.' && unit != u'_' && unit != u'-') {
            return false;
        }
    }
    return true;
}

std::optional<double> number(const nlohmann::json& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string_view text = trimmedSpacesAndTabs(value.get_ref<const std::string&>());
    if (!text.empty() && text.back() == '%') {
        if (const auto percentage = parseCDouble(text.substr(0, text.size() - 1))) {
            // parse takes a value up to 1 as a fraction and divides larger ones by 100, so a small
            // percentage has to be divided here. "1%" becomes 0.01 and parse leaves it alone;
            // "40%" stays 40 and parse makes it 0.4.
            return *percentage <= 1 ? *percentage / 100 : *percentage;
        }
    }
    return parseCDouble(text);
}

std::optional<QString> cleanText(const std::optional<QString>& input, qsizetype limit) {
    if (!input) {
        return std::nullopt;
    }
    QString joined;
    QString piece;
    // Ends the current piece, putting a space only between two pieces. An empty piece adds
    // nothing, which is how runs of white space collapse and leading or trailing ones vanish.
    const auto flush = [&] {
        if (!piece.isEmpty()) {
            if (!joined.isEmpty()) {
                joined += QLatin1Char(' ');
            }
            joined += piece;
            piece.clear();
        }
    };
    // Walks code points rather than UTF-16 units, so a character outside the basic plane is
    // classified and copied whole.
    for (const char32_t codePoint : input->toUcs4()) {
        if (isControlOrFormat(codePoint) || text::isWhitespace(codePoint)) {
            flush();
        } else {
            piece += QString::fromUcs4(&codePoint, 1);
        }
    }
    flush();
    if (joined.isEmpty()) {
        return std::nullopt;
    }
    // The limit counts graphemes, and the ellipsis takes one of them: with a limit of 60, a text
    // of 61 keeps 59 and ends at 60. A limit below 1 shortens nothing.
    if (limit >= 1 && text::graphemeCount(joined) > limit) {
        return text::graphemePrefix(joined, limit - 1) + QChar(0x2026);
    }
    return joined;
}

std::optional<QString> symbolName(const std::optional<QString>& name) {
    if (!name || name->isEmpty() || name->size() > maxSymbolLength) {
        return std::nullopt;
    }
    for (const QChar c : *name) {
        const char16_t unit = c.unicode();
        // Upper-case letters are refused, not folded, so "Hammer" gives nothing.
        if (!(unit >= u'a' && unit <= u'z') && !isAsciiDigit(unit) && unit != u'.') {
            return std::nullopt;
        }
    }
    if (name->startsWith(QLatin1Char('.')) || name->endsWith(QLatin1Char('.')) ||
        name->contains(QLatin1String(".."))) {
        return std::nullopt;
    }
    return name;
}

std::expected<CustomActivityCommand, ParseError> parse(QStringView line) {
    const QByteArray bytes = text::trimmed(line).toUtf8();
    auto document = parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!document || !document->is_object()) {
        return std::unexpected(ParseError::of(ParseError::Kind::notJSON));
    }
    const nlohmann::json& object = *document;
    CustomActivityCommand command;

    // A missing action becomes an empty text, which matches no name and so ends as unknownAction
    // rather than needing a case of its own.
    const QString action = text::lowercased(stringMember(object, "action").value_or(QString()));
    const auto parsedAction = customActivityActionFromString(action);
    if (!parsedAction) {
        return std::unexpected(ParseError::unknownAction(action));
    }
    command.action = *parsedAction;

    const auto id = stringMember(object, "id");
    if (!id || !isValidID(*id)) {
        return std::unexpected(ParseError::of(ParseError::Kind::invalidID));
    }
    command.id = *id;

    // An explicit null counts as no progress given, not as a fault.
    if (const auto found = object.find("progress"); found != object.end() && !found->is_null()) {
        const auto value = number(*found);
        // The finite test is needed for NaN, which is neither below 0 nor above 100 and would slip
        // through the range checks.
        if (!value || !std::isfinite(*value) || *value < 0 || *value > 100) {
            return std::unexpected(ParseError::of(ParseError::Kind::invalidProgress));
        }
        // Exactly 1 means complete, not one per cent: 1 stays 1.0, while 40 becomes 0.4 and 1.5
        // becomes 0.015.
        command.progress = *value <= 1 ? *value : *value / 100;
    }

    if (const auto found = object.find("status"); found != object.end()) {
        if (found->is_string()) {
            const QString status = QString::fromStdString(found->get<std::string>());
            const auto outcome = statusFromText(status);
            if (!outcome) {
                return std::unexpected(ParseError::invalidStatus(status));
            }
            command.succeeded = outcome;
        } else if (const auto code = number(*found)) {
            // Only a status that is not text gets here. A number is an exit code, with 0 as
            // success; null, a boolean or any other type leaves the outcome unset without a fault.
            command.succeeded = *code == 0;
        }
    }

    if (const auto found = object.find("pid"); found != object.end()) {
        // The bounds hold for the whole part, so 1.5 is no way to name process 1.
        if (const auto pid = number(*found); pid && std::trunc(*pid) > 1 && *pid < 2147483647.0) {
            // The checks leave 2 to 2147483646, so the cast cannot overflow int32. A NaN fails
            // both comparisons and never reaches it.
            command.pid = static_cast<std::int32_t>(std::trunc(*pid));
        }
    }

    // A dropped value leaves its field empty, which CustomActivityStore::apply treats the same as
    // a field that was not sent.
    command.title = cleanText(stringMember(object, "title"), maxTitleLength);
    command.symbol = symbolName(stringMember(object, "symbol"));
    command.message = cleanText(stringMember(object, "message"), maxMessageLength);
    return command;
}

}  // namespace CustomActivityProtocol

}  // namespace orbly
