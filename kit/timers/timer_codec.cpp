/*
 * Translates a timer snapshot to JSON text and back. Encoding builds one object for each part and
 * hands the whole to writeJson. Decoding goes field by field through small helpers that return
 * either a value or a message, and the first message ends the decoding as invalidData. Two cases
 * are milder: a timer with an unknown state or a number that is not finite is dropped alone, and
 * an absent focus part gives a default cycle. The key names are spelled out on both sides, so a
 * renamed key has to change in both.
 */
#include "kit/timers/timer_codec.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/uuid.h"

#include <cmath>
#include <optional>

namespace orbly::TimerCodec {

namespace {

using nlohmann::json;

// --- encoding -------------------------------------------------------------------------

json encodeSettings(const PomodoroSettings& settings) {
    return json{{"longBreakMinutes", settings.longBreakMinutes},
                {"sessionsPerCycle", settings.sessionsPerCycle},
                {"shortBreakMinutes", settings.shortBreakMinutes},
                {"workMinutes", settings.workMinutes}};
}

json encodeFocus(const PomodoroCycle& cycle) {
    json focus = json::object();
    focus["completedOnDay"] = cycle.completedOnDay;
    focus["dayStart"] = cycle.dayStart;
    if (cycle.lastEnded) {
        json ended = json::object();
        // Without a counted day the key is left out, which optionalNumber reads back as an empty
        // value.
        if (cycle.lastEnded->countedOnDay) {
            ended["countedOnDay"] = *cycle.lastEnded->countedOnDay;
        }
        ended["phase"] = toString(cycle.lastEnded->phase).toStdString();
        ended["session"] = cycle.lastEnded->session;
        focus["lastEnded"] = std::move(ended);
    }
    focus["phase"] = toString(cycle.phase).toStdString();
    focus["phaseDuration"] = cycle.phaseDuration;
    focus["session"] = cycle.session;
    focus["settings"] = encodeSettings(cycle.settings);
    // The status is an object with exactly one key, the name of the state; decodeStatus relies on
    // that shape.
    if (const auto end = cycle.endsAt()) {
        focus["status"] = json{{"running", json{{"endsAt", *end}}}};
    } else {
        focus["status"] = json{{"idle", json::object()}};
    }
    return focus;
}

json encodeTimer(const CountdownTimer& timer) {
    json object = json::object();
    object["duration"] = timer.duration;
    object["id"] = timer.id.toString();
    object["label"] = timer.label.toStdString();
    // The single "time" key changes its meaning with the state: the end while running, the seconds
    // left while paused, the moment of finishing once finished. The decoder therefore has to look
    // at "state" before it can place the number.
    if (const auto* running = std::get_if<CountdownTimer::Running>(&timer.state)) {
        object["state"] = "running";
        object["time"] = running->endsAt;
    } else if (const auto* paused = std::get_if<CountdownTimer::Paused>(&timer.state)) {
        object["state"] = "paused";
        object["time"] = paused->remaining;
    } else {
        object["state"] = "finished";
        // std::get throws if the variant holds something else, so a further state needs its own
        // branch above.
        object["time"] = std::get<CountdownTimer::Finished>(timer.state).at;
    }
    return object;
}

json encodeStopwatch(const Stopwatch& stopwatch) {
    json object = json::object();
    object["accumulated"] = stopwatch.accumulated;
    object["laps"] = stopwatch.laps;
    if (stopwatch.startedAt) {
        object["startedAt"] = *stopwatch.startedAt;
    }
    return object;
}

// --- decoding -------------------------------------------------------------------------

template <class T>
using Result = std::expected<T, std::string>;

std::unexpected<std::string> problem(std::string_view key, std::string_view what) {
    return std::unexpected("\"" + std::string(key) + "\" " + std::string(what));
}

// A key holding null counts as absent, the same as a missing one.
bool isPresent(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

Result<double> number(const json& object, const char* key) {
    if (const auto value = jsonDouble(object, key)) {
        return *value;
    }
    return problem(key, "is missing or not a number");
}

// Has three outcomes: an absent or null key succeeds with an empty optional, a number succeeds
// with its value, and a present value that is not a number is an error.
Result<std::optional<double>> optionalNumber(const json& object, const char* key) {
    if (!isPresent(object, key)) {
        return std::optional<double>();
    }
    auto value = number(object, key);
    if (!value) {
        return std::unexpected(value.error());
    }
    return std::optional<double>(*value);
}

Result<std::int64_t> integer(const json& object, const char* key) {
    if (const auto value = jsonInt64(object, key)) {
        return *value;
    }
    return problem(key, "is missing or not an integer");
}

Result<std::string> string(const json& object, const char* key) {
    if (auto value = jsonString(object, key)) {
        return std::move(*value);
    }
    return problem(key, "is missing or not a string");
}

Result<json> object(const json& parent, const char* key) {
    if (auto value = jsonObject(parent, key)) {
        return std::move(*value);
    }
    return problem(key, "is missing or not an object");
}

Result<json> array(const json& parent, const char* key) {
    if (auto value = jsonArray(parent, key)) {
        return std::move(*value);
    }
    return problem(key, "is missing or not an array");
}

Result<FocusPhase> phase(const json& object, const char* key) {
    auto text = string(object, key);
    if (!text) {
        return std::unexpected(text.error());
    }
    if (const auto value = focusPhaseFromString(QString::fromStdString(*text))) {
        return *value;
    }
    return problem(key, "is not a focus phase");
}

// Unwraps a Result into a local variable or returns its error from the enclosing function.
// ORBLY_TRY(time, …) declares both timeResult and time, so a name can be used once in a scope. It
// expands to several statements and cannot be the body of an if without braces.
#define ORBLY_TRY(name, expression)                   \
    auto name##Result = (expression);                 \
    if (!name##Result) {                              \
        return std::unexpected(name##Result.error()); \
    }                                                 \
    auto name = std::move(*name##Result)

// A timer of the file: nothing for one that is dropped (unknown state, bad number).
Result<std::optional<CountdownTimer>> decodeTimer(const json& element) {
    if (!element.is_object()) {
        return std::unexpected(std::string("a timer is not an object"));
    }
    ORBLY_TRY(duration, number(element, "duration"));
    ORBLY_TRY(idText, string(element, "id"));
    ORBLY_TRY(label, string(element, "label"));
    ORBLY_TRY(state, string(element, "state"));
    ORBLY_TRY(time, number(element, "time"));
    const auto id = Uuid::parse(idText);
    if (!id) {
        return problem("id", "is not a UUID");
    }
    // From here on a bad value costs only this timer. The checks above, for a missing key, a wrong
    // type or a malformed UUID, fail the whole document instead.
    if (!std::isfinite(duration) || !std::isfinite(time)) {
        return std::optional<CountdownTimer>();
    }
    // This first value never gets through: a known state assigns its own and an unknown one
    // returns.
    CountdownTimer::State timerState = CountdownTimer::Running{time};
    if (state == "running") {
        timerState = CountdownTimer::Running{time};
    } else if (state == "paused") {
        // A negative rest is raised to 0, so -5 is read as no time left.
        timerState = CountdownTimer::Paused{time < 0 ? 0 : time};
    } else if (state == "finished") {
        timerState = CountdownTimer::Finished{time};
    } else {
        return std::optional<CountdownTimer>();
    }
    return std::optional<CountdownTimer>(CountdownTimer(*id, text::fromUtf8(label), duration, timerState));
}

Result<Stopwatch> decodeStopwatch(const json& object) {
    ORBLY_TRY(accumulated, number(object, "accumulated"));
    ORBLY_TRY(lapValues, array(object, "laps"));
    ORBLY_TRY(startedAt, optionalNumber(object, "startedAt"));
    std::vector<double> laps;
    for (const json& lap : lapValues) {
        // Tested first because get<double> throws on a value that is not a number or a boolean,
        // and errors here travel as results. Integers pass and are converted.
        if (!lap.is_number()) {
            return problem("laps", "holds something that is not a number");
        }
        laps.push_back(lap.get<double>());
    }
    // The constructor still corrects the banked time: an accumulated value of -4 becomes 0.
    return Stopwatch(accumulated, startedAt, std::move(laps));
}

Result<PomodoroCycle::Status> decodeStatus(const json& status) {
    // Refuses an empty object and one naming both states, so the order of the two lookups below
    // cannot matter.
    if (status.size() != 1) {
        return std::unexpected(std::string("\"status\": Invalid number of keys found, expected one."));
    }
    if (status.contains("idle")) {
        // Indexing a const json with a missing key is undefined, so the contains test has to come
        // first.
        if (!status["idle"].is_object()) {
            return problem("idle", "is not an object");
        }
        return PomodoroCycle::Status::idle();
    }
    if (status.contains("running")) {
        ORBLY_TRY(running, object(status, "running"));
        ORBLY_TRY(endsAt, number(running, "endsAt"));
        return PomodoroCycle::Status::running(endsAt);
    }
    return std::unexpected(std::string("\"status\" is neither idle nor running"));
}

// The cycle as read, except what could make it misbehave: the settings are held to their
// ranges, the session numbers to 1…sessionsPerCycle and the day's count to 0 or more.
Result<PomodoroCycle> decodeFocus(const json& focus) {
    ORBLY_TRY(completedOnDay, integer(focus, "completedOnDay"));
    ORBLY_TRY(dayStart, number(focus, "dayStart"));
    // A local called phase would hide the phase function, which the "lastEnded" block below still
    // calls.
    ORBLY_TRY(currentPhase, phase(focus, "phase"));
    ORBLY_TRY(phaseDuration, number(focus, "phaseDuration"));
    ORBLY_TRY(session, integer(focus, "session"));
    ORBLY_TRY(settingsObject, object(focus, "settings"));
    ORBLY_TRY(statusObject, object(focus, "status"));
    ORBLY_TRY(longBreak, integer(settingsObject, "longBreakMinutes"));
    ORBLY_TRY(sessions, integer(settingsObject, "sessionsPerCycle"));
    ORBLY_TRY(shortBreak, integer(settingsObject, "shortBreakMinutes"));
    ORBLY_TRY(work, integer(settingsObject, "workMinutes"));
    ORBLY_TRY(status, decodeStatus(statusObject));

    // The four arguments share one type, so a swapped pair would compile: the order is work, short
    // break, long break, sessions, unlike the order of reading above. The constructor clamps them.
    PomodoroCycle cycle(PomodoroSettings(work, shortBreak, longBreak, sessions));
    // Built from the clamped settings, not from the number in the file. With a stored
    // sessionsPerCycle of 12, which becomes 8, a stored session of 10 becomes 8, and a session of
    // 0 becomes 1.
    const PomodoroSettings::Range sessionRange{1, cycle.settings.sessionsPerCycle};
    cycle.status = status;
    cycle.phase = currentPhase;
    cycle.session = sessionRange.clamp(session);
    cycle.phaseDuration = phaseDuration;
    cycle.completedOnDay = completedOnDay < 0 ? 0 : completedOnDay;
    cycle.dayStart = dayStart;
    // Absent or null leaves lastEnded empty, but a present object with a bad field fails the whole
    // focus part.
    if (isPresent(focus, "lastEnded")) {
        ORBLY_TRY(ended, object(focus, "lastEnded"));
        ORBLY_TRY(endedPhase, phase(ended, "phase"));
        ORBLY_TRY(endedSession, integer(ended, "session"));
        ORBLY_TRY(countedOnDay, optionalNumber(ended, "countedOnDay"));
        cycle.lastEnded = PomodoroCycle::Ended{endedPhase, sessionRange.clamp(endedSession), countedOnDay};
    }
    return cycle;
}

#undef ORBLY_TRY

}  // namespace

std::string CodecError::description() const {
    // The version number is used only for this kind and the detail only for the other, so version
    // 2 reads "unsupported version 2".
    if (kind == Kind::unsupportedVersion) {
        return "unsupported version " + std::to_string(version);
    }
    return "invalid timer file: " + detail;
}

std::expected<std::string, JsonError> encode(const TimerSnapshot& snapshot) {
    json timers = json::array();
    for (const CountdownTimer& timer : snapshot.board.timers()) {
        timers.push_back(encodeTimer(timer));
    }
    json file = json::object();
    file["focus"] = encodeFocus(snapshot.focus);
    file["stopwatch"] = encodeStopwatch(snapshot.board.stopwatch());
    file["timers"] = std::move(timers);
    // Has to match the number decodeDocument accepts, or files written here could not be read
    // back.
    file["version"] = 1;
    return writeJson(file);
}

std::expected<TimerSnapshot, CodecError> decode(std::string_view bytes) {
    auto parsed = parseJson(bytes);
    if (!parsed) {
        // The parser's own description becomes the detail, so callers handle one error type for
        // bad JSON and bad content.
        return std::unexpected(CodecError{CodecError::Kind::invalidData, 0, parsed.error().description()});
    }
    return decodeDocument(*parsed);
}

std::expected<TimerSnapshot, CodecError> decodeDocument(const nlohmann::json& document) {
    auto invalid = [](std::string detail) {
        return std::unexpected(CodecError{CodecError::Kind::invalidData, 0, std::move(detail)});
    };
    if (!document.is_object()) {
        return invalid("not a JSON object");
    }
    // All three are read before any is checked; when several are wrong, the version is reported
    // first, then the stopwatch, then the timers.
    const auto version = integer(document, "version");
    const auto stopwatchObject = object(document, "stopwatch");
    const auto timerValues = array(document, "timers");
    if (!version) {
        return invalid(version.error());
    }
    if (!stopwatchObject) {
        return invalid(stopwatchObject.error());
    }
    if (!timerValues) {
        return invalid(timerValues.error());
    }
    const auto stopwatch = decodeStopwatch(*stopwatchObject);
    if (!stopwatch) {
        return invalid(stopwatch.error());
    }
    std::vector<CountdownTimer> timers;
    for (const json& element : *timerValues) {
        auto timer = decodeTimer(element);
        if (!timer) {
            return invalid(timer.error());
        }
        // The outer layer says whether decoding worked, the inner one whether the timer is kept; a
        // dropped timer is passed over without an error.
        if (*timer) {
            timers.push_back(std::move(**timer));
        }
    }
    // Stays a default, idle cycle when "focus" is absent or null; a present value of the wrong
    // type is an error.
    PomodoroCycle focus;
    if (isPresent(document, "focus")) {
        const auto focusObject = object(document, "focus");
        if (!focusObject) {
            return invalid(focusObject.error());
        }
        auto decoded = decodeFocus(*focusObject);
        if (!decoded) {
            return invalid(decoded.error());
        }
        focus = std::move(*decoded);
    }
    // Comes after the content checks, so unsupportedVersion is reported only for a document that
    // otherwise decodes; version 2 with a missing "laps" gives invalidData.
    if (*version != 1) {
        return std::unexpected(CodecError{CodecError::Kind::unsupportedVersion, *version, {}});
    }
    // The board keeps the first 8 of the timers that survived: of ten in the file with the second
    // dropped, the last one is cut.
    return TimerSnapshot{TimerBoard(std::move(timers), *stopwatch), std::move(focus)};
}

}  // namespace orbly::TimerCodec
