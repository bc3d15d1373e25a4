#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace orbly::testing {

// The state letter of a process from /proc/<pid>/stat (R, S, D, Z, …); '\0' when there is
// no such process.
inline char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return '\0';
    }
    // The name in parentheses may hold spaces and parentheses: the state follows the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) {
        return '\0';
    }
    return line[close + 2];
}

}  // namespace orbly::testing
