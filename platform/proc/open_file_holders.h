#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Which processes hold a file open, or have anything under a folder open (their working
// folder, root, program or a mapped file included): the counterpart of `lsof` over /proc.
// Only processes whose /proc entries this user may read are seen.
namespace orbly::platform {

struct FileHolder {
    int pid = 0;
    std::string command;  // /proc/<pid>/comm

    bool operator==(const FileHolder&) const = default;
};

// What the scan reads of /proc; tests give one of their own.
class ProcReader {
public:
    virtual ~ProcReader() = default;
    // The process ids listed, in any order.
    virtual std::vector<int> pids() = 0;
    // None when the process is gone or may not be read.
    virtual std::optional<std::string> command(int pid) = 0;
    // Where each open descriptor leads (those that cannot be read left out).
    virtual std::vector<std::string> descriptors(int pid) = 0;
    // "cwd", "root" or "exe"; none when unreadable.
    virtual std::optional<std::string> link(int pid, const std::string& name) = 0;
    // The files mapped into the process.
    virtual std::vector<std::string> mappedFiles(int pid) = 0;
};

// The real /proc (or a copy of its layout at another root).
class LinuxProcReader final : public ProcReader {
public:
    explicit LinuxProcReader(std::string root = "/proc") : root_(std::move(root)) {}
    std::vector<int> pids() override;
    std::optional<std::string> command(int pid) override;
    std::vector<std::string> descriptors(int pid) override;
    std::optional<std::string> link(int pid, const std::string& name) override;
    std::vector<std::string> mappedFiles(int pid) override;

private:
    std::string root_;
};

struct HolderQuery {
    std::string path;
    // A folder: anything under it counts, and the working folder, root, program and
    // mapped files are looked at too.
    bool folder = false;
    // The scan stops with what it has found once this much time has passed.
    std::chrono::milliseconds timeLimit{500};
};

// The holders in pid order. `now` (a steady clock by default) measures the time limit.
std::vector<FileHolder> findFileHolders(ProcReader& reader, const HolderQuery& query,
                                        std::function<std::chrono::steady_clock::time_point()> now = {});

}  // namespace orbly::platform
