/*
 * Fixes the JSON text that the hook and the app exchange: a message that carries an agent event,
 * and a reply that carries a decision. Encoding is compared with literal text, decoding with
 * complete lines that differ from a good one in a single piece. A line that does not fit decodes
 * to nothing instead of to a partly filled message.
 */
#include "kit/agents/agent_wire.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

// The preview mixes slashes, quotes, a non-ASCII letter, a line feed and a tab, so that encoding
// it exercises the escaping. The message and detail fields stay unset.
AgentEvent permissionEvent() {
    AgentEvent event;
    event.agent = CodingAgent::claude;
    event.kind = AgentEventKind::permissionRequest;
    event.sessionID = "s-1";
    event.project = "orbly";
    event.tool = "Bash";
    event.preview = "cat /etc/hosts | grep \"é\"\n\tdone";
    return event;
}

TEST(AgentWireMessage, EncodesCompactSortedWithEscapedSlashes) {
    // The raw strings show the bytes as sent: `\/`, `\"`, `\n` and `\t` are two characters each,
    // while the é goes out unescaped. Keys are sorted at both levels, and the unset message and
    // detail are left out, not written as null.
    EXPECT_EQ(AgentWireMessage::encode(AgentWireMessage(permissionEvent(), true)),
              R"({"event":{"agent":"claude","kind":"permissionRequest","preview":"cat \/etc\/hosts | grep \"é\"\n\tdone",)"
              R"("project":"orbly","sessionID":"s-1","tool":"Bash"},"type":"agent","version":1,"wantsReply":true})");

    // Project and session ID are required on the wire, so they appear even when empty; an unset
    // tool or preview does not.
    AgentEvent bare;
    bare.agent = CodingAgent::codex;
    bare.kind = AgentEventKind::stopped;
    EXPECT_EQ(AgentWireMessage::encode(AgentWireMessage(bare, false)),
              R"({"event":{"agent":"codex","kind":"stopped","project":"","sessionID":""},"type":"agent","version":1,"wantsReply":false})");
}

TEST(AgentWireMessage, RoundTripsEveryField) {
    // Together with the two fields below, this fills the optional fields that permissionEvent()
    // leaves out, so losing one would break the comparison.
    AgentEvent event = permissionEvent();
    event.message = "m";
    event.detail = "d";
    const AgentWireMessage message(event, true);
    EXPECT_EQ(AgentWireMessage::decode(AgentWireMessage::encode(message)), message);
}

TEST(AgentWireMessage, DecodeRefusesForeignLines) {
    const std::string event = R"({"agent":"claude","kind":"stopped","project":"p","sessionID":"s"})";
    // Builds a line from raw JSON pieces; an empty piece leaves its key out. The event comes last
    // without a condition, which is why each earlier piece can end in a comma.
    const auto line = [&](const std::string& type, const std::string& version, const std::string& wants,
                          const std::string& ev) {
        std::string out = "{";
        if (!type.empty()) out += R"("type":)" + type + ",";
        if (!version.empty()) out += R"("version":)" + version + ",";
        if (!wants.empty()) out += R"("wantsReply":)" + wants + ",";
        out += R"("event":)" + ev + "}";
        return out;
    };
    // The unaltered line must decode, otherwise the refusals below would prove nothing.
    EXPECT_TRUE(AgentWireMessage::decode(line(R"("agent")", "1", "false", event)));
    // The version is read but not compared.
    const auto v2 = AgentWireMessage::decode(line(R"("agent")", "2", "true", event));
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->version, 2);

    // Covers a wrong or missing type, a version that is absent, a string or a fraction, a
    // wantsReply that is absent or a number, unknown kind and agent names, a missing project, and
    // an optional field of the wrong type. The last two are not objects at all.
    const std::string refused[] = {
        line(R"("Agent")", "1", "false", event),
        line(R"("activity")", "1", "false", event),
        line("", "1", "false", event),
        line(R"("agent")", "", "false", event),
        line(R"("agent")", R"("1")", "false", event),
        line(R"("agent")", "1.5", "false", event),
        line(R"("agent")", "1", "", event),
        line(R"("agent")", "1", "1", event),
        line(R"("agent")", "1", "false", R"({"agent":"claude","kind":"started","project":"p","sessionID":"s"})"),
        line(R"("agent")", "1", "false", R"({"agent":"gemini","kind":"stopped","project":"p","sessionID":"s"})"),
        line(R"("agent")", "1", "false", R"({"agent":"claude","kind":"stopped","sessionID":"s"})"),
        line(R"("agent")", "1", "false", R"({"agent":"claude","kind":"stopped","project":"p","sessionID":"s","tool":3})"),
        "",
        "[]",
    };
    for (const auto& bytes : refused) {
        EXPECT_EQ(AgentWireMessage::decode(bytes), std::nullopt) << bytes;
    }
    // Null optional fields read as absent.
    const auto nulls = AgentWireMessage::decode(
        line(R"("agent")", "1", "false", R"({"agent":"claude","kind":"stopped","project":"p","sessionID":"s","tool":null})"));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->event.tool, std::nullopt);
}

TEST(AgentWireReply, EncodesAndDecodes) {
    // The encoded text has no line end; whoever sends it as a line must add one.
    EXPECT_EQ(AgentWireReply::encode(AgentDecision::allow), R"({"decision":"allow"})");
    EXPECT_EQ(AgentWireReply::encode(AgentDecision::deny), R"({"decision":"deny"})");
    EXPECT_EQ(AgentWireReply::encode(AgentDecision::ask), R"({"decision":"ask"})");
    for (const auto decision : {AgentDecision::allow, AgentDecision::deny, AgentDecision::ask}) {
        EXPECT_EQ(AgentWireReply::decode(AgentWireReply::encode(decision)), decision);
    }
    // Decision names are case-sensitive, and the value must be a string inside an object under
    // "decision".
    for (const std::string bytes : {R"({"decision":"Allow"})", R"({"decision":1})", R"({})", "allow", R"(["allow"])"}) {
        EXPECT_EQ(AgentWireReply::decode(bytes), std::nullopt) << bytes;
    }
}

}  // namespace
}  // namespace orbly
