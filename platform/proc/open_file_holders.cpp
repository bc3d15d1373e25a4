/*
 * Finds the processes that use a path by walking a /proc tree. The scan takes the process ids from
 * a reader, compares the link targets of a process with the query as plain text, and asks for the
 * command name only after a match. Descriptors are looked at first; the process links and the
 * memory map follow for a folder query that has no match yet. The reader reports a failure as an
 * empty list or an empty optional, so an unreadable process yields no match and the scan goes on.
 */
#include "platform/proc/open_file_holders.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace orbly::platform {
namespace {

// readlink neither terminates the text nor reports truncation, so a result that fills the whole
// 4096-byte buffer counts as a failure: a path cut short could match the wrong file.
std::optional<std::string> readLink(const std::string& path) {
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
        return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// from_chars has to consume the whole name, which tells the process folders from the other entries
// of /proc: "4127" gives 4127, while "self", "12a", "0" and a number beyond int give none.
std::optional<int> parsePid(const char* name) {
    int value = 0;
    const char* end = name + std::char_traits<char>::length(name);
    const auto [rest, error] = std::from_chars(name, end, value);
    if (error != std::errc() || rest != end || value <= 0) {
        return std::nullopt;
    }
    return value;
}

// A path lies on the target: the same path, or for a folder the folder or below it.
bool lies(const std::string& candidate, const HolderQuery& query) {
    if (candidate == query.path) {
        return true;
    }
    // An empty path would otherwise turn into the prefix "/" and match any absolute path; it also
    // must not reach back() below.
    if (!query.folder || query.path.empty()) {
        return false;
    }
    // The slash keeps siblings out: for the folder /data/a, /data/a/x lies below it and /data/ab
    // does not. A path that already ends in a slash, such as "/", is used as it is.
    const std::string prefix = query.path.back() == '/' ? query.path : query.path + '/';
    return candidate.rfind(prefix, 0) == 0;
}

}  // namespace

std::vector<int> LinuxProcReader::pids() {
    std::vector<int> result;
    DIR* folder = ::opendir(root_.c_str());
    if (!folder) {
        return result;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (const auto pid = parsePid(entry->d_name)) {
            result.push_back(*pid);
        }
    }
    ::closedir(folder);
    return result;
}

std::optional<std::string> LinuxProcReader::command(int pid) {
    std::ifstream file(root_ + "/" + std::to_string(pid) + "/comm");
    std::string line;
    if (!file || !std::getline(file, line)) {
        return std::nullopt;
    }
    return line;
}

std::vector<std::string> LinuxProcReader::descriptors(int pid) {
    std::vector<std::string> result;
    const std::string folderPath = root_ + "/" + std::to_string(pid) + "/fd";
    DIR* folder = ::opendir(folderPath.c_str());
    if (!folder) {
        return result;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        // A descriptor can be closed between the listing and this read; it is then left out.
        if (auto target = readLink(folderPath + "/" + entry->d_name)) {
            result.push_back(std::move(*target));
        }
    }
    ::closedir(folder);
    return result;
}

std::optional<std::string> LinuxProcReader::link(int pid, const std::string& name) {
    return readLink(root_ + "/" + std::to_string(pid) + "/" + name);
}

std::vector<std::string> LinuxProcReader::mappedFiles(int pid) {
    std::vector<std::string> result;
    std::ifstream file(root_ + "/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(file, line)) {
        // address perms offset dev inode path: the path starts at the first '/' after
        // the inode (paths may hold blanks).
        const auto slash = line.find('/');
        // Anonymous mappings and names such as [heap] have no slash and are skipped.
        if (slash != std::string::npos) {
            result.push_back(line.substr(slash));
        }
    }
    return result;
}

std::vector<FileHolder> findFileHolders(ProcReader& reader, const HolderQuery& query,
                                        std::function<std::chrono::steady_clock::time_point()> now) {
    if (!now) {
        now = [] { return std::chrono::steady_clock::now(); };
    }
    const auto deadline = now() + query.timeLimit;
    std::vector<int> pids = reader.pids();
    // Sorting gives the promised pid order and puts duplicates side by side, which unique needs.
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    std::vector<FileHolder> holders;
    for (const int pid : pids) {
        // The limit is checked between processes, so the reads of one process always run to their
        // end. A limit of zero returns an empty list.
        if (now() >= deadline) {
            break;
        }
        bool holds = false;
        for (const std::string& target : reader.descriptors(pid)) {
            if (lies(target, query)) {
                holds = true;
                break;
            }
        }
        // A process can keep a folder busy without a descriptor in it, for example a shell whose
        // working folder lies there.
        if (!holds && query.folder) {
            for (const char* name : {"cwd", "root", "exe"}) {
                const auto target = reader.link(pid, name);
                if (target && lies(*target, query)) {
                    holds = true;
                    break;
                }
            }
        }
        if (!holds && query.folder) {
            const auto mapped = reader.mappedFiles(pid);
            holds = std::any_of(mapped.begin(), mapped.end(), [&query](const std::string& file) { return lies(file, query); });
        }
        if (!holds) {
            continue;
        }
        // A process that ended meanwhile has no name left: it holds nothing any more.
        if (auto command = reader.command(pid)) {
            holders.push_back({pid, std::move(*command)});
        }
    }
    return holders;
}

}  // namespace orbly::platform
