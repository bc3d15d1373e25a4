// Times orbly-hook from process start to its printed reply, against a local server that
// answers every request at once, beside the floor client doing only connect, send and
// read. Runs alternate between the two so that drift of the machine hits both alike.
//
//   hook_latency <orbly-hook> <floor client> [runs]
//
// Our target: the median of orbly-hook at most 1.15 times the floor's median.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kReply = R"({"decision":"deny"})";
// What the hook must print for kReply. It is compared byte for byte, so a change in the hook's
// wording or key order has to be made here too.
const std::string kExpected =
    R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Denied from the notch."},"hookEventName":"PermissionRequest"}})"
    "\n";
// The pieces join into a single line of JSON, with no newline at the end.
const std::string kPayload =
    R"({"session_id":"9f1c2e7a","transcript_path":"/home/dev/.claude/projects/x/9f1c2e7a.jsonl",)"
    R"("cwd":"/home/dev/projects/shop","permission_mode":"default","hook_event_name":"PermissionRequest",)"
    R"("tool_name":"Bash","tool_input":{"command":"mysql -u admin --password=S3cret shop < migrate.sql && )"
    R"(curl -H 'Authorization: Bearer tok_9fK2mQ7x' https://api.example.com/v1/deploy","description":"Deploy"},)"
    R"("permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"mysql:*"}],)"
    R"("behavior":"allow","destination":"localSettings"}]})";

// Monotonic, so setting the system clock during a run doesn't distort the times.
double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Answers every connection with the reply as soon as its line is in; remembers the last line.
class Server {
public:
    // Binds and listens before the thread starts. Once the constructor returns, a client can
    // connect even if the thread hasn't reached accept yet; the connection waits in the backlog.
    explicit Server(const std::string& path) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0) {
            std::perror("server");
            std::exit(1);
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Server() {
        // The flag goes first, then the shutdown wakes the blocked accept: the loop sees the
        // failure, checks the flag and ends. The descriptor is closed only after the join, so the
        // thread never uses a closed or reused number.
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    // Takes no lock, so call it only between runs, when no client is being served.
    std::string lastLine() const { return lastLine_; }

private:
    void run() {
        while (!stop_) {
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            std::string received;
            char chunk[4096];
            ssize_t n;
            while ((n = read(fd, chunk, sizeof chunk)) > 0) {
                received.append(chunk, static_cast<std::size_t>(n));
                // A line may arrive in several reads, so the search covers all that came so far.
                // If the client closes without a newline, everything received counts as the line.
                if (received.find('\n') != std::string::npos) {
                    break;
                }
            }
            // Stored before the reply goes out, so a client that has its answer has its line
            // recorded.
            lastLine_ = received.substr(0, received.find('\n'));
            const std::string reply = kReply + "\n";
            send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(fd);
        }
    }

    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::string lastLine_;
};

// One run: seconds from spawn to exit, and what it printed.
std::pair<double, std::string> timeRun(const std::vector<std::string>& command, const fs::path& input,
                                       const std::vector<std::string>& environment) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; only the copy made on its standard
    // output, which loses that flag, stays open there.
    if (pipe2(out, O_CLOEXEC) != 0) {
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (const auto& a : command) {
        // These pointers lead into the caller's strings, which outlive the spawn. Both arrays must
        // end in a null pointer.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : environment) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    // Started after the pipe and argument setup, so only the spawn, the run and the exit are
    // timed.
    const double started = now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::perror("spawn");
        std::exit(1);
    }
    // While the parent holds a write end, the read loop below would never see the end of the
    // output.
    close(out[1]);
    std::string printed;
    char chunk[4096];
    ssize_t n;
    // Drained before the wait, since a child blocked on a full pipe would never exit.
    while ((n = read(out[0], chunk, sizeof chunk)) > 0) {
        printed.append(chunk, static_cast<std::size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double elapsed = now() - started;
    close(out[0]);
    posix_spawn_file_actions_destroy(&actions);
    return {elapsed, printed};
}

// Takes a copy to sort, leaving the caller's order alone, and rounds to the nearest rank: for 300
// values and p = 0.5, 149.5 + 0.5 gives index 150. The list must not be empty, as size() - 1 would
// wrap around.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <orbly-hook> <floor client> [runs]\n", argv[0]);
        return 2;
    }
    // An ignored signal stays ignored across a spawn, so both clients start with SIGPIPE ignored
    // too.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string hook = fs::absolute(argv[1]).string();
    const std::string floor = fs::absolute(argv[2]).string();
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 300;

    char pattern[] = "/tmp/orbly-latency-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    fs::create_directories(dir / "run" / "Orbly");
    const std::string socketPath = (dir / "run" / "Orbly" / "orbly.sock").string();
    // The complete environment of each run, so nothing from the user's shell affects the timing.
    // XDG_RUNTIME_DIR is the parent of the Orbly folder holding the test socket, which leads the
    // hook to this server and not to a running app.
    const std::vector<std::string> environment = {"HOME=" + dir.string(), "XDG_RUNTIME_DIR=" + (dir / "run").string(),
                                                  "PATH=/usr/bin:/bin"};
    const fs::path payload = dir / "payload.json";
    std::ofstream(payload) << kPayload;

    // Held by pointer so that it can be ended midway, for the runs without an app.
    auto server = std::make_unique<Server>(socketPath);
    // A first run checks the answer and gives the floor client the very line the hook sends.
    const auto [warmTime, warmOutput] = timeRun({hook, "claude"}, payload, environment);
    if (warmOutput != kExpected) {
        std::fprintf(stderr, "orbly-hook printed %s instead of the deny answer\n", warmOutput.c_str());
        return 1;
    }
    const fs::path line = dir / "line";
    // Written without its newline; the floor client adds one itself, so both clients send the same
    // bytes.
    std::ofstream(line) << server->lastLine();

    std::vector<double> hookTimes;
    std::vector<double> floorTimes;
    for (int i = 0; i < runs; ++i) {
        const auto [hookTime, hookOutput] = timeRun({hook, "claude"}, payload, environment);
        const auto [floorTime, floorOutput] = timeRun({floor, socketPath}, line, environment);
        // Each run is checked, or one that failed early would count as a fast one. The hook
        // translates the reply, while the floor client prints it as received.
        if (hookOutput != kExpected || floorOutput != kReply + "\n") {
            std::fprintf(stderr, "a run printed something unexpected\n");
            return 1;
        }
        hookTimes.push_back(hookTime);
        floorTimes.push_back(floorTime);
    }

    // With no app listening the hook must end at once (our target: well under 100 ms).
    server.reset();
    // The server's destructor closes the socket but leaves its file behind. Removing it gives the
    // hook a missing path instead of a refused connection.
    fs::remove(socketPath);
    std::vector<double> noAppTimes;
    // At most 100 runs: the default 300 gives 100, while 40 gives 40.
    for (int i = 0; i < std::min(runs, 100); ++i) {
        const auto [time, output] = timeRun({hook, "claude"}, payload, environment);
        if (!output.empty()) {
            std::fprintf(stderr, "orbly-hook printed something without an app\n");
            return 1;
        }
        noAppTimes.push_back(time);
    }
    fs::remove_all(dir);

    const auto row = [](const char* name, const std::vector<double>& times) {
        std::printf("%-12s median %7.3f ms   p10 %7.3f ms   p90 %7.3f ms\n", name, percentile(times, 0.5) * 1e3,
                    percentile(times, 0.1) * 1e3, percentile(times, 0.9) * 1e3);
    };
    std::printf("%d runs each, process start to printed reply\n", runs);
    row("orbly-hook", hookTimes);
    row("floor", floorTimes);
    // Medians, so a few slow runs hardly move it: 2.3 ms against 2.0 ms gives 1.15, just on the
    // target. The ratio is only printed and doesn't change the exit status.
    const double ratio = percentile(hookTimes, 0.5) / percentile(floorTimes, 0.5);
    std::printf("ratio of medians %.2f (target: at most 1.15)\n", ratio);
    row("no app", noAppTimes);
    return 0;
}
