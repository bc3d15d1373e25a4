#pragma once

#include <optional>

namespace orbly {

// Whether a link may start dictation. Times are uptime seconds.
namespace DictationURLPolicy {

inline constexpr double confirmationTimeout = 10;
inline constexpr double cooldown = 30;

enum class Decision { refuse, ignore, alreadyAsking, askToConfirm };

// The first rule that applies: disabled, locked or asleep refuses; a run in progress
// ignores; an open question stays the only one; within the cooldown after a declined
// question refuses (at its end the link passes); otherwise the user is asked.
Decision decide(bool enabled, bool screenLocked, bool asleep, bool running, bool asking,
                std::optional<double> cooldownEnd, double now);

}  // namespace DictationURLPolicy

}  // namespace orbly
