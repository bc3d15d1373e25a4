// A stand-in external dictation engine: it copies everything it reads to the file named
// by its argument and answers with a fixed script in CR LF lines. After the third audio
// block it sends a partial line and the first half of a final line, cut inside a UTF-8
// sequence; the rest follows only when "finish" arrives, so the halves come in separate
// reads.
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

bool writeAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool isType(const std::string& line, const char* type) {
    return line.find(std::string("\"type\":\"") + type + "\"") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scripted_dictation_engine <copy file>\n");
        return 2;
    }
    std::FILE* copy = std::fopen(argv[1], "wb");
    if (copy == nullptr) {
        return 2;
    }
    const std::string finalLine = "{\"end\":1.5,\"start\":0.25,\"text\":\"Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln \xf0\x9f\x91\x8b\",\"type\":\"final\"}\r\n";
    // Inside the two bytes of "ü".
    const std::size_t cut = finalLine.find("\xc3\xbc") + 1;
    std::string pending;
    int audioBlocks = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        std::fwrite(buffer, 1, static_cast<std::size_t>(n), copy);
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t feed = 0;
        while ((feed = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, feed);
            pending.erase(0, feed + 1);
            if (isType(line, "hello")) {
                writeAll("{\"name\":\"Scripted\",\"protocol\":1,\"type\":\"hello\"}\r\n");
            } else if (isType(line, "audio") && ++audioBlocks == 3) {
                writeAll("{\"text\":\"Gr\xc3\xbc\xc3\x9f" "e\",\"type\":\"partial\"}\r\n" + finalLine.substr(0, cut));
            } else if (isType(line, "finish")) {
                writeAll(finalLine.substr(cut) + "{\"type\":\"finished\"}\r\n");
            }
        }
    }
    std::fclose(copy);
    return 0;
}
