// orbly-hook: the coding agents run it once per hook event. It forwards the event to the
// running Orbly app over the agent socket and prints the app's decision when there is one.
// It never fails loudly: whatever happens, nothing goes to standard error and the exit
// status is 0.

#include "kit/agents/agent_hook_runner.h"
#include "kit/foundation/app_paths.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace {

double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Waits until standard input has bytes or its end; false when the deadline passes first
// or the descriptor fails.
bool waitForInput(double deadline) {
    for (;;) {
        const double left = deadline - monotonicSeconds();
        if (left <= 0) {
            return false;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, static_cast<int>(std::min(left * 1000.0 + 1.0, 3'600'000.0)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0 || (input.revents & POLLNVAL) != 0) {
            return false;
        }
        if (ready > 0) {
            return true;  // bytes, end of file (POLLHUP) or an error the next read reports
        }
    }
}

// Standard input up to end of file, never more than maxBytes. An agent may hand over a
// non-blocking descriptor whose payload is still on its way: then the hook waits for it,
// within its own deadline, rather than reading nothing. The buffer is not filled before it
// is read into: zeroing 64 KiB, and touching its pages, cost the hook more than anything
// else it does before its first write. Reads start small and grow only while the input
// fills them: most payloads are a few KiB, and a 64 KiB buffer, regrown to 128 KiB for the
// read that finds the end, spread the heap over pages that each cost a fault.
std::optional<std::string> readStandardInput(std::size_t maxBytes) {
    const double deadline = monotonicSeconds() + orbly::AgentHookRunner::defaultTimeout;
    std::string bytes;
    constexpr std::size_t maxChunk = 64 * 1024;
    std::size_t chunk = 4 * 1024;
    while (bytes.size() < maxBytes) {
        const std::size_t want = std::min(chunk, maxBytes - bytes.size());
        const std::size_t used = bytes.size();
        ssize_t got = 0;
        bytes.resize_and_overwrite(used + want, [&](char* data, std::size_t) {
            got = ::read(STDIN_FILENO, data + used, want);
            return used + (got > 0 ? static_cast<std::size_t>(got) : 0);
        });
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitForInput(deadline)) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        if (static_cast<std::size_t>(got) == want) {
            chunk = std::min(chunk * 2, maxChunk);
        }
    }
    return bytes;
}

// A failed write (the agent closed the pipe first) is dropped: there is nobody to tell.
void writeStandardOutput(const std::string& text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data() + offset, text.size() - offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        offset += static_cast<std::size_t>(written);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const std::vector<std::string> arguments(argv, argv + argc);
        // The sockets folder is found from HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR exactly as
        // the app finds it, so an agent started from ssh or cron reaches the same socket.
        const auto socketPath = orbly::agentSocketPath(orbly::PathEnvironment::withoutUserDatabase());
        auto output = orbly::AgentHookRunner::run(arguments, readStandardInput,
                                                  socketPath ? socketPath->string() : std::string(),
                                                  orbly::AgentHookRunner::defaultTimeout);
        if (output) {
            output->push_back('\n');
            writeStandardOutput(*output);
        }
    } catch (...) {
        // Nothing to report: the agent carries on as if no hook had answered.
    }
#if defined(__SANITIZE_ADDRESS__)
    return 0; // the leak check runs in the exit handlers
#else
    // Everything went out with write(2), so nothing is left buffered; leaving without the
    // static destructors and exit handlers spares freeing memory the process is about to lose.
    ::_exit(0);
#endif
}
