#pragma once

#include "kit/foundation/debounced_writer.h"
#include "kit/foundation/file_ops.h"
#include "kit/foundation/versioned_json_file.h"
#include "kit/timers/timer_snapshot.h"

#include <expected>
#include <filesystem>
#include <memory>

namespace orbly {

// "timers.json" in the app's folder. A file that does not decode is moved aside as
// "timers.json.corrupt" and the timers start empty; an empty snapshot removes the file.
struct TimerPersistence {
    using Writer = DebouncedWriter<TimerSnapshot, JsonFileSaveError>;

    std::filesystem::path fileURL;
    FileOps fileOps = FileOps::system();
    // Shared by copies (the writer's too): what the last load found about replacing the file.
    OverwriteGuard overwriteGuard{};

    // base/"Orbly"/"timers.json".
    explicit TimerPersistence(const std::filesystem::path& base);

    // Never fails: a missing file gives the empty snapshot; an undecodable or unreadable
    // one is moved aside as "timers.json.corrupt" first, so no later save replaces it.
    TimerSnapshot load() const;
    // Refused while the last load left a file it could not use in place.
    std::expected<void, JsonFileSaveError> save(const TimerSnapshot& snapshot) const;

    // Saves through this persistence and logs failures as "Orbly: failed to save timers: …".
    std::shared_ptr<Writer> makeWriter(double delay, WriteRetryPolicy retry, Writer::EventHandler onEvent = {},
                                       std::shared_ptr<const Clock> clock = SystemClock::shared()) const;
};

}  // namespace orbly
