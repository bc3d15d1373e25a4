#pragma once

#include <functional>
#include <string>
#include <string_view>

// Logging for the standard C++ part of the kit. Lines go to one process-wide sink; the
// app wires it to its Qt logging categories (installCoreLogBridge), and a program that
// installs no sink (orbly-hook) writes nothing at all. Keeping secrets out of the
// message is the caller's duty.
namespace orbly {

enum class LogLevel { debug, info, warning, error };

// "debug", "info", "warning", "error".
std::string_view toString(LogLevel level);

// category is an area name such as "shelf" or "dictation.engine"; an empty or unknown
// one lands in the app's general category.
using LogSink = std::function<void(LogLevel level, std::string_view category, std::string_view message)>;

// Installs the sink (an empty one removes it) and returns the one it replaces. May be
// called from any thread; a line being written meanwhile still goes to the old sink.
LogSink setLogSink(LogSink sink);

bool hasLogSink();

// Hands one line to the sink, from any thread. Never throws, even when the sink does.
void log(LogLevel level, std::string_view category, std::string_view message) noexcept;

// The failure line of a save or service failure: "Orbly: " + failure + ": " +
// description, e.g. "Orbly: failed to save shelf: No space left on device".
std::string failureLine(std::string_view failure, std::string_view description);

// Logs failureLine(failure, description) as an error.
void logFailure(std::string_view category, std::string_view failure, std::string_view description) noexcept;

}  // namespace orbly
