/*
 * Keeps the current notes in memory, hands changed books to a background writer, and turns
 * failures and limits into messages or status text. An edit copies the current book, changes the
 * copy and passes it to setBook, which stores it, signals the views and schedules a save if it
 * differs. The writer's events are posted to the main thread before they touch any state here. The
 * copied mark and the limit notice each pair a value with a generation counter, so an older timer
 * can't clear a newer mark.
 */
#include "app/productivity/scratchpad_store.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/new_file_placement.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/notch/notch_message.h"
#include "kit/notes/checklist.h"
#include "kit/notes/note_export.h"
#include "kit/notes/scratchpad.h"
#include "kit/notes/scratchpad_persistence.h"
#include "kit/shelf/shelf_output_naming.h"
#include "platform/clipboard/system_clipboard.h"

#include <QLocale>
#include <QPointer>

namespace orbly {

namespace fs = std::filesystem;

namespace {

// Shared by the three ways exportNote can fail: making the folder, writing the temporary file and
// placing it. The caller only gets an empty result, so the reason is found in the log alone.
void logExportFailure(const FileError& error) {
    logFailure(lcNotes(), QStringLiteral("failed to export note"), QString::fromStdString(error.description()));
}

}  // namespace

AppScratchpadStore::AppScratchpadStore(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)),
      persistence_(env_.dataFolder / "Orbly" / "Notes", ScratchpadPersistence::defaultFileURL(env_.dataFolder)) {
    if (!env_.clock) {
        env_.clock = SystemClock::shared();
    }
    // Filled in once here because copyNote and refuseOverLimit call the scheduler without testing
    // it.
    if (!env_.schedule) {
        env_.schedule = mainThreadTimerScheduler();
    }
    // Has to come before the load and before the writer is made, so that both start from the
    // injected file calls.
    persistence_.fileOps = env_.fileOps;
    std::vector<NotesPersistence::SetAside> setAside;
    const NoteBook loaded = persistence_.load(&setAside);
    // Taken here, on the main thread, so the writer's queue never reads the store.
    const QPointer<QObject> self(this);
    // The event is reduced to one bool before posting, so nothing of it has to outlive the
    // callback.
    auto onEvent = [self](const NotesPersistence::Writer::Event& event) {
        const bool failing = event.isFailing();
        postToMainThread(self, [self, failing] {
            // The pointer is null if the store was destroyed while the call waited, and the cast
            // then gives null and the event is dropped.
            if (auto* store = qobject_cast<AppScratchpadStore*>(self.data())) {
                store->setSaveFailing(failing);
                if (failing) {
                    store->showSaveFailure();
                }
            }
        });
    };
    writer_ = NotesPersistence::makeWriter(persistence_, loaded, writeDelay, WriteRetryPolicy::standard(),
                                           std::move(onEvent), env_.clock);
    writer_->setLongestWait(longestWriteWait);
    // Starting the app writes nothing.
    writer_->markWritten(loaded);
    // Assigned directly and not through setBook, which would emit bookChanged.
    book_ = loaded;
    reportSetAside(setAside);
}

// A change may still be waiting out the write delay when the store goes away, so it is flushed
// first.
AppScratchpadStore::~AppScratchpadStore() {
    flush();
}

void AppScratchpadStore::flush() {
    if (writer_) {
        writer_->flush();
    }
}

// An unknown id gives nullopt, while an existing note without text gives an empty string. Callers
// that treat both alike use value_or.
std::optional<QString> AppScratchpadStore::text(const Uuid& id) const {
    if (const auto note = book_.note(id)) {
        return note->text;
    }
    return std::nullopt;
}

void AppScratchpadStore::setBook(NoteBook book) {
    // Compared before the move below, which overwrites the old book.
    const bool changed = !(book == book_);
    book_ = std::move(book);
    emit bookChanged();
    if (changed) {
        // Passes book_, since the argument has been moved from. If a slot of bookChanged set yet
        // another book, this also schedules that newest one.
        writer_->schedule(book_);
    }
}

void AppScratchpadStore::observeNotes(QObject* context, std::function<void()> changed) {
    if (context && changed) {
        connect(this, &AppScratchpadStore::bookChanged, context, std::move(changed));
    }
}

void AppScratchpadStore::refuseNewNote(const std::optional<QString>& text) {
    QString subtitle = L10n::string(QStringLiteral("Delete a note to make room for a new one."));
    // The text goes to the clipboard before the showMessage test, so it is kept even when no
    // message can be shown.
    if (text && !text->isEmpty() && env_.clipboard) {
        env_.clipboard->writeText(*text, false);
        subtitle = L10n::string(QStringLiteral("Your text is on the clipboard; delete a note to make room for it."));
    }
    if (!env_.showMessage) {
        return;
    }
    if (const auto message = NotchMessage::make(L10n::string(QStringLiteral("Up to 10 notes")), QStringView(subtitle),
                                                QStringView(u"note.text"), 5.0)) {
        env_.showMessage(*message);
    }
}

bool AppScratchpadStore::addNote(const std::optional<QString>& text) {
    // Working on a copy means a refused add leaves book_ as it was, with no signal and no save.
    NoteBook copy = book_;
    if (!copy.addNote(text.value_or(QString()))) {
        return false;
    }
    setBook(std::move(copy));
    return true;
}

void AppScratchpadStore::deleteNote(const Uuid& id) {
    NoteBook copy = book_;
    copy.deleteNote(id);
    setBook(std::move(copy));
    // Asks the updated book whether the note is gone, so a window stays open if its note is still
    // there. An id that was never in the book passes this test too.
    if (!book_.note(id) && env_.closeWindow) {
        env_.closeWindow(id);
    }
}

void AppScratchpadStore::copyNote(const Uuid& id) {
    const std::optional<QString> value = text(id);
    if (!value || value->isEmpty()) {
        return;
    }
    if (env_.clipboard) {
        env_.clipboard->writeText(*value, false);
    }
    setJustCopied(id);
    // Copying at 0 s takes generation 1 and again at 1.0 s takes 2. The first timer fires at 1.2
    // s, finds 2 and does nothing; the second clears the mark at 2.2 s.
    const std::uint64_t generation = ++copyGeneration_;
    QPointer<AppScratchpadStore> self(this);
    env_.schedule(copiedSeconds, [self, generation] {
        if (self && self->copyGeneration_ == generation) {
            self->setJustCopied(std::nullopt);
        }
    });
}

fs::path AppScratchpadStore::outputFolder() const {
    return fs::path(ShelfOutputNaming::outputFolder(QString::fromStdString(env_.dataFolder.string())).toStdString());
}

std::optional<fs::path> AppScratchpadStore::exportNote(const Uuid& id) {
    const std::optional<Note> note = book_.note(id);
    if (!note || note->text.isEmpty()) {
        return std::nullopt;
    }
    const fs::path folder = outputFolder();
    const std::string name = NoteExport::fileName(*note).toStdString();

    // The temporary file is written into this same folder, so the folder has to exist first.
    if (auto made = ensureDirectory(folder); !made) {
        logExportFailure(made.error());
        return std::nullopt;
    }
    // The string_view below only borrows these bytes, so the array must live until the write
    // returns.
    const QByteArray bytes = note->text.toUtf8();
    auto temporary =
        writeTemporaryFile(folder, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!temporary) {
        logExportFailure(temporary.error());
        return std::nullopt;
    }
    if (env_.beforePlacing) {
        env_.beforePlacing(folder);
    }
    // "Title.md", "Title 2.md", …: a file that turns up under a name meanwhile is never replaced.
    auto placed = placeExclusively(*temporary, folder, name);
    if (!placed) {
        logExportFailure(placed.error());
        return std::nullopt;
    }
    // The placed path can differ from the name asked for, so callers should use this one.
    return *placed;
}

// The first match wins: copied mark, limit notice, save failure, checklist progress, then the
// character count. The first two belong to one note, while a save failure shows for whichever note
// is asked about.
QString AppScratchpadStore::statusText(const Uuid& id) const {
    if (justCopied_ == id) {
        return L10n::string(QStringLiteral("Copied"));
    }
    if (limitNotice_ == id) {
        return limitText();
    }
    // Shown where the user types, at once: the notch's message waits for the panel to close.
    if (saveFailing_) {
        return L10n::string(QStringLiteral("Couldn't save your notes"));
    }
    const QString value = text(id).value_or(QString());
    if (const auto progress = Checklist::progress(value)) {
        return L10n::format(QStringLiteral("%lld of %lld done"),
                            {static_cast<long long>(progress->done), static_cast<long long>(progress->total)});
    }
    return Scratchpad::characterCountText(value, QLocale());
}

// One notice exists at a time, so a refusal for another note replaces it. Refusals at 0 s and 3 s
// keep a notice up until 7 s, because the timer due at 4 s finds a newer generation.
void AppScratchpadStore::refuseOverLimit(const Uuid& id) {
    limitNotice_ = id;
    emit noticeChanged();
    const std::uint64_t generation = ++noticeGeneration_;
    QPointer<AppScratchpadStore> self(this);
    env_.schedule(noticeSeconds, [self, generation] {
        if (self && self->noticeGeneration_ == generation) {
            self->limitNotice_.reset();
            emit self->noticeChanged();
        }
    });
}

bool AppScratchpadStore::fitsLimit(QStringView text) {
    // size() counts UTF-16 units and costs nothing, so the slower character count runs only for
    // text above the limit in units. An emoji stored as two units can push a text over the first
    // test that still passes the second.
    return text.size() <= Note::maxLength || Scratchpad::characterCount(text) <= Note::maxLength;
}

void AppScratchpadStore::setSaveFailing(bool failing) {
    if (failing != saveFailing_) {
        saveFailing_ = failing;
        emit noticeChanged();
    }
}

void AppScratchpadStore::reportSetAside(const std::vector<NotesPersistence::SetAside>& setAside) {
    if (setAside.empty()) {
        return;
    }
    for (const auto& entry : setAside) {
        qCWarning(lcNotes).noquote() << "Orbly: kept a note file aside as" << QString::fromStdString(entry.copy.string());
    }
    // Every entry is logged above, but the message takes its title from the first one. The
    // subtitle names the copy only when there is a single entry.
    const auto& first = setAside.front();
    const QString title = first.reason == NotesPersistence::SetAside::Reason::tooLong
                              ? limitText()
                              : L10n::string(QStringLiteral("A note file was not UTF-8 text"));
    const QString subtitle =
        setAside.size() == 1
            ? L10n::format(QStringLiteral("Its whole file is kept as %@ beside the notes."),
                           {QString::fromStdString(first.copy.filename().string())})
            : L10n::string(QStringLiteral("Their whole files are kept beside the notes, ending in .corrupt."));
    // After the start, once the notch can show it.
    QPointer<AppScratchpadStore> self(this);
    postToMainThread(QPointer<QObject>(this), [self, title, subtitle] {
        if (!self || !self->env_.showMessage) {
            return;
        }
        if (const auto message = NotchMessage::make(title, QStringView(subtitle),
                                                    QStringView(u"exclamationmark.triangle"), 8.0)) {
            self->env_.showMessage(*message);
        }
    });
}

QString AppScratchpadStore::limitText() {
    return L10n::string(QStringLiteral("Notes hold up to 100,000 characters"));
}

void AppScratchpadStore::setJustCopied(std::optional<Uuid> id) {
    justCopied_ = std::move(id);
    emit justCopiedChanged();
}

void AppScratchpadStore::showSaveFailure() {
    if (!env_.showMessage) {
        return;
    }
    const auto message =
        NotchMessage::make(L10n::string(QStringLiteral("Couldn't save your notes")),
                           QStringView(L10n::string(QStringLiteral("Orbly keeps trying in the background."))),
                           QStringView(u"exclamationmark.triangle"), 5.0);
    if (message) {
        env_.showMessage(*message);
    }
}

}  // namespace orbly
