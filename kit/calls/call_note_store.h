#pragma once

#include "kit/calls/call_note.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/file_ops.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

namespace orbly {

// The call-notes folder: one Markdown file per note, the teleprompter script
// "prompter.txt", and the transcripts' folder "Transcripts", which the store leaves alone.
// The folder is 0700 and marked excluded from backups, its files 0600. Every operation
// goes straight to the file system; callers use one store from one thread.
// No write replaces a file the store cannot read (not UTF-8, unreadable): that file is
// first moved aside as "<file name>.<UTC time>.corrupt" (see moveAsideStamped), and
// anything else in the way that cannot be read fails the write. Temporaries of writes
// cut short are removed when the folder is listed and when their file is written.
struct CallNoteStore {
    std::filesystem::path directory;
    // For the modification date of a file whose date the file system does not give, and
    // the names of aside copies.
    std::shared_ptr<const Clock> clock = SystemClock::shared();

    // `base`/Orbly/Call Notes. The app passes the folder that holds its data folder
    // (the parent of appFolder()), so the notes sit in $XDG_DATA_HOME/Orbly/Call Notes.
    static CallNoteStore standard(const std::filesystem::path& base);

    // A slug of the key's safe ASCII characters (at most 60), "-", the key's 64-bit
    // FNV-1a hash in 16 hex digits, ".md": "abc" → "abc-e71fa2190541574b.md".
    static QString fileName(const QString& key);
    std::filesystem::path fileURL(const QString& key) const;

    // Creates the folder 0700; then tightens it to 0700 and marks it excluded from
    // backups, ignoring failures of those two steps.
    std::expected<void, FileError> ensureDirectory() const;

    // None when the key's file is missing, unreadable or not UTF-8.
    std::optional<CallNote> load(const QString& key) const;
    // Writes the note under its own key (atomically, 0600).
    std::expected<void, FileError> save(const CallNote& note) const;
    // The stored note, or a new one with both dates `now`, written before it is returned.
    std::expected<CallNote, FileError> loadOrCreate(const QString& key, const QString& title, const QString& body,
                                                    const QDateTime& now) const;
    // Every readable note, latest update first, equal updates by key (code points of the
    // NFC text). A file without front matter is listed under its file name's stem.
    QList<CallNote> all() const;
    void remove(const QString& key) const;
    // Removes every ".md" file with the copies kept aside of them; "prompter.txt" and
    // "Transcripts" stay.
    void deleteAll() const;
    // Removes the notes last updated before now minus the retention, except protected
    // keys, and returns their keys in the order of `all`. The file removed is the one the
    // note was read from.
    QList<QString> prune(CallNoteRetention retention, const QDateTime& now, const QSet<QString>& protectedKeys) const;
    // Files the old key's note under the new key: moved when the new key is free, else
    // appended to the note there after a "---" rule, or just dropped when it holds only
    // `untouchedBody`. The note now under the new key, or none when the old key had none.
    std::expected<std::optional<CallNote>, FileError> rekey(const QString& oldKey, const QString& newKey,
                                                            const QString& untouchedBody, const QDateTime& now) const;

    // "prompter.txt" as UTF-8; none when it cannot be read.
    std::optional<QString> loadPrompterScript() const;
    std::expected<void, FileError> savePrompterScript(const QString& text) const;

private:
    struct Entry {
        CallNote note;
        std::filesystem::path file;
    };
    QList<Entry> entries() const;
    std::optional<CallNote> read(const std::filesystem::path& file, const QString& fallbackKey) const;
    // Makes way for a write to `file`: nothing when it is missing or readable.
    std::expected<void, FileError> setAsideUnreadable(const std::filesystem::path& file) const;
    std::expected<void, FileError> write(const std::filesystem::path& file, const QString& text) const;
};

}  // namespace orbly
