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
#include <vector>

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
    // A note typed into without a pause is still saved this often.
    static constexpr double longestWriteWait = 2.0;
    static constexpr double copiedSeconds = 1.2;
    // How long the status line says that text past the limit was not taken.
    static constexpr double noticeSeconds = 4.0;

    explicit AppScratchpadStore(Environment environment, QObject* parent = nullptr);
    ~AppScratchpadStore() override;

    // The shell's seam.
    void flush() override;
    bool addNote(const std::optional<QString>& text) override;
    // The notes are full: says so, with the text kept on the clipboard.
    void refuseNewNote(const std::optional<QString>& text) override;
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
    // Text past the notes' limit was not taken into the note: its status line says so for
    // a while.
    void refuseOverLimit(const Uuid& id);
    // Whether the text, set as the note's, stays within the notes' limit.
    static bool fitsLimit(QStringView text);
    // "Notes hold up to 100,000 characters".
    static QString limitText();
    // Saving has failed three times in a row and has not worked since.
    bool saveFailing() const { return saveFailing_; }

    const NotesPersistence& persistence() const { return persistence_; }
    NotesPersistence::Writer& writer() { return *writer_; }
    std::filesystem::path outputFolder() const;

signals:
    // After every assignment, equal or not.
    void bookChanged();
    void justCopiedChanged();
    // The limit notice or the save failure came or went.
    void noticeChanged();

private:
    void setJustCopied(std::optional<Uuid> id);
    void showSaveFailure();
    void setSaveFailing(bool failing);
    void reportSetAside(const std::vector<NotesPersistence::SetAside>& setAside);

    Environment env_;
    NotesPersistence persistence_;
    NoteBook book_;
    std::optional<Uuid> justCopied_;
    // Only the latest copy's reset clears the mark.
    std::uint64_t copyGeneration_ = 0;
    std::optional<Uuid> limitNotice_;
    std::uint64_t noticeGeneration_ = 0;
    bool saveFailing_ = false;
    std::shared_ptr<NotesPersistence::Writer> writer_;
};

}  // namespace orbly
