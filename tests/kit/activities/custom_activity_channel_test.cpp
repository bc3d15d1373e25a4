#include "kit/activities/custom_activity_channel.h"
#include "kit/activities/custom_activity_line_buffer.h"
#include "kit/activities/custom_activity_protocol.h"
#include "kit/foundation/text.h"

#include "tests/kit/activities/activities_test_support.h"
#include "tests/kit/activities/fake_activity_server.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_dir.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

namespace orbly {
namespace {

using testing::FakeActivityServer;
using testing::runTool;
using testing::ToolRun;
using testing::TempDir;
using namespace std::chrono_literals;

const char* const kUsage =
    "orbly activity start    --id ID [--title TEXT] [--symbol SF_SYMBOL] [--progress 0..1] [--pid OWNER_PID]\n"
    "orbly activity progress --id ID VALUE         (0..1 or a percentage like 40%)\n"
    "orbly activity update   --id ID [--title TEXT] [--symbol NAME] [--progress VALUE] [--message TEXT]\n"
    "orbly activity end      --id ID [--status ok|fail|EXIT_CODE] [--message TEXT]\n";

const char* const kNotRunning =
    "orbly: Orbly isn't running, or Scripts & builds is off in Settings \u203A Activities\n";

// The tool as the app installs it: the script's bytes in a private file.
std::filesystem::path installTool(const TempDir& dir) {
    const std::filesystem::path tool = dir / "bin" / "orbly";
    std::filesystem::create_directories(tool.parent_path());
    testing::writeBytes(tool, CustomActivityChannel::script().toStdString());
    ::chmod(tool.c_str(), CustomActivityChannel::toolFileMode);
    return tool;
}

QProcessEnvironment withSocket(const std::filesystem::path& socket) {
    QProcessEnvironment env = testing::toolEnvironment();
    env.insert(QStringLiteral("ORBLY_SOCKET"), QString::fromStdString(socket.string()));
    return env;
}

TEST(CustomActivityChannel, ShellQuoteAndSocketPathLength) {
    using CustomActivityChannel::shellQuote;
    EXPECT_EQ(shellQuote(u"/home/ann/Bob's files/orbly"), "'/home/ann/Bob'\\''s files/orbly'");
    EXPECT_EQ(shellQuote(u"/a b/c"), "'/a b/c'");
    EXPECT_EQ(shellQuote(u""), "''");

    EXPECT_TRUE(CustomActivityChannel::fitsSocketPath(QString(103, QLatin1Char('a'))));
    EXPECT_FALSE(CustomActivityChannel::fitsSocketPath(QString(104, QLatin1Char('a'))));
    // "é" counts as its two UTF-8 bytes.
    EXPECT_FALSE(CustomActivityChannel::fitsSocketPath(QString(102, QLatin1Char('a')) + QChar(0xE9)));
    EXPECT_TRUE(CustomActivityChannel::fitsSocketPath(QString(101, QLatin1Char('a')) + QChar(0xE9)));
}

TEST(CustomActivityChannel, PathsFollowTheAppFolders) {
    const PathEnvironment env = testing::environmentWith(
        {{"XDG_DATA_HOME", "/data"}, {"XDG_RUNTIME_DIR", "/run/me"}, {"HOME", "/home/me"}});
    EXPECT_EQ(CustomActivityChannel::directoryPath(env), std::filesystem::path("/data/Orbly"));
    EXPECT_EQ(CustomActivityChannel::toolPath(env), std::filesystem::path("/data/Orbly/bin/orbly"));
    EXPECT_EQ(CustomActivityChannel::socketPath(env), std::filesystem::path("/run/me/Orbly/activity.sock"));
    EXPECT_EQ(CustomActivityChannel::socketName, "activity.sock");
    EXPECT_EQ(CustomActivityChannel::toolName, "orbly");
}

TEST(CustomActivityChannel, ScriptHead) {
    const QStringList lines = CustomActivityChannel::script().split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 9);
    EXPECT_EQ(lines[0], "#!/bin/sh");
    EXPECT_EQ(lines[1], "# orbly \u2014 report scripts and builds as live activities in the Orbly notch.");
    EXPECT_EQ(lines[3], "#");
    QString usage;
    for (int i = 4; i < 8; ++i) {
        ASSERT_TRUE(lines[i].startsWith(QLatin1String("#   "))) << i;
        usage += lines[i].mid(4) + QLatin1Char('\n');
    }
    EXPECT_EQ(usage, QString::fromUtf8(kUsage));
    EXPECT_EQ(lines[8], "");
}

TEST(CustomActivityChannel, ToolSendsOneRequestLine) {
    TempDir dir;
    const auto tool = installTool(dir);
    EXPECT_EQ(testing::modeOf(tool), 0700);
    FakeActivityServer server(dir / "run" / "activity.sock", "ok\n");
    ASSERT_TRUE(server.ok());
    const QProcessEnvironment env = withSocket(dir / "run" / "activity.sock");

    struct Case {
        QStringList arguments;
        std::string line;
    };
    const Case cases[] = {
        {{"activity", "start", "--id", "build", "--title", "Building", "--symbol", "hammer"},
         R"({"action":"start","id":"build","title":"Building","symbol":"hammer"})"},
        {{"activity", "progress", "--id", "build", "40%"}, R"({"action":"progress","id":"build","progress":"40%"})"},
        // Pairs in a fixed order whatever the order typed; a later value wins; a pid of
        // 0 is dropped; an option is accepted with any action.
        {{"activity", "end", "--pid", "0", "--message", "m", "--status", "1", "--id", "x", "--id", "build"},
         R"({"action":"end","id":"build","status":"1","message":"m"})"},
        {{"activity", "update", "--id", "b", "--pid", "77", "--progress", "0.1", "0.5", "--status", "ok", "--symbol",
          "gear", "--title", "T"},
         R"({"action":"update","id":"b","title":"T","symbol":"gear","progress":"0.5","status":"ok","pid":"77"})"},
        // Control bytes go, backslashes and quotes are escaped.
        {{"activity", "start", "--id", "b", "--title", QStringLiteral("say \"hi\"\\\tnow\n")},
         R"({"action":"start","id":"b","title":"say \"hi\"\\now"})"},
        {{"activity", "start", "--id", "b", "--title", ""}, R"({"action":"start","id":"b"})"},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        const ToolRun run = runTool(tool, c.arguments, env);
        EXPECT_EQ(run.status, 0) << c.line;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "") << c.line;
        const auto lines = server.waitForLines(++sent, 10s);
        ASSERT_EQ(lines.size(), sent);
        EXPECT_EQ(lines.back(), c.line + "\n");
        // What the tool sends, the app parses.
        EXPECT_TRUE(CustomActivityProtocol::parse(QString::fromStdString(lines.back()))) << lines.back();
    }
}

// Free texts are cut at a character boundary and every other value is bounded, so each
// request fits the app's line limit and a running app always answers.
TEST(CustomActivityChannel, ToolKeepsRequestsWithinTheLineLimit) {
    TempDir dir;
    const auto tool = installTool(dir);
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    const QString euro = QStringLiteral("\u20AC");
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case {
        const char* what;
        QStringList arguments;
        std::optional<QString> message;  // the message the app reads, when the line parses
        std::optional<QString> title;
    };
    const Case cases[] = {
        {"7000 bytes of a build log", {"activity", "end", "--id", "build", "--status", "1", "--message",
                                       QString(7000, QLatin1Char('x'))},
         QString(79, QLatin1Char('x')) + QStringLiteral("\u2026"), std::nullopt},
        {"quotes and backslashes double when escaped", {"activity", "update", "--id", "b", "--message",
                                                        QStringLiteral("\"\\").repeated(3000), "--title",
                                                        QStringLiteral("\\\"").repeated(3000)},
         QStringLiteral("\"\\").repeated(39) + QStringLiteral("\"\u2026"),
         QStringLiteral("\\\"").repeated(29) + QStringLiteral("\\\u2026")},
        {"two-byte letters", {"activity", "start", "--id", "b", "--title", QStringLiteral("\u00E9").repeated(1000)},
         std::nullopt, QStringLiteral("\u00E9").repeated(59) + QStringLiteral("\u2026")},
        {"three bytes do not divide the budget", {"activity", "start", "--id", "b", "--title", euro.repeated(400)},
         std::nullopt, euro.repeated(59) + QStringLiteral("\u2026")},
        {"a four-byte character at the cut", {"activity", "start", "--id", "b", "--title",
                                              QStringLiteral("a") + emoji.repeated(300)},
         std::nullopt, QStringLiteral("a") + emoji.repeated(58) + QStringLiteral("\u2026")},
        {"flags", {"activity", "start", "--id", "b", "--title", flag.repeated(200)}, std::nullopt,
         flag.repeated(59) + QStringLiteral("\u2026")},
    };
    FakeActivityServer server(dir / "run" / "activity.sock", "ok\n");
    ASSERT_TRUE(server.ok());
    const QProcessEnvironment env = withSocket(dir / "run" / "activity.sock");
    std::size_t sent = 0;
    for (const Case& c : cases) {
        const ToolRun run = runTool(tool, c.arguments, env);
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
        const auto lines = server.waitForLines(++sent, 10s);
        ASSERT_EQ(lines.size(), sent) << c.what;
        const std::string& line = lines.back();
        CustomActivityLineBuffer framer(CustomActivityProtocol::maxLineBytes);
        const auto framed = framer.append(QByteArray::fromStdString(line));
        ASSERT_EQ(framed.kind, CustomActivityLineBuffer::Result::Kind::line) << c.what << ": " << line.size() << " bytes";
        const auto command = CustomActivityProtocol::parse(framed.line);
        ASSERT_TRUE(command) << c.what;
        EXPECT_EQ(command->message, c.message) << c.what;
        EXPECT_EQ(command->title, c.title) << c.what;
    }

    // Every value at its longest still fits, and the app's refusal stays exit status 1.
    FakeActivityServer refusing(dir / "refuse" / "activity.sock", "error: invalid id\n");
    ASSERT_TRUE(refusing.ok());
    const QString huge(5000, QLatin1Char('9'));
    const ToolRun run = runTool(tool,
                                {"activity", "update", "--id", QString(5000, QLatin1Char('i')), "--title", huge,
                                 "--symbol", QString(5000, QLatin1Char('s')), "--progress", huge, "--status", huge,
                                 "--message", QStringLiteral("\"").repeated(5000), "--pid", huge},
                                withSocket(dir / "refuse" / "activity.sock"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "orbly: error: invalid id\n");
    const auto lines = refusing.waitForLines(1, 10s);
    ASSERT_EQ(lines.size(), 1u);
    CustomActivityLineBuffer framer(CustomActivityProtocol::maxLineBytes);
    const auto framed = framer.append(QByteArray::fromStdString(lines[0]));
    ASSERT_EQ(framed.kind, CustomActivityLineBuffer::Result::Kind::line) << lines[0].size() << " bytes";
    EXPECT_EQ(CustomActivityProtocol::parse(framed.line).error().kind, CustomActivityProtocol::ParseError::Kind::invalidID);
}

TEST(CustomActivityChannel, ToolExitStatuses) {
    TempDir dir;
    const auto tool = installTool(dir);
    const QStringList end{"activity", "end", "--id", "build", "--status", "1"};

    {
        FakeActivityServer server(dir / "ok.sock", "ok\n");
        ASSERT_TRUE(server.ok());
        const ToolRun run = runTool(tool, end, withSocket(dir / "ok.sock"));
        EXPECT_EQ(run.status, 0);  // the build's status is not the tool's
        EXPECT_EQ(run.err, "");
    }
    {
        FakeActivityServer server(dir / "error.sock", "error: no activity with id 'build'\n");
        ASSERT_TRUE(server.ok());
        const ToolRun run = runTool(tool, end, withSocket(dir / "error.sock"));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "orbly: error: no activity with id 'build'\n");
    }
    {
        FakeActivityServer server(dir / "silent.sock", "");
        ASSERT_TRUE(server.ok());
        const ToolRun run = runTool(tool, end, withSocket(dir / "silent.sock"));
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, "orbly: no answer from Orbly\n");
    }
    {
        // A plain file is no socket: nothing is sent.
        testing::writeBytes(dir / "plain", "");
        for (const auto& path : {dir / "missing.sock", dir / "plain"}) {
            const ToolRun run = runTool(tool, end, withSocket(path));
            EXPECT_EQ(run.status, 3);
            EXPECT_EQ(run.err, kNotRunning);
        }
    }

    const QProcessEnvironment env = withSocket(dir / "missing.sock");
    const QStringList usageCases[] = {{}, {"task"}, {"activity"}, {"activity", "stop", "--id", "a"},
                                      {"activity", "start", "--id", "a", "-h"},
                                      {"activity", "start", "--help"}, {"activity", "start", "--title"}};
    for (const QStringList& arguments : usageCases) {
        const ToolRun run = runTool(tool, arguments, env);
        EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, kUsage) << arguments.join(' ').toStdString();
    }
    const ToolRun unknown = runTool(tool, {"activity", "start", "--id", "a", "--colour", "red"}, env);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "orbly: unknown option --colour\n");
    for (const QStringList& arguments :
         {QStringList{"activity", "start"}, QStringList{"activity", "start", "--id", "", "--title", "x"}}) {
        const ToolRun run = runTool(tool, arguments, env);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "orbly: --id is required\n");
    }
}

// Texts that are not UTF-8 (a Latin-1 build log, a character cut by `tail -c`) are repaired
// as the app's decoder repairs bytes, so the app takes the request instead of refusing it.
TEST(CustomActivityChannel, ToolRepairsTextsThatAreNotUtf8) {
    TempDir dir;
    const auto tool = installTool(dir);
    // The tool gets the bytes of a file as its title and message, as a shell passes them.
    const auto wrapper = dir / "with-text";
    testing::writeBytes(wrapper, "text=$(cat \"$0.txt\")\nexec dash '" + tool.string() +
                                     "' activity start --id b --title \"$text\" --message \"$text\"\n");
    FakeActivityServer server(dir / "run" / "activity.sock", "ok\n");
    ASSERT_TRUE(server.ok());
    const QProcessEnvironment env = withSocket(dir / "run" / "activity.sock");

    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string bytes;
        std::string sent;
    };
    const Case cases[] = {
        {"Latin-1", "Fehler: Datei gel\xF6scht, \xE9t\xE9", "Fehler: Datei gel" + fffd + "scht, " + fffd + "t" + fffd},
        {"a two-byte character cut", "caf\xC3", "caf" + fffd},
        {"a three-byte character cut", "12 \xE2\x82", "12 " + fffd},
        {"a four-byte character cut before a letter", "\xF0\x9F\x98x", fffd + "x"},
        {"a lone continuation byte", "a\x80" "b", "a" + fffd + "b"},
        {"an overlong slash", "\xC0\xAF", fffd + fffd},
        {"a surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"valid text stays", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        // The kit's decoder gives the same text.
        ASSERT_EQ(text::repairedUtf8(c.bytes), c.sent) << c.what;
        testing::writeBytes(wrapper.string() + ".txt", c.bytes);
        const ToolRun run = runTool(wrapper, {}, env);
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
        const auto lines = server.waitForLines(++sent, 10s);
        ASSERT_EQ(lines.size(), sent) << c.what;
        EXPECT_EQ(lines.back(),
                  R"({"action":"start","id":"b","title":")" + c.sent + R"(","message":")" + c.sent + "\"}\n")
            << c.what;
        CustomActivityLineBuffer framer(CustomActivityProtocol::maxLineBytes);
        EXPECT_EQ(framer.append(QByteArray::fromStdString(lines.back())).kind,
                  CustomActivityLineBuffer::Result::Kind::line)
            << c.what;
    }
}

// The tool speaks to the socket without netcat: Debian's standard nc (netcat-traditional)
// has no -U, and a desktop may have no nc at all. Without perl it says that it lacks perl.
TEST(CustomActivityChannel, ToolNeedsNoNetcat) {
    TempDir dir;
    const auto tool = installTool(dir);
    FakeActivityServer server(dir / "run" / "activity.sock", "ok\n");
    ASSERT_TRUE(server.ok());
    const auto link = [&](const std::string& folder, const std::string& name, const std::string& target) {
        std::filesystem::create_directories(dir / folder);
        std::filesystem::create_symlink(target, dir / folder / name);
    };
    // netcat-traditional's nc ahead of everything else.
    ASSERT_TRUE(std::filesystem::exists("/bin/nc.traditional")) << "scripts/install-deps installs netcat-traditional";
    link("traditional", "nc", "/bin/nc.traditional");
    // Only the commands the tool runs besides the shell's own: no nc anywhere.
    for (const char* name : {"sed", "tr", "cut", "id", "getent", "perl"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name), {"/usr/bin", "/bin"});
        ASSERT_FALSE(found.isEmpty()) << name;
        link("bare", name, found.toStdString());
        if (std::string(name) != "perl") {
            link("bare-without-perl", name, found.toStdString());
        }
    }

    struct Case {
        const char* path;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"traditional", 0, ""},
        {"bare", 0, ""},
        {"bare-without-perl", 3, "orbly: perl is missing; the tool needs it to reach Orbly (Debian package perl-base)\n"},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        QProcessEnvironment env = withSocket(dir / "run" / "activity.sock");
        const std::string folder = (dir / c.path).string();
        env.insert(QStringLiteral("PATH"),
                   QString::fromStdString(std::string(c.path) == "traditional" ? folder + ":/usr/bin:/bin" : folder));
        const ToolRun run = runTool(tool, {"activity", "start", "--id", "b", "--title", c.path}, env);
        EXPECT_EQ(run.status, c.status) << c.path;
        EXPECT_EQ(run.err, c.err) << c.path;
        if (c.status == 0) {
            const auto lines = server.waitForLines(++sent, 10s);
            ASSERT_EQ(lines.size(), sent) << c.path;
            EXPECT_EQ(lines.back(), R"({"action":"start","id":"b","title":")" + std::string(c.path) + "\"}\n");
        }
    }
    EXPECT_EQ(server.lines().size(), sent);
}

// Without ORBLY_SOCKET the tool finds the socket exactly where the app opens it.
TEST(CustomActivityChannel, ToolComputesTheAppsSocketPath) {
    TempDir dir;
    const auto tool = installTool(dir);
    const std::string root = dir.path().string();
    const bool runtimeFolderExists = std::filesystem::is_directory("/run/user/" + std::to_string(::getuid()));

    std::vector<std::map<std::string, std::string>> cases = {
        {{"XDG_RUNTIME_DIR", root + "/run"}, {"HOME", root + "/home"}},
        {{"XDG_RUNTIME_DIR", root + "/run/"}, {"XDG_DATA_HOME", root + "/data"}},
    };
    if (!runtimeFolderExists) {
        cases.push_back({{"XDG_RUNTIME_DIR", "relative"}, {"XDG_DATA_HOME", root + "/data"}, {"HOME", root + "/h"}});
        cases.push_back({{"XDG_DATA_HOME", ""}, {"HOME", root + "/home"}});
    }
    for (const auto& variables : cases) {
        const auto socket = CustomActivityChannel::socketPath(testing::environmentWith(variables));
        ASSERT_TRUE(socket);
        FakeActivityServer server(*socket, "ok\n");
        ASSERT_TRUE(server.ok()) << socket->string();

        QProcessEnvironment processEnv = testing::toolEnvironment();
        for (const auto& [name, value] : variables) {
            processEnv.insert(QString::fromStdString(name), QString::fromStdString(value));
        }
        const ToolRun run = runTool(tool, {"activity", "start", "--id", "where"}, processEnv);
        EXPECT_EQ(run.status, 0) << socket->string() << " " << run.err;
        EXPECT_EQ(server.lines().size(), 1u) << socket->string();
    }
}

TEST(CustomActivityChannel, ZshHookText) {
    const QString hook = CustomActivityChannel::zshHook(QStringLiteral("/home/ann/it's/orbly"), 10);
    const QStringList expected = {
        "# Orbly: show commands that run longer than 10 s in the notch",
        "zmodload zsh/datetime",
        "_orbly_cli='/home/ann/it'\\''s/orbly'",
        "_orbly_title() {",
        "  emulate -L zsh && setopt nomultibyte",
        "  local -i i n",
        "  _orbly_cut=$1",
        "  for (( i = 1; i <= $#_orbly_cut; i++ )); do",
        "    [[ $_orbly_cut[i] == [$'\\x80'-$'\\xbf'] ]] && continue",
        "    (( ++n > 40 )) && { _orbly_cut=$_orbly_cut[1,i-1]; return }",
        "  done",
        "}",
        "_orbly_preexec() {",
        "  _orbly_started=$EPOCHSECONDS",
        "  _orbly_id=\"zsh-$$\"",
        "  _orbly_title \"$1\"",
        "  local title=\"$_orbly_cut\"",
        "  { sleep 10 && kill -0 $$ 2>/dev/null && \"$_orbly_cli\" activity start --id \"$_orbly_id\" --title "
        "\"$title\" --symbol terminal --pid $$ } >/dev/null 2>&1 &!",
        "  _orbly_timer=$!",
        "}",
        "_orbly_precmd() {",
        "  local exit_code=$?",
        "  [[ -z $_orbly_started ]] && return",
        "  if (( EPOCHSECONDS - _orbly_started >= 10 )); then",
        "    \"$_orbly_cli\" activity end --id \"$_orbly_id\" --status $exit_code >/dev/null 2>&1 &!",
        "  else",
        "    kill $_orbly_timer 2>/dev/null",
        "  fi",
        "  unset _orbly_started _orbly_timer",
        "}",
        "_orbly_zshexit() {",
        "  [[ -n $_orbly_timer ]] && kill $_orbly_timer 2>/dev/null",
        "}",
        "autoload -Uz add-zsh-hook",
        "add-zsh-hook preexec _orbly_preexec",
        "add-zsh-hook precmd _orbly_precmd",
        "add-zsh-hook zshexit _orbly_zshexit",
    };
    EXPECT_EQ(hook, expected.join(QLatin1Char('\n')));
}

// A private home for an interactive zsh: the tool, a stand-in for the app's socket and a
// .zshrc with the snippet (threshold 2 s) and `gate SECONDS FILE STATUS`, which sleeps,
// waits for $HOME/FILE and returns STATUS.
class ZshHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(zsh.isEmpty()) << "zsh is needed (scripts/install-deps installs it)";
        ASSERT_TRUE(server.ok());
        std::filesystem::create_directories(dir / "zdot");
        testing::writeBytes(dir / "zdot" / ".zshrc",
                            CustomActivityChannel::zshHook(QString::fromStdString(tool.string()), 2).toStdString() +
                                "\ngate() { sleep $1; while [ ! -e \"$HOME/$2\" ]; do sleep 0.1; done; return $3 }\n");
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = withSocket(dir / "run" / "activity.sock");
        env.insert(QStringLiteral("ZDOTDIR"), QString::fromStdString((dir / "zdot").string()));
        env.insert(QStringLiteral("HOME"), QString::fromStdString(dir.path().string()));
        return env;
    }

    const QString zsh = QStandardPaths::findExecutable(QStringLiteral("zsh"));
    TempDir dir;
    std::filesystem::path tool = installTool(dir);
    FakeActivityServer server{dir / "run" / "activity.sock", "ok\n"};
};

// The snippet in a real interactive zsh: a command of at least the threshold starts an
// activity after the threshold and ends it at the next prompt with its exit status; a
// short one sends nothing. The start and the end come from two background runs of the
// tool, so each long command waits for a go file that the test creates only once the
// start has arrived: on a loaded machine a command that ends just after the threshold
// would otherwise race its own start.
TEST_F(ZshHookTest, ReportsLongCommands) {
    QProcess shell;
    shell.setProcessEnvironment(environment());
    shell.start(zsh, {QStringLiteral("-i")});
    ASSERT_TRUE(shell.waitForStarted(10000));
    const qint64 pid = shell.processId();
    // The second command holds a Latin-1 byte: its title reaches the app repaired to UTF-8.
    shell.write("gate 3 go1 0\nsleep 0.2\ngate 3 go2 1 caf\xE9\n");
    ASSERT_TRUE(shell.waitForBytesWritten(10000));

    // The shell's status reaches the end: 0 for the first long command, 1 for the second.
    const std::string id = "zsh-" + std::to_string(pid);
    const auto start = [&](const char* title) {
        return R"({"action":"start","id":")" + id + R"(","title":")" + title + R"(","symbol":"terminal","pid":")" +
               std::to_string(pid) + "\"}\n";
    };
    const auto end = [&](const char* status) {
        return R"({"action":"end","id":")" + id + R"(","status":")" + status + "\"}\n";
    };
    const std::vector<std::string> expected = {start("gate 3 go1 0"), end("0"), start("gate 3 go2 1 caf\uFFFD"),
                                               end("1")};
    for (std::size_t count = 1; count <= expected.size(); ++count) {
        const auto lines = server.waitForLines(count, 60s);
        ASSERT_EQ(lines.size(), count) << "no request " << count;
        EXPECT_EQ(lines.back(), expected[count - 1]);
        if (count == 1 || count == 3) {
            testing::writeBytes(dir / (count == 1 ? "go1" : "go2"), "");
        }
    }
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(60000));
    // The short command between them sent nothing.
    EXPECT_EQ(server.lines(), expected);
}

// Processes whose environment holds `marker` (a NAME=value entry).
std::vector<pid_t> processesMarked(const std::string& marker) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::string variable;
        while (std::getline(environ, variable, '\0')) {
            if (variable == marker) {
                found.push_back(static_cast<pid_t>(std::stol(name)));
                break;
            }
        }
    }
    return found;
}

// False once the process has ended (gone, or a zombie nobody reaped yet).
bool isRunning(pid_t pid) {
    const char state = testing::processState(pid);
    return state != '\0' && state != 'Z' && state != 'X';
}

// In a C-locale zsh the title is still cut at 40 characters, not bytes; and a command
// after which the shell is gone (`exit`) starts no activity that nothing would end.
TEST_F(ZshHookTest, CutsCharactersAndEndsWithTheShell) {
    const std::string marker = "ORBLY_TEST_SHELL=" + dir.path().string();
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("ORBLY_TEST_SHELL"), QString::fromStdString(dir.path().string()));
    QProcess shell;
    shell.setProcessEnvironment(env);
    shell.start(zsh, {QStringLiteral("-i")});
    ASSERT_TRUE(shell.waitForStarted(10000));
    const qint64 pid = shell.processId();
    std::string accents;
    for (int i = 0; i < 50; ++i) {
        accents += "\u00E9";
    }
    shell.write(QByteArray::fromStdString("gate 3 go1 0 " + accents + "\nexit\n"));
    ASSERT_TRUE(shell.waitForBytesWritten(10000));

    // "gate 3 go1 0 " is 13 characters: 27 accented letters follow in the title (a cut at
    // 40 bytes would end in half of one).
    std::string title = "gate 3 go1 0 ";
    for (int i = 0; i < 27; ++i) {
        title += "\u00E9";
    }
    const std::string id = "zsh-" + std::to_string(pid);
    auto lines = server.waitForLines(1, 60s);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], R"({"action":"start","id":")" + id + R"(","title":")" + title +
                            R"(","symbol":"terminal","pid":")" + std::to_string(pid) + "\"}\n");
    testing::writeBytes(dir / "go1", "");
    lines = server.waitForLines(2, 60s);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], R"({"action":"end","id":")" + id + R"(","status":"0"})" "\n");

    // `exit` leaves a timer behind the shell; once it and everything it started are gone,
    // a probe is the only request after the two above (the server answers in order).
    ASSERT_TRUE(shell.waitForFinished(60000));
    // What the shell left running; whatever the timer starts, it waits for (or becomes).
    const std::vector<pid_t> left = processesMarked(marker);
    const auto running = [&left] {
        return std::any_of(left.begin(), left.end(), [](pid_t pid) { return isRunning(pid); });
    };
    for (int waited = 0; running() && waited < 600; ++waited) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(running()) << "the shell's timer did not end";
    const ToolRun probe =
        runTool(tool, {"activity", "start", "--id", "probe"}, withSocket(dir / "run" / "activity.sock"));
    EXPECT_EQ(probe.status, 0);
    lines = server.waitForLines(3, 60s);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], R"({"action":"start","id":"probe"})" "\n");
}

}  // namespace
}  // namespace orbly
