/*
 * Keeps the dictionary and history in memory and on disk in step. After construction either one is
 * replaced only through its store method, which swaps the value, emits the signal and queues the
 * file work, so readers see a change before it is written. Recording, importing, expiry and
 * settings changes all edit a copy first and then store it. Expiry is driven by one re-armed timer
 * plus wake and clock signals, with a generation token telling the current timer from outdated
 * ones.
 */
#include "app/dictation/dictation_library.h"

#include "kit/dictation/dictionary_import.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "platform/observers/clock_changes.h"
#include "platform/observers/system_events.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>

namespace orbly {

DictationLibrary::DictationLibrary(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)),
      queue_(std::make_unique<SerialQueue>(queueLabel)) {
    // Settings come first, since the history switch and the retention decide whether the history
    // is read and what is pruned from it.
    settings_ = DictationSettings::load(env_.settings);
    dictionary_ = env_.files.loadDictionary();
    compiledDictionary_ = CompiledDictionary::compile(dictionary_.entries);
    qsizetype pruned = 0;
    if (settings_.historyEnabled) {
        history_ = env_.files.loadHistory();
        pruned = history_.prune(settings_.historyRetention, now());
    }
    if (!settings_.historyEnabled) {
        // Removes a history file left from a time when the switch was on. The queued jobs capture
        // copies, so they never reach into this object.
        queue_->async([files = env_.files] { files.deleteHistory(); });
    } else if (pruned > 0) {
        // A failure here is left to the next store, which writes the whole history again.
        queue_->async([files = env_.files, history = history_] { (void)files.saveHistory(history); });
    }
    scheduleExpiryTimer();
    connect(&env_.settings, &SettingsStore::changed, this, &DictationLibrary::settingsDidChange);
    if (env_.systemEvents) {
        connect(env_.systemEvents, &platform::SystemEvents::didWake, this, &DictationLibrary::expireDue);
    }
    if (env_.clockChanges) {
        connect(env_.clockChanges, &platform::ClockChanges::clockDidChange, this, &DictationLibrary::expireDue);
        env_.clockChanges->start();
    }
}

DictationLibrary::~DictationLibrary() {
    // Outdates the armed timer's token before waiting for the queue.
    expiryGeneration_.next();
    waitForWrites();
}

void DictationLibrary::waitForWrites() {
    queue_->waitUntilIdle();
}

void DictationLibrary::storeDictionary(const PersonalDictionary& dictionary) {
    dictionary_ = dictionary;
    compiledDictionary_ = CompiledDictionary::compile(dictionary_.entries);
    Q_EMIT dictionaryChanged();
    queue_->async([files = env_.files, dictionary] {
        // A failed save is only logged; the new dictionary stays in use in memory and is written
        // again with the next store.
        if (auto saved = files.saveDictionary(dictionary); !saved) {
            qCWarning(lcDictation).noquote() << QStringLiteral("Orbly: couldn't save the dictionary (%1)")
                                                    .arg(QString::fromStdString(saved.error().description()));
        }
    });
}

void DictationLibrary::storeHistory(const DictationHistory& history) {
    history_ = history;
    // Must follow the assignment above, as the next expiry is computed from the stored history.
    scheduleExpiryTimer();
    Q_EMIT historyChanged();
    if (settings_.historyEnabled) {
        queue_->async([files = env_.files, history] {
            if (auto saved = files.saveHistory(history); !saved) {
                qCWarning(lcDictation).noquote() << QStringLiteral("Orbly: couldn't save dictation history (%1)")
                                                        .arg(QString::fromStdString(saved.error().description()));
            }
        });
    } else {
        queue_->async([files = env_.files] { files.deleteHistory(); });
    }
}

bool DictationLibrary::recordDictation(const DictationHistoryEntry& entry) {
    // Adding to a copy leaves the live history and its file untouched when the entry is refused.
    DictationHistory copy = history_;
    if (!copy.add(entry, settings_.historyEnabled)) {
        return false;
    }
    storeHistory(copy);
    return true;
}

void DictationLibrary::setCorrectionRequest(std::optional<Uuid> id) {
    if (correctionRequest_ == id) {
        return;
    }
    correctionRequest_ = std::move(id);
    Q_EMIT correctionRequestChanged();
}

void DictationLibrary::scheduleExpiryTimer() {
    // Taking a new token cancels any earlier timer, also on the early returns below: its callback
    // may still run, but finds its token outdated.
    const Generation::Token token = expiryGeneration_.next();
    expiryFireDate_.reset();
    if (!settings_.historyEnabled) {
        return;
    }
    const std::optional<double> expiry = history_.nextExpiry(settings_.historyRetention);
    if (!expiry) {
        return;
    }
    const double current = now();
    // At time 100 an expiry of 160 fires at 160, while one of 100.2 or an overdue 50 both fire at
    // 101. The floor keeps an entry that is due but not pruned from re-arming the timer in a tight
    // loop.
    const double fireDate = std::max(*expiry, current + minimumExpiryDelay);
    expiryFireDate_ = fireDate;
    if (!env_.scheduler) {
        return;
    }
    QPointer<DictationLibrary> self(this);
    env_.scheduler(fireDate - current, [self, token] {
        if (self) {
            self->expiryTimerFired(token);
        }
    });
}

void DictationLibrary::expiryTimerFired(Generation::Token token) {
    if (!expiryGeneration_.isCurrent(token)) {
        return;
    }
    expireDue();
}

// Shared by the timer, wake and clock signals. Both paths re-arm: directly when nothing was
// pruned, otherwise inside storeHistory.
void DictationLibrary::expireDue() {
    DictationHistory copy = history_;
    if (!settings_.historyEnabled || copy.prune(settings_.historyRetention, now()) == 0) {
        scheduleExpiryTimer();
        return;
    }
    storeHistory(copy);
}

void DictationLibrary::settingsDidChange() {
    const DictationSettings fresh = DictationSettings::load(env_.settings);
    const bool historyMoved = fresh.historyEnabled != settings_.historyEnabled ||
                              fresh.historyRetention != settings_.historyRetention;
    // Must be set before storeHistory below, which reads the switch to choose between saving and
    // deleting and the retention to arm the timer.
    settings_ = fresh;
    if (historyMoved) {
        if (!settings_.historyEnabled) {
            // Switching history off empties it in memory too, and storing it with the switch off
            // deletes the file.
            storeHistory(DictationHistory());
        } else {
            DictationHistory copy = history_;
            copy.prune(settings_.historyRetention, now());
            // Stored even when nothing was pruned, because the timer has to be re-armed for the
            // new retention.
            storeHistory(copy);
        }
    }
    Q_EMIT settingsChanged();
}

bool DictationLibrary::isTooLarge(const FileError& error) {
    return error.errnum == EFBIG;
}

std::expected<DictationLibrary::ImportCounts, FileError> DictationLibrary::importDictionary(
    const std::filesystem::path& file) {
    // Opens without blocking, takes regular files only and stops past the limit, also
    // for a file that grows while it is read.
    auto bytes = readFile(file, static_cast<std::size_t>(DictionaryImport::maxBytes));
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    const auto format =
        DictionaryImport::formatForFileExtension(QString::fromStdString(file.extension().string()).mid(1));
    const DictionaryImport::Result parsed =
        DictionaryImport::parse(QByteArray::fromStdString(*bytes), format, now());
    PersonalDictionary copy = dictionary_;
    const PersonalDictionary::MergeCounts merged = copy.merge(parsed.entries);
    // An import that changes nothing skips the store, so no signal is emitted and no file is
    // written.
    if (merged.added + merged.merged >= 1) {
        storeDictionary(copy);
    }
    return ImportCounts{merged.added, merged.merged, parsed.skipped};
}

}  // namespace orbly
