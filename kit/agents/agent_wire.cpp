/*
 * Writes and reads the JSON lines of the agent socket, a request that carries an event and a reply
 * that carries a decision. Encoding turns a failed write into an empty string; decoding turns
 * malformed input into nothing, so callers have a single failure value to check on each side.
 */
#include "kit/agents/agent_wire.h"

#include "kit/foundation/json.h"

namespace orbly {

std::string AgentWireMessage::encode(const AgentWireMessage& message) {
    const nlohmann::json object = {
        {"type", message.type},
        {"version", message.version},
        {"event", message.event.toJson()},
        {"wantsReply", message.wantsReply},
    };
    auto written = writeJson(object, JsonWriteOptions{.pretty = false, .escapeSlashes = true});
    return written ? std::move(*written) : std::string();
}

std::optional<AgentWireMessage> AgentWireMessage::decode(std::string_view bytes) {
    const auto parsed = parseJson(bytes);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    const auto type = jsonString(*parsed, "type");
    const auto version = jsonInt64(*parsed, "version");
    const auto wantsReply = jsonBool(*parsed, "wantsReply");
    const auto eventObject = jsonObject(*parsed, "event");
    // The type is compared last, after the test that it exists, because the dereference relies on
    // that.
    if (!type || !version || !wantsReply || !eventObject || *type != "agent") {
        return std::nullopt;
    }
    auto event = AgentEvent::fromJson(*eventObject);
    if (!event) {
        return std::nullopt;
    }
    AgentWireMessage message(std::move(*event), *wantsReply);
    // The constructor sets version 1, so the received number has to be put back for the message to
    // equal what was sent.
    message.version = *version;
    return message;
}

std::string AgentWireReply::encode(AgentDecision decision) {
    const nlohmann::json object = {{"decision", std::string(toString(decision))}};
    auto written = writeJson(object);
    return written ? std::move(*written) : std::string();
}

std::optional<AgentDecision> AgentWireReply::decode(std::string_view bytes) {
    const auto parsed = parseJson(bytes);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    const auto decision = jsonString(*parsed, "decision");
    if (!decision) {
        return std::nullopt;
    }
    // An unknown word gives nothing here and is not turned into "ask"; the caller decides what no
    // decision means.
    return agentDecisionFromString(*decision);
}

}  // namespace orbly
