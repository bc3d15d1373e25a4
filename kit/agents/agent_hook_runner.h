#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The whole job of orbly-hook: turn an agent's command line and input into one wire
// message, send it, wait for a decision when one is wanted, and give the text to print.
namespace orbly {

class AgentHookRunner {
public:
    AgentHookRunner() = delete;

    // How long a permission request waits for the user's decision, in seconds.
    static constexpr double defaultTimeout = 120.0;
    // Hook input beyond this many bytes is refused.
    static constexpr std::size_t inputLimit = 16u * 1024 * 1024;

    // Reads standard input up to end of file, but never more than `maxBytes`; nothing when
    // reading fails.
    using InputReader = std::function<std::optional<std::string>(std::size_t maxBytes)>;

    // arguments is the full command line, program path first. Returns the text to print
    // (without its line feed), or nothing. Never throws; every failure gives nothing.
    static std::optional<std::string> run(const std::vector<std::string>& arguments, const InputReader& readInput,
                                          const std::string& socketPath, double timeout);
};

}  // namespace orbly
