#pragma once

#include "app/shell/notch_services.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/file_ops.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/uuid.h"
#include "kit/notes/note_book.h"
#include "kit/notes/notes_persistence.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class NotchMessage;

namespace platform {
class SystemClipboard;
}

// The one owner of the Notes jar while the app runs: the book loaded from the Notes
// folder (the old single-file scratchpad moved in once), saved half a second after it
// stops changing, and what the note views share: add, delete, copy, export and a status
// line. Main thread only; the writer saves on its own queue from a copy of the book.
class AppScratchpadStore final : public QObject, public ScratchpadStore {
    Q_OBJECT
public:
    using Scheduler = MainThreadScheduler;

    struct Environment {
        // The folder that holds "Orbly" (Notes, scratchpad.txt and Shelf Output inside).
        std::filesystem::path dataFolder;
        platform::SystemClipboard* clipboard = nullptr;
        std::shared_ptr<const Clock> clock = SystemClock::shared();
        // The notch's message (the notch actions' showMessage).
        std::function<void(const NotchMessage&)> showMessage{};
        // A removed note's window closes and forgets its frame.
        std::function<void(const Uuid&)> closeWindow{};
        // The copied mark's reset (precise single-shot timers when unset).
        Scheduler schedule{};
        // The notes' file calls (tests make them fail).
        FileOps fileOps = FileOps::system();
        // Called once an export's text is on disk, right before it takes its name (tests
        // put a file in the way there).
        std::function<void(const std::filesystem::path& folder)> beforePlacing{};
    };

    static constexpr double writeDelay = 0.5;
    static constexpr double copiedSeconds = 1.2;

    explicit AppScratchpadStore(Environment environment, QObject* parent = nullptr);
    ~AppScratchpadStore() override;

    // The shell's seam.
    void flush() override;
    bool addNote(const std::optional<QString>& text) override;
    std::optional<NoteBook> notes() const override { return book_; }
    void setNotes(NoteBook book) override { setBook(std::move(book)); }
    void observeNotes(QObject* context, std::function<void()> changed) override;

    const NoteBook& book() const { return book_; }
    const std::optional<Uuid>& justCopied() const { return justCopied_; }
    std::optional<QString> text(const Uuid& id) const;

    // Every change of the notes comes through here; a changed book is saved later.
    void setBook(NoteBook book);
    void deleteNote(const Uuid& id);
    void copyNote(const Uuid& id);
    // The file written into the shelf's output folder; nothing for a missing or empty
    // note or a failed write.
    std::optional<std::filesystem::path> exportNote(const Uuid& id);
    QString statusText(const Uuid& id) const;

    const NotesPersistence& persistence() const { return persistence_; }
    NotesPersistence::Writer& writer() { return *writer_; }
    std::filesystem::path outputFolder() const;

signals:
    // After every assignment, equal or not.
    void bookChanged();
    void justCopiedChanged();

private:
    void setJustCopied(std::optional<Uuid> id);
    void showSaveFailure();

    Environment env_;
    NotesPersistence persistence_;
    NoteBook book_;
    std::optional<Uuid> justCopied_;
    // Only the latest copy's reset clears the mark.
    std::uint64_t copyGeneration_ = 0;
    std::shared_ptr<NotesPersistence::Writer> writer_;
};

}  // namespace orbly
