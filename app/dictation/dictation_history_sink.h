#pragma once

#include "app/dictation/dictation_library.h"
#include "kit/dictation/dictation_history.h"

#include <functional>
#include <utility>

namespace orbly {

// The dictation history as delivery writes it.
class DictationHistorySink {
public:
    virtual ~DictationHistorySink() = default;
    virtual bool historyEnabled() const = 0;
    // Adds the entry to the current history (with `historyEnabled`); when it was added,
    // the new history is published and saved. Whether it was added.
    virtual bool record(const DictationHistoryEntry& entry) = 0;
};

// The app's dictation library as the history delivery writes: the library is asked for
// only when a dictation is recorded, so it is read at first use, not at launch.
class DictationLibraryHistory final : public DictationHistorySink {
public:
    explicit DictationLibraryHistory(std::function<DictationLibrary&()> library) : library_(std::move(library)) {}
    bool historyEnabled() const override { return library_().historyEnabled(); }
    bool record(const DictationHistoryEntry& entry) override { return library_().recordDictation(entry); }

private:
    std::function<DictationLibrary&()> library_;
};

}  // namespace orbly
