/*
 * Loads and saves the timer snapshot as a JSON file, with TimerCodec converting between documents
 * and snapshots. load records its outcome in overwriteGuard and save asks that guard before it
 * touches the disk, so the guard knows of an unusable file only once load has run. makeWriter
 * wraps save for delayed writing.
 */
#include "kit/timers/timer_persistence.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/log_categories.h"
#include "kit/timers/timer_codec.h"

#include <fstream>
#include <string>

namespace orbly {

namespace fs = std::filesystem;

namespace {

// The mode a plain file created now would get: 0666 less the umask. Read from /proc so
// that the process-wide umask is never changed, not even for a moment.
mode_t defaultFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                // stoul skips the blanks after the colon and reads the mask as octal: 0022 gives
                // 0666 & ~0022 = 0644.
                const auto mask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
                return 0666 & ~mask;
            } catch (...) {
                break;
            }
        }
    }
    // Reached when the status file has no such line or its number does not parse.
    return 0644;
}

JsonFilePolicy timerFilePolicy() {
    JsonFilePolicy policy;
    policy.versionKey.clear();  // the decoder checks the version: any but 1 is set aside
    policy.asideName = "timers.json.corrupt";
    return policy;
}

}  // namespace

// Only builds the path; the folder is left to the first save that has something to write.
TimerPersistence::TimerPersistence(const fs::path& base) : fileURL(base / "Orbly" / "timers.json") {}

TimerSnapshot TimerPersistence::load() const {
    auto decoded = loadJsonFileAs<TimerSnapshot>(
        fileURL, timerFilePolicy(),
        [](const nlohmann::json& document) -> std::expected<TimerSnapshot, std::string> {
            auto snapshot = TimerCodec::decodeDocument(document);
            if (!snapshot) {
                return std::unexpected(snapshot.error().description());
            }
            return std::move(*snapshot);
        },
        fileOps);
    // Recorded for each outcome, before the fallback to an empty snapshot hides what happened.
    overwriteGuard.record(decoded.load);
    if (decoded.load.status == JsonFileStatus::unreadable) {
        logFailure(lcTimers(), QStringLiteral("failed to load timers"),
                   QString::fromStdString(decoded.load.description()));
    }
    return decoded.value.value_or(TimerSnapshot{});
}

std::expected<void, JsonFileSaveError> TimerPersistence::save(const TimerSnapshot& snapshot) const {
    // Has to come first: an empty snapshot would otherwise delete the very file the guard
    // protects.
    if (auto allowed = overwriteGuard.check(fileURL); !allowed) {
        return std::unexpected(JsonFileSaveError{allowed.error()});
    }
    if (snapshot.isEmpty()) {
        if (auto removed = removeFile(fileURL, fileOps); !removed) {
            return std::unexpected(JsonFileSaveError{removed.error()});
        }
        return {};
    }
    if (auto made = ensureDirectory(fileURL.parent_path()); !made) {
        return std::unexpected(JsonFileSaveError{made.error()});
    }
    // Encoding comes before any write, so a snapshot that cannot be encoded leaves the existing
    // file as it was.
    auto bytes = TimerCodec::encode(snapshot);
    if (!bytes) {
        return std::unexpected(JsonFileSaveError{bytes.error()});
    }
    removeStaleTemporaries(fileURL, fileOps);
    // The mode is worked out anew for each write, so it follows the current umask.
    if (auto written = writeFileAtomically(fileURL, *bytes, defaultFileMode(), fileOps); !written) {
        return std::unexpected(JsonFileSaveError{written.error()});
    }
    return {};
}

std::shared_ptr<TimerPersistence::Writer> TimerPersistence::makeWriter(double delay, WriteRetryPolicy retry,
                                                                       Writer::EventHandler onEvent,
                                                                       std::shared_ptr<const Clock> clock) const {
    // Captures a copy of this object, so the writer does not depend on the original staying alive.
    // The error is logged and still returned, so the writer learns of it too.
    auto write = [persistence = *this](const TimerSnapshot& snapshot) -> std::expected<void, JsonFileSaveError> {
        auto saved = persistence.save(snapshot);
        if (!saved) {
            logFailure(lcTimers(), QStringLiteral("failed to save timers"),
                       QString::fromStdString(saved.error().description()));
        }
        return saved;
    };
    return Writer::create("app.corvana.orbly.timers", delay, retry, std::move(onEvent), std::move(write),
                          std::move(clock));
}

}  // namespace orbly
