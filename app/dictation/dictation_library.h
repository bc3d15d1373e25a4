#pragma once

#include "kit/dictation/compiled_dictionary.h"
#include "kit/dictation/dictation_history.h"
#include "kit/dictation/dictation_library_files.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/dictation/personal_dictionary.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/file_ops.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"
#include "kit/foundation/uuid.h"

#include <QObject>
#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class SettingsStore;
namespace platform {
class ClockChanges;
class SystemEvents;
}  // namespace platform

// The app's one live copy of the personal dictionary and the dictation history: read once
// when first made, written on a serial queue of its own with value copies, expired by the
// retention setting and following the history switch. Main thread only; the queue never
// touches the published values.
class DictationLibrary : public QObject {
    Q_OBJECT
public:
    static constexpr const char* queueLabel = "app.corvana.orbly.dictation-library";
    // The expiry timer never fires sooner than this after it is armed.
    static constexpr double minimumExpiryDelay = 1.0;

    struct Environment {
        SettingsStore& settings;
        DictationLibraryFiles files;
        // Wall time for the retention; outlives the library.
        std::shared_ptr<const Clock> clock;
        // Precise single shots on the main thread (the expiry timer); long waits may come
        // early, as they are capped: an early fire finds nothing due and re-arms.
        MainThreadScheduler scheduler;
        // Timers count awake time: a wake or a set of the wall clock checks at once.
        platform::SystemEvents* systemEvents = nullptr;
        platform::ClockChanges* clockChanges = nullptr;
    };

    // What an import merged in.
    struct ImportCounts {
        qsizetype added = 0;
        qsizetype updated = 0;
        qsizetype skipped = 0;
        bool operator==(const ImportCounts&) const = default;
    };

    // Reads both files (the dictionary first; history only while it is on), prunes, queues
    // the start-up file work and arms the expiry timer.
    explicit DictationLibrary(Environment environment, QObject* parent = nullptr);
    // Waits for the queued writes.
    ~DictationLibrary() override;

    const PersonalDictionary& dictionary() const { return dictionary_; }
    const CompiledDictionary& compiledDictionary() const { return compiledDictionary_; }
    const DictationHistory& history() const { return history_; }
    const DictationSettings& settings() const { return settings_; }
    const DictationLibraryFiles& files() const { return env_.files; }

    // Publishes the dictionary and its compiled form, then saves it on the queue.
    void storeDictionary(const PersonalDictionary& dictionary);
    // Publishes the history, re-arms the expiry timer, then saves (history on) or deletes
    // (history off) history.json on the queue.
    void storeHistory(const DictationHistory& history);

    // Whether finished dictations are kept (the history switch as last read).
    bool historyEnabled() const { return settings_.historyEnabled; }
    // Records one finished dictation: added to a copy of the history with the switch as it
    // is, and stored only when it was added. True when stored.
    bool recordDictation(const DictationHistoryEntry& entry);

    // Merges a word list file (CSV by a "csv" extension in any case, plain text otherwise)
    // into the dictionary; saved only when something was added or updated. A file that is
    // no regular file, cannot be read or is over DictionaryImport::maxBytes (read/EFBIG) is
    // an error, and nothing changes.
    std::expected<ImportCounts, FileError> importDictionary(const std::filesystem::path& file);
    static bool isTooLarge(const FileError& error);

    // Set by the dictation feature while it runs: Insert Again goes through it instead.
    std::function<void(const QString&)> insertHandler;

    // The history entry the user asked to correct; the history view takes it.
    const std::optional<Uuid>& correctionRequest() const { return correctionRequest_; }
    void setCorrectionRequest(std::optional<Uuid> id);

    // When the armed expiry timer fires (wall time); none while no timer is armed.
    std::optional<double> expiryFireDate() const { return expiryFireDate_; }

    // Lets every queued write finish (tests and the end of the app).
    void waitForWrites();

Q_SIGNALS:
    void dictionaryChanged();
    void historyChanged();
    void settingsChanged();
    void correctionRequestChanged();

private:
    void scheduleExpiryTimer();
    void expiryTimerFired(Generation::Token token);
    // Prunes what is due now; re-arms when nothing was.
    void expireDue();
    void settingsDidChange();
    double now() const { return env_.clock->now(); }

    Environment env_;
    std::unique_ptr<SerialQueue> queue_;
    PersonalDictionary dictionary_;
    CompiledDictionary compiledDictionary_;
    DictationHistory history_;
    DictationSettings settings_;
    std::optional<Uuid> correctionRequest_;
    std::optional<double> expiryFireDate_;
    // Tells the armed timer from cancelled ones.
    Generation expiryGeneration_;
};

}  // namespace orbly
