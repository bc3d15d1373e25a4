// A stand-in external dictation engine: it appends everything it reads to the file named
// by its first argument and answers with a fixed script in CR LF lines. After the third
// audio block it sends a partial line and the first half of a final line, cut inside a
// UTF-8 sequence; the rest follows only when "finish" arrives, so the halves come in
// separate reads.
//
// Options after the file, for the behaviours of other engines:
//   --greeting=N | --greeting=none   greet with protocol N, or with no number
//   --stderr=BYTES                   write that much to standard error on "hello" first
//   --extra-lines                    a "ready", an unknown type and a non-JSON line before
//                                    every answer
//   --exit-on=TYPE                   exit without answering when a TYPE line arrives
//   --exit-after=TYPE                answer a TYPE line, then exit
//   --error-on-finish=TEXT           answer "finish" with an "error" of that text
//   --socket=PATH                    serve connections on a Unix socket there, one at a
//                                    time, instead of standard input and output
//   --answers=PATH                   answer as told instead of the fixed script: on every
//                                    audio block, each line added to PATH since the last
//                                    look goes out as a partial of that text (control
//                                    characters as JSON escapes)
//   --answer-as=final                the told lines go out as finals instead
//   --final-on-finish[=TEXT]         "finish" is answered with the last told line (or TEXT)
//                                    as a final first, as an engine that decodes at the end
//                                    does
//   --finish-after=MS                answer "finish" that many milliseconds late
//   --never-finish                   never answer "finish"
//   --flood-after-finish             after answering "finish", write partials without end
// SIGTERM appends "#SIGTERM" as a line of its own to the file and ends the program.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace {

int copyFd = -1;

struct Script {
    std::string greeting = "1";
    std::size_t stderrBytes = 0;
    bool extraLines = false;
    std::string exitOn;
    std::string exitAfter;
    std::string errorOnFinish;
    std::string socketPath;
    std::string answersPath;
    std::string answerAs = "partial";
    unsigned long finishAfterMs = 0;
    bool neverFinish = false;
    bool floodAfterFinish = false;
    bool finalOnFinish = false;
    std::string finalText;
};

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        const ssize_t m = (n < 0 && errno == ENOTSOCK) ? ::write(fd, bytes.data() + done, bytes.size() - done) : n;
        if (m <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(m);
    }
    return true;
}

bool isType(const std::string& line, const std::string& type) {
    return !type.empty() && line.find("\"type\":\"" + type + "\"") != std::string::npos;
}

void onTerminate(int) {
    static const char marker[] = "#SIGTERM\n";
    [[maybe_unused]] const ssize_t n = ::write(copyFd, marker, sizeof marker - 1);
    ::_exit(0);
}

std::string helloLine(const Script& script) {
    if (script.greeting == "none") {
        return "{\"name\":\"Scripted\",\"type\":\"hello\"}\r\n";
    }
    return "{\"name\":\"Scripted\",\"protocol\":" + script.greeting + ",\"type\":\"hello\"}\r\n";
}

// The lines added to the file since `offset` bytes, as partials; a line still being written
// waits for its line feed.
std::string toldAnswers(const std::string& path, std::size_t& offset, const std::string& type, std::string& last) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string told;
    char buffer[4096];
    ssize_t n = 0;
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0) {
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            told.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    std::string answers;
    std::size_t feed = 0;
    while ((feed = told.find('\n')) != std::string::npos) {
        std::string text;
        for (const char c : told.substr(0, feed)) {
            if (c == '"' || c == '\\') {
                text += '\\';
            }
            if (c == '\r') {
                continue;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                text += escaped;
            } else {
                text += c;
            }
        }
        answers += "{\"text\":\"" + text + "\",\"type\":\"" + type + "\"}\r\n";
        last = text;
        offset += feed + 1;
        told.erase(0, feed + 1);
    }
    return answers;
}

// Serves one connection; false when the program is to exit.
bool serve(int in, int out, const Script& script) {
    const std::string finalLine = "{\"end\":1.5,\"start\":0.25,\"text\":\"Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln \xf0\x9f\x91\x8b\",\"type\":\"final\"}\r\n";
    // Inside the two bytes of "ü".
    const std::size_t cut = finalLine.find("\xc3\xbc") + 1;
    const std::string extra = script.extraLines
                                  ? "{\"type\":\"ready\"}\r\n{\"text\":\"x\",\"type\":\"mystery\"}\r\nnot json at all\r\n"
                                  : "";
    std::string pending;
    int audioBlocks = 0;
    std::size_t answered = 0;
    std::string lastTold;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n <= 0) {
            return true;
        }
        [[maybe_unused]] const ssize_t copied = ::write(copyFd, buffer, static_cast<std::size_t>(n));
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t feed = 0;
        while ((feed = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, feed);
            pending.erase(0, feed + 1);
            if (isType(line, script.exitOn)) {
                return false;
            }
            if (isType(line, "hello")) {
                for (std::size_t left = script.stderrBytes; left > 0;) {
                    const std::string chunk(left < 4096 ? left : 4096, 'e');
                    if (!writeAll(STDERR_FILENO, chunk)) {
                        break;
                    }
                    left -= chunk.size();
                }
                writeAll(out, extra + helloLine(script));
            } else if (isType(line, "audio") && !script.answersPath.empty()) {
                const std::string answers = toldAnswers(script.answersPath, answered, script.answerAs, lastTold);
                if (!answers.empty()) {
                    writeAll(out, extra + answers);
                }
            } else if (isType(line, "audio") && ++audioBlocks == 3) {
                writeAll(out, extra + "{\"text\":\"Gr\xc3\xbc\xc3\x9f" "e\",\"type\":\"partial\"}\r\n" + finalLine.substr(0, cut));
            } else if (isType(line, "finish")) {
                if (script.neverFinish) {
                    continue;
                }
                if (script.finishAfterMs > 0) {
                    ::usleep(static_cast<useconds_t>(script.finishAfterMs * 1000));
                }
                // The final line's first half is out already: its rest comes before anything else.
                std::string rest = audioBlocks >= 3 ? finalLine.substr(cut) : "";
                const std::string decoded = script.finalText.empty() ? lastTold : script.finalText;
                if (script.finalOnFinish && !decoded.empty()) {
                    rest += "{\"text\":\"" + decoded + "\",\"type\":\"final\"}\r\n";
                    lastTold.clear();
                }
                if (!script.errorOnFinish.empty()) {
                    writeAll(out, rest + extra + "{\"message\":\"" + script.errorOnFinish + "\",\"type\":\"error\"}\r\n");
                } else {
                    writeAll(out, rest + extra + "{\"type\":\"finished\"}\r\n");
                }
                audioBlocks = 0;
                while (script.floodAfterFinish && writeAll(out, "{\"text\":\"more and more\",\"type\":\"partial\"}\r\n")) {
                }
            }
            if (isType(line, script.exitAfter)) {
                return false;
            }
        }
    }
}

bool option(const char* argument, const char* name, std::string& value) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0) {
        return false;
    }
    value = argument + length;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scripted_dictation_engine <copy file> [options]\n");
        return 2;
    }
    Script script;
    for (int i = 2; i < argc; ++i) {
        std::string value;
        if (option(argv[i], "--greeting=", script.greeting) || option(argv[i], "--exit-on=", script.exitOn) ||
            option(argv[i], "--exit-after=", script.exitAfter) ||
            option(argv[i], "--error-on-finish=", script.errorOnFinish) ||
            option(argv[i], "--socket=", script.socketPath) || option(argv[i], "--answers=", script.answersPath)) {
            continue;
        }
        if (option(argv[i], "--answer-as=", script.answerAs)) {
            continue;
        }
        if (option(argv[i], "--finish-after=", value)) {
            script.finishAfterMs = std::strtoul(value.c_str(), nullptr, 10);
        } else if (std::strcmp(argv[i], "--never-finish") == 0) {
            script.neverFinish = true;
        } else if (std::strcmp(argv[i], "--final-on-finish") == 0) {
            script.finalOnFinish = true;
        } else if (option(argv[i], "--final-on-finish=", script.finalText)) {
            script.finalOnFinish = true;
        } else if (std::strcmp(argv[i], "--flood-after-finish") == 0) {
            script.floodAfterFinish = true;
        } else if (option(argv[i], "--stderr=", value)) {
            script.stderrBytes = std::strtoul(value.c_str(), nullptr, 10);
        } else if (std::strcmp(argv[i], "--extra-lines") == 0) {
            script.extraLines = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    copyFd = ::open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (copyFd < 0) {
        return 2;
    }
    ::signal(SIGTERM, onTerminate);
    if (script.socketPath.empty()) {
        serve(STDIN_FILENO, STDOUT_FILENO, script);
        return 0;
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (listener < 0 || script.socketPath.size() >= sizeof address.sun_path) {
        return 2;
    }
    std::memcpy(address.sun_path, script.socketPath.data(), script.socketPath.size());
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0) {
        return 2;
    }
    for (;;) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        static const char accepted[] = "#accepted\n";
        [[maybe_unused]] const ssize_t n = ::write(copyFd, accepted, sizeof accepted - 1);
        const bool goOn = serve(connection, connection, script);
        ::close(connection);
        if (!goOn) {
            return 0;
        }
    }
}
