/*
 * Keeps the helper's reported state and turns it into a now-playing record. Merging converts JSON
 * members one at a time into optional fields, so a difference report touches just the members it
 * carries. The record is worked out on demand for a given wall time: the stored position stays as
 * reported and the playhead is advanced from it at each call, so repeated calls do not add up
 * drift.
 */
#include "kit/media/adapter_payload.h"

#include "kit/foundation/iso8601.h"
#include "kit/media/finite_double.h"
#include "kit/media/mpris_now_playing.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace orbly {
namespace {

using nlohmann::json;

std::optional<QString> stringValue(const json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// true or false, or a number that is true when not zero.
std::optional<bool> flagValue(const json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (const auto number = finiteDouble(value)) {
        return *number != 0;
    }
    return std::nullopt;
}

// 1500000 becomes 1.5 s; a value that finiteDouble does not accept gives none.
std::optional<double> micros(const json& value) {
    const auto number = finiteDouble(value);
    return number ? std::optional<double>(*number / 1'000'000.0) : std::nullopt;
}

std::optional<double> dateValue(const json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // The plain form is tried first and the form with fractional seconds second, so both kinds
        // of stamp are read. A number skips this and is taken as seconds without scaling.
        if (auto seconds = parseIso8601(text)) {
            return seconds;
        }
        return parseIso8601(text, Iso8601ParseOptions{.allowFractionalSeconds = true});
    }
    return finiteDouble(value);
}

bool isBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '/';
}

// Characters outside the alphabet are skipped; what is left must be whole groups of four
// with padding only at the end.
std::optional<QByteArray> base64Value(const json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const auto& text = value.get_ref<const std::string&>();
    QByteArray letters;
    letters.reserve(static_cast<qsizetype>(text.size()));
    int padding = 0;
    for (const char c : text) {
        if (c == '=') {
            ++padding;
            letters.append(c);
        } else if (isBase64Letter(c)) {
            // A letter after "=" means padding inside the text, which the length test below would
            // not notice: "QQ==QUJD" has eight characters and two padding signs.
            if (padding > 0) {
                return std::nullopt;
            }
            letters.append(c);
        }
    }
    // "QUI=" passes, "QUI" fails because missing padding is not filled in, and "====" fails on its
    // padding count.
    if (letters.size() % 4 != 0 || padding > 2) {
        return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(letters, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return decoded.decoded;
}

template <typename Field, typename Convert>
void apply(const json& object, const char* member, std::optional<Field>& field, Convert convert) {
    // An absent member leaves the field as it was, which is what lets difference reports add up. A
    // present one always assigns, so {"title": null} removes the title.
    const auto found = object.find(member);
    if (found != object.end()) {
        field = convert(*found);
    }
}

}  // namespace

void AdapterPayload::merge(const nlohmann::json& object, bool replace) {
    // Emptying comes before the type test, so a replacing merge of something that is not an object
    // still leaves the payload empty.
    if (replace) {
        *this = AdapterPayload{};
    }
    if (!object.is_object()) {
        return;
    }
    // In this order: of two forms of a field the later one wins.
    apply(object, "bundleIdentifier", bundleIdentifier, stringValue);
    apply(object, "parentApplicationBundleIdentifier", parentBundleIdentifier, stringValue);
    apply(object, "playing", playing, flagValue);
    apply(object, "title", title, stringValue);
    apply(object, "artist", artist, stringValue);
    apply(object, "album", album, stringValue);
    apply(object, "duration", duration, [](const json& v) { return finiteDouble(v); });
    // If the microsecond member is present but does not convert, it clears the value that the
    // seconds member set just above.
    apply(object, "durationMicros", duration, micros);
    apply(object, "elapsedTime", elapsed, [](const json& v) { return finiteDouble(v); });
    apply(object, "elapsedTimeMicros", elapsed, micros);
    apply(object, "elapsedTimeNow", elapsedNow, [](const json& v) { return finiteDouble(v); });
    apply(object, "elapsedTimeNowMicros", elapsedNow, micros);
    apply(object, "timestamp", timestamp, dateValue);
    apply(object, "timestampEpochMicros", timestamp, micros);
    apply(object, "playbackRate", playbackRate, [](const json& v) { return finiteDouble(v); });
    apply(object, "artworkMimeType", artworkMimeType, stringValue);
    apply(object, "artworkData", artworkData, base64Value);
    apply(object, "busName", busName, stringValue);
}

std::optional<NowPlayingInfo> AdapterPayload::nowPlayingInfo(double now) const {
    if (!title || title->isEmpty()) {
        return std::nullopt;
    }
    // A missing rate counts as 0. The playing flag, when present, wins over the rate; without it a
    // rate above 0 means playing.
    const double rate = playbackRate.value_or(0.0);
    const bool isPlaying = playing.value_or(rate > 0);
    // Zero or negative lengths count as unknown, so the position below is then not capped at them.
    const std::optional<double> length =
        duration && *duration > 0 ? duration : std::optional<double>();

    std::optional<double> position;
    if (elapsed) {
        double value = *elapsed;
        if (isPlaying && timestamp) {
            // A stamp later than now counts as no time passed, so a clock difference does not move
            // the playhead back.
            const double passed = std::max(now - *timestamp, 0.0);
            // With 60 s reported at stamp 1000 and now at 1010, a rate of 1.5 gives 75 s. While
            // playing with a zero, negative or missing rate, normal speed is assumed and gives 70
            // s.
            const double advanced = value + passed * (rate > 0 ? rate : 1.0);
            // Absurd stamps or rates must not leave an infinite playhead.
            if (std::isfinite(advanced)) {
                value = advanced;
            } else if (length) {
                value = *length;
            }
        }
        position = value;
    } else if (elapsedNow) {
        // The stamp belongs to the other form, so this one is not advanced, though the limits
        // below still apply to it.
        position = elapsedNow;
    }
    if (position) {
        position = std::max(*position, 0.0);
        if (length) {
            position = std::min(*position, *length);
        }
    }

    std::optional<QString> bundleID;
    // The parent identifier wins. An empty one is treated like a missing one, so the player's own
    // identifier can still be used.
    if (parentBundleIdentifier && !parentBundleIdentifier->isEmpty()) {
        bundleID = parentBundleIdentifier;
    } else if (bundleIdentifier && !bundleIdentifier->isEmpty()) {
        bundleID = bundleIdentifier;
    }

    return NowPlayingInfo(NowPlayingInfo::Source::adapter, *title, artist.value_or(QString()),
                          album.value_or(QString()), isPlaying, length, position, std::nullopt,
                          artworkData, bundleID, MprisNowPlaying::instanceOf(busName.value_or(QString())));
}

}  // namespace orbly
