/*
 * Checks the path from a user's external engine setting to the text that engine delivers. Stored
 * JSON bytes are decoded into a configuration or into nothing, and a decoded configuration is then
 * validated for use; file owners and modes are judged by separate rules. The line protocol is
 * tested both ways: outgoing messages against exact bytes, and incoming lines as messages that are
 * then translated into dictation events. A line buffer cuts the byte stream into the lines the
 * decoder takes, so damage in the stream has to be absorbed by these two together.
 */
#include "kit/dictation/dictation_external_engine_configuration.h"
#include "kit/dictation/dictation_engine_kind.h"
#include "kit/dictation/dictation_external_protocol.h"
#include "kit/foundation/settings_store.h"

#include <gtest/gtest.h>

#include <string>

namespace orbly {
namespace {

using Configuration = DictationExternalEngineConfiguration;
using Problem = Configuration::Problem;
namespace Protocol = DictationExternalProtocol;

// The pieces are pasted into the JSON without escaping. Callers therefore write JSON escapes
// themselves and pass the arguments as a complete JSON array.
QByteArray processJson(const std::string& name, const std::string& path, const std::string& arguments) {
    return QByteArray::fromStdString(R"({"enabled":true,"name":")" + name + R"(","transport":{"process":{"path":")" +
                                     path + R"(","arguments":)" + arguments + "}}}");
}

// Builds a JSON array that repeats one string: a count of 2 with x gives ["x","x"], and 0 gives
// []. The string is not escaped either.
QByteArray quotedArguments(int count, const std::string& each) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        out += (i ? ",\"" : "\"") + each + "\"";
    }
    return QByteArray::fromStdString(out + "]");
}

TEST(DictationExternalEngineConfiguration, DecodesTheStoredForm) {
    const auto process = Configuration::decode(processJson("Whisper ✨", "/opt/whisper/bin/engine", "[\"--fast\",\"-m\"]"));
    ASSERT_TRUE(process);
    EXPECT_EQ(*process, (Configuration{true, QString::fromUtf8("Whisper ✨"),
                                       Configuration::Transport::process(QStringLiteral("/opt/whisper/bin/engine"),
                                                                         {QStringLiteral("--fast"), QStringLiteral("-m")})}));
    // The unknown top-level key x is ignored, and a disabled engine still decodes. Whether a
    // configuration may be used is decided later by validate.
    const auto socket = Configuration::decode(
        QByteArray(R"({"enabled":false,"name":"","transport":{"unixSocket":{"path":"/run/user/1000/asr.sock"}},"x":1})"));
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->transport, Configuration::Transport::unixSocket(QStringLiteral("/run/user/1000/asr.sock")));
    EXPECT_FALSE(socket->enabled);
}

TEST(DictationExternalEngineConfiguration, RefusesBadOrOversizedData) {
    // These are two characters, a backslash and a t, so the JSON parser creates the tab. A raw tab
    // inside a JSON string would be a syntax error, and the row would then pass without reaching
    // the name check.
    const std::string tab = "\\t";
    const std::string name121(121, 'n');
    // The rows built from a JSON object are valid apart from the fault they name, so nothing else
    // can explain the refusal. Repeated keys inside a transport need care, because a parse into a
    // plain key-value object would hide them. The argument limit counts UTF-8 bytes: 4095 x plus a
    // two-byte é is 4096 characters but 4097 bytes, one too many.
    const struct {
        const char* why;
        std::optional<QByteArray> data;
    } cases[] = {
        {"nothing", std::nullopt},
        {"empty", QByteArray()},
        {"not JSON", QByteArray("enabled")},
        {"an array", QByteArray("[]")},
        {"both transports",
         QByteArray(R"({"enabled":true,"name":"e","transport":{"process":{"path":"/e","arguments":[]},"unixSocket":{"path":"/s"}}})")},
        {"no transport key", QByteArray(R"({"enabled":true,"name":"e","transport":{}})")},
        {"process and an extra key",
         QByteArray(R"({"enabled":true,"name":"e","transport":{"process":{"path":"/e","arguments":[]},"x":1}})")},
        {"unixSocket and an extra key",
         QByteArray(R"({"enabled":true,"name":"e","transport":{"x":null,"unixSocket":{"path":"/s"}}})")},
        {"process twice",
         QByteArray(R"({"enabled":true,"name":"e","transport":{"process":{"path":"/a","arguments":[]},"process":{"path":"/e","arguments":[]}}})")},
        {"unixSocket twice",
         QByteArray(R"({"enabled":true,"name":"e","transport":{"unixSocket":{"path":"/s"},"unixSocket":{"path":"/s"}}})")},
        {"the last of two transports has two keys",
         QByteArray(R"({"enabled":true,"name":"e","transport":{"unixSocket":{"path":"/s"}},"transport":{"unixSocket":{"path":"/s"},"x":1}})")},
        {"no arguments", QByteArray(R"({"enabled":true,"name":"e","transport":{"process":{"path":"/e"}}})")},
        {"argument not a string", processJson("e", "/e", "[1]")},
        {"enabled as a number", QByteArray(R"({"enabled":1,"name":"e","transport":{"unixSocket":{"path":"/s"}}})")},
        {"no name", QByteArray(R"({"enabled":true,"transport":{"unixSocket":{"path":"/s"}}})")},
        {"name of 121 characters", processJson(name121, "/e", "[]")},
        {"name with a tab", processJson("a" + tab + "b", "/e", "[]")},
        {"argument with a line feed", processJson("e", "/e", "[\"a\\nb\"]")},
        {"argument with a carriage return", processJson("e", "/e", "[\"a\\rb\"]")},
        {"argument with NUL", processJson("e", "/e", "[\"a\\u0000b\"]")},
        {"65 arguments", processJson("e", "/e", quotedArguments(65, "x").toStdString())},
        {"argument over 4096 bytes", processJson("e", "/e", "[\"" + std::string(4095, 'x') + "é\"]")},
        {"doubled slash", QByteArray(R"({"enabled":true,"name":"e","transport":{"unixSocket":{"path":"/run//s"}}})")},
        {"slash alone", processJson("e", "/", "[]")},
        {"trailing slash", processJson("e", "/opt/", "[]")},
        {"dot piece", processJson("e", "/opt/./e", "[]")},
        {"dot-dot piece", processJson("e", "/opt/../e", "[]")},
        {"leading space", processJson("e", " /opt/e", "[]")},
        {"relative", processJson("e", "engine", "[]")},
        {"control in path", processJson("e", "/opt/e\\u0085", "[]")},
        {"path over 1024 bytes", processJson("e", "/" + std::string(1024, 'p'), "[]")},
    };
    for (const auto& c : cases) {
        // Every refusal looks the same to the caller, an empty optional, so the label is the only
        // clue to which row failed.
        EXPECT_EQ(Configuration::decode(c.data), std::nullopt) << c.why;
    }
    // What the limits allow still decodes; keys inside a case and a repeated "transport"
    // whose last value has one key do not count against the transport.
    EXPECT_TRUE(Configuration::decode(QByteArray(
        R"({"enabled":true,"name":"e","transport":{"process":{"path":"/e","arguments":[],"x":{"process":1}}}})")));
    // The counterpart of the refused row with two transports: here the faulty one comes first and
    // is replaced, so the later value alone is judged.
    EXPECT_TRUE(Configuration::decode(QByteArray(
        R"({"enabled":true,"name":"e","transport":{"x":1,"y":2},"transport":{"unixSocket":{"path":"/s"}}})")));
    // The family emoji is several code points joined into one visible character, so the name has
    // 119 + 1 = 120 characters although it holds more UTF-16 units. Counting units would wrongly
    // refuse it.
    const std::string name120 = std::string(119, 'n') + "👩‍👩‍👧";
    EXPECT_TRUE(Configuration::decode(processJson(name120, "/e", "[]")));
    // A tab is allowed in an argument though not in a name; line feed, carriage return and NUL
    // were refused above.
    EXPECT_TRUE(Configuration::decode(processJson("e", "/e", "[\"a\\tb\"]")));
    EXPECT_TRUE(Configuration::decode(processJson("e", "/e", quotedArguments(64, "x").toStdString())));
    // Exactly at the limit: 4094 bytes plus the two of é make 4096.
    EXPECT_TRUE(Configuration::decode(processJson("e", "/e", "[\"" + std::string(4094, 'x') + "é\"]")));
    // The slash plus 1023 letters make 1024 bytes, the longest path allowed.
    EXPECT_TRUE(Configuration::decode(processJson("e", "/" + std::string(1023, 'p'), "[]")));
}

TEST(DictationExternalEngineConfiguration, ReadsAtMost16384Bytes) {
    const QByteArray base = processJson("e", "/e", "[]");
    // The padding goes before the closing brace, where JSON permits spaces. Dropping the brace,
    // adding 16384 - size spaces and putting the brace back gives exactly 16384 bytes.
    const QByteArray padded = base.left(base.size() - 1) + QByteArray(16384 - base.size(), ' ') + "}";
    ASSERT_EQ(padded.size(), 16384);
    EXPECT_TRUE(Configuration::decode(padded));
    // One more trailing space leaves the JSON valid, so only the size limit can refuse it.
    EXPECT_FALSE(Configuration::decode(padded + " "));
}

TEST(DictationExternalEngineConfiguration, ValidatesUse) {
    // Builds the value directly, without decode. That lets paths through which decode would
    // refuse, such as a relative one or one with a leading space, and shows that validate does its
    // own checks.
    const auto process = [](bool enabled, const char* path) {
        return Configuration{enabled, QStringLiteral("e"), Configuration::Transport::process(QString::fromUtf8(path), {})};
    };
    const QString root = QStringLiteral("/opt/orbly");
    // The order of the checks matters: a disabled engine reports that first, whatever its path.
    // The path is trimmed before it is judged, so blanks alone count as empty and a padded
    // absolute path passes. With an install root, the program's own files below it are refused,
    // but whisper-engine in the same bin directory is accepted. The root must match as a whole
    // directory, so /opt/orbly-engines is not below /opt/orbly.
    const struct {
        Configuration configuration;
        std::optional<Problem> problem;
    } cases[] = {
        {process(false, ""), Problem::disabled},
        {process(false, "engine"), Problem::disabled},
        {process(true, " \t "), Problem::emptyPath},
        {Configuration{true, {}, Configuration::Transport::unixSocket({})}, Problem::emptyPath},
        {process(true, "engine"), Problem::relativePath},
        {process(true, "/Applications/Orbly.app/Contents/MacOS/Orbly"), Problem::insideAppBundle},
        {process(true, "/Applications/Other.app/Contents/MacOS/engine"), std::nullopt},
        {process(true, " /usr/bin/engine\t"), std::nullopt},
        {process(true, "/opt/orbly/bin/Orbly"), Problem::insideAppBundle},
        {process(true, "/opt/orbly/libexec/orbly/orbly-hook"), Problem::insideAppBundle},
        {process(true, "/opt/orbly/bin/whisper-engine"), std::nullopt},
        {process(true, "/opt/orbly-engines/bin/Orbly"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.configuration.validate(root), c.problem) << c.configuration.transport.path.toStdString();
    }
    // Without an install root only the literal bundle test applies.
    EXPECT_TRUE(process(true, "/opt/orbly/bin/Orbly").isUsable());
    // An empty socket path decodes and is then refused.
    const auto emptySocket =
        Configuration::decode(QByteArray(R"({"enabled":true,"name":"e","transport":{"unixSocket":{"path":""}}})"));
    ASSERT_TRUE(emptySocket);
    EXPECT_EQ(emptySocket->validate(), Problem::emptyPath);
}

// The user sets the engine by hand as a data value of the settings.
TEST(DictationExternalEngineConfiguration, ReadsTheSettingsDataValue) {
    MemorySettingsStore settings;
    // With nothing stored, the read result passes straight into decode, which answers with no
    // configuration instead of failing.
    EXPECT_EQ(Configuration::decode(settings.dataValue(DictationEngineDefaultsKey::external)), std::nullopt);
    settings.setValue(DictationEngineDefaultsKey::external, processJson("e", "/usr/local/bin/asr", "[]"));
    const auto configuration = Configuration::decode(settings.dataValue(DictationEngineDefaultsKey::external));
    ASSERT_TRUE(configuration);
    // The test creates no file at this path: usability is judged from the configuration's content,
    // not from what is on disk.
    EXPECT_TRUE(configuration->isUsable());
    // The same JSON stored as text is no data value.
    settings.setValue(DictationEngineDefaultsKey::external, QString::fromUtf8(processJson("e", "/usr/local/bin/asr", "[]")));
    EXPECT_EQ(Configuration::decode(settings.dataValue(DictationEngineDefaultsKey::external)), std::nullopt);
}

TEST(DictationExternalPathTrust, OwnersAndModes) {
    const std::uint32_t user = 1000;
    // Modes are octal. An owner must be the user or root, so 1001 fails in all three columns. An
    // executable must not be writable by group or others, which rules out 0775 and 0757. A
    // directory open to everyone passes only with the sticky bit, as 01777 does and 0777 does not,
    // because that bit stops users from replacing each other's entries.
    const struct {
        std::uint32_t owner;
        std::uint32_t mode;
        bool executable;
        bool socket;
        bool directory;
    } cases[] = {
        {user, 0755, true, true, true},   {0, 0755, true, true, true},     {user, 0775, false, true, true},
        {user, 0757, false, true, false}, {0, 01777, false, true, true},   {user, 0777, false, true, false},
        {1001, 0755, false, false, false}, {1001, 0700, false, false, false},
    };
    // The socket check takes no mode, so the owner alone decides. On failure the mode is printed
    // in decimal: 0755 appears as 493.
    for (const auto& c : cases) {
        EXPECT_EQ(DictationExternalPathTrust::isTrustedExecutable(c.owner, c.mode, user), c.executable) << c.owner << " " << c.mode;
        EXPECT_EQ(DictationExternalPathTrust::isTrustedSocket(c.owner, user), c.socket) << c.owner;
        EXPECT_EQ(DictationExternalPathTrust::isTrustedDirectory(c.owner, c.mode, user), c.directory) << c.owner << " " << c.mode;
    }
}

TEST(DictationExternalProtocol, EncodesExactLines) {
    // The comparison is byte for byte, so it fixes the key order (alphabetical), the absence of
    // spaces and the single line feed that ends each message. An empty vocabulary is written as []
    // and not left out, and non-ASCII text goes out as plain UTF-8.
    const struct {
        Protocol::Outgoing message;
        const char* line;
    } cases[] = {
        {Protocol::Outgoing::of(Protocol::Outgoing::Kind::hello), "{\"name\":\"Orbly\",\"protocol\":1,\"type\":\"hello\"}\n"},
        {Protocol::Outgoing::of(Protocol::Outgoing::Kind::finish), "{\"type\":\"finish\"}\n"},
        {Protocol::Outgoing::of(Protocol::Outgoing::Kind::cancel), "{\"type\":\"cancel\"}\n"},
        {Protocol::Outgoing::start(QStringLiteral("en-US"), DictationPurpose::dictation, {}),
         "{\"encoding\":\"pcm_s16le\",\"locale\":\"en-US\",\"purpose\":\"dictation\",\"sampleRate\":16000,"
         "\"type\":\"start\",\"vocabulary\":[]}\n"},
        {Protocol::Outgoing::start(QStringLiteral("pt-BR"), DictationPurpose::callTranscript,
                                   {QStringLiteral("Orbly"), QStringLiteral("São/Paulo")}),
         "{\"encoding\":\"pcm_s16le\",\"locale\":\"pt-BR\",\"purpose\":\"callTranscript\",\"sampleRate\":16000,"
         "\"type\":\"start\",\"vocabulary\":[\"Orbly\",\"São/Paulo\"]}\n"},
        // 0xFB 0xFF encodes to "+/8=": the slash stays as it is.
        {Protocol::Outgoing::audioOf(QByteArray::fromHex("fbff")), "{\"data\":\"+/8=\",\"type\":\"audio\"}\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Protocol::encode(c.message), QByteArray(c.line));
    }
}

TEST(DictationExternalProtocol, DecodesLinesAndTranslatesThem) {
    using Incoming = Protocol::Incoming;
    // The message has 300 characters and is cut to 200. As é takes two bytes in UTF-8, the 200
    // kept characters fill 400 bytes: the limit counts characters, not bytes.
    const QString longMessage = QString(299, u'é') + u'!';
    // A missing field gets a default: no protocol reads as 0, no text as empty, and a null start
    // counts as missing. A known field of the wrong type discards the whole line, even one the
    // message does not use, such as vocabulary in a partial; unknown keys may hold anything.
    // Protocol 2.0 is read as 2, but 1.5 is refused. Removing an escape character leaves the
    // printable characters after it, so [2J stays in the text.
    const struct {
        QByteArray line;
        std::optional<Incoming> message;
        std::optional<DictationEvent> event;
    } cases[] = {
        {R"({"type":"hello","protocol":1,"name":"Whisper"})", Incoming::hello(1, QStringLiteral("Whisper")), std::nullopt},
        {R"({"type":"hello"})", Incoming::hello(0, std::nullopt), std::nullopt},
        {R"({"type":"hello","protocol":2.0})", Incoming::hello(2, std::nullopt), std::nullopt},
        {R"({"type":"ready","extra":[1,2]})", Incoming::of(Incoming::Kind::ready), std::nullopt},
        {R"({"type":"partial","text":"hel"})", Incoming::partial(QStringLiteral("hel")),
         DictationEvent::segmentOf(DictationSegment(QStringLiteral("hel"), false))},
        {R"({"type":"partial"})", Incoming::partial({}), DictationEvent::segmentOf(DictationSegment({}, false))},
        {R"({"type":"final","text":"Grüße 👋","start":0.5,"end":1.25})",
         Incoming::finalText(QString::fromUtf8("Grüße 👋"), 0.5, 1.25),
         DictationEvent::segmentOf(DictationSegment(QString::fromUtf8("Grüße 👋"), true, 0.5, 1.25))},
        {R"({"type":"final","start":null})", Incoming::finalText({}, std::nullopt, std::nullopt),
         DictationEvent::segmentOf(DictationSegment({}, true))},
        {R"({"type":"error"})", Incoming::error(QStringLiteral("error")),
         DictationEvent::failed(DictationError::engine(QStringLiteral("external: error")))},
        {QByteArray(R"({"type":"error","message":")") + longMessage.toUtf8() + "\"}",
         Incoming::error(longMessage.left(200)),
         DictationEvent::failed(DictationError::engine(QStringLiteral("external: ") + longMessage.left(200)))},
        {R"({"type":"finished"})", Incoming::of(Incoming::Kind::finished), DictationEvent::finished()},
        // What an engine says goes into other programs and the history: of the control
        // characters only tab and line feed stay.
        {R"({"type":"final","text":"a\u001b[2Jb\u0007c\u0000d\te\r\nf\u0085g"})",
         Incoming::finalText(QStringLiteral("a[2Jbcd\te\nfg"), std::nullopt, std::nullopt),
         DictationEvent::segmentOf(DictationSegment(QStringLiteral("a[2Jbcd\te\nfg"), true))},
        {R"({"type":"partial","text":"\u001b"})", Incoming::partial({}), DictationEvent::segmentOf(DictationSegment({}, false))},
        // Ignored lines.
        {"", std::nullopt, std::nullopt},
        {R"({"type":"Final","text":"x"})", std::nullopt, std::nullopt},
        {R"({"type":"status"})", std::nullopt, std::nullopt},
        {R"(["final"])", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
        {R"({"text":"no type"})", std::nullopt, std::nullopt},
        {R"({"type":null})", std::nullopt, std::nullopt},
        {R"({"type":"final","text":5})", std::nullopt, std::nullopt},
        {R"({"type":"final","start":"0"})", std::nullopt, std::nullopt},
        {R"({"type":"hello","protocol":1.5})", std::nullopt, std::nullopt},
        {R"({"type":"partial","text":"a","vocabulary":[1]})", std::nullopt, std::nullopt},
        {"{\"type\":\"partial\",\"text\":\"\xff\"}", std::nullopt, std::nullopt},
        {R"({"type":"finished"} x)", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto message = Protocol::decode(c.line);
        EXPECT_EQ(message, c.message) << c.line.toStdString();
        // Some messages decode without causing an event: hello and ready expect an empty optional
        // here.
        if (message) {
            EXPECT_EQ(Protocol::event(*message), c.event) << c.line.toStdString();
        }
    }
}

TEST(DictationLineBuffer, SplitsAtLineFeedsAndDropsOneCarriageReturn) {
    DictationLineBuffer buffer(1024);
    // The empty line between the two line feeds is returned as an empty item, and c waits because
    // nothing has ended it yet.
    EXPECT_EQ(buffer.append(QByteArray("a\r\nb\n\nc")), (QList<QByteArray>{"a", "b", ""}));
    EXPECT_EQ(buffer.pending(), QByteArray("c"));
    EXPECT_EQ(buffer.append(QByteArray("\r\n")), (QList<QByteArray>{"c"}));
    EXPECT_TRUE(buffer.pending().isEmpty());
    // Only the carriage return directly before the line feed is removed, so the first of the two
    // stays as the line's content.
    EXPECT_EQ(buffer.append(QByteArray("\r\r\n\n")), (QList<QByteArray>{"\r", ""}));
    // Byte by byte gives the same lines.
    QList<QByteArray> lines;
    // Carriage return and line feed now arrive in separate calls, so the first must stay pending
    // until the second shows that it belongs to the line ending. The view points at the loop
    // variable, so the buffer has to keep its own copy of the byte.
    for (char byte : QByteArray("x\r\ny\nzz")) {
        lines += buffer.append(QByteArrayView(&byte, 1));
    }
    EXPECT_EQ(lines, (QList<QByteArray>{"x", "y"}));
    EXPECT_EQ(buffer.pending(), QByteArray("zz"));
}

TEST(DictationLineBuffer, DropsAnOverlongRemainderButNotACompleteLine) {
    DictationLineBuffer buffer(1 << 20);
    const QByteArray mebibyte(1 << 20, 'a');
    EXPECT_TRUE(buffer.append(mebibyte).isEmpty());
    EXPECT_EQ(buffer.pending().size(), 1 << 20);  // at the limit it is kept
    // The second block would bring the remainder to two mebibytes without a line feed. All of it
    // is dropped, not cut down to the limit, which keeps memory bounded when an engine never ends
    // its line.
    EXPECT_TRUE(buffer.append(mebibyte).isEmpty());
    EXPECT_TRUE(buffer.pending().isEmpty());
    // The line feed now ends a fragment, which decodes to nothing.
    const auto lines = buffer.append(QByteArray(R"("type":"finished"})") + "\n");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(Protocol::decode(lines[0]), std::nullopt);
    // A complete line longer than the limit is still returned.
    DictationLineBuffer small(8);
    // The line has 19 bytes against a limit of 8. Lines are split off first and only the leftover
    // is measured, here the 2 bytes of xy.
    EXPECT_EQ(small.append(QByteArray(R"({"type":"finished"})") + "\nxy"),
              (QList<QByteArray>{R"({"type":"finished"})"}));
    EXPECT_EQ(small.pending(), QByteArray("xy"));
}

}  // namespace
}  // namespace orbly
