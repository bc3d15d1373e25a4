#include "app/productivity/scratchpad_store.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"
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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orbly {

namespace fs = std::filesystem;

namespace {

// Export names tried before giving up ("Title 9999.md" at most).
constexpr int kMaxExportNumber = 9999;

FileError fileError(const char* call, const fs::path& path, int errnum = errno) {
    return FileError{call, errnum, path.string()};
}

void logExportFailure(const FileError& error) {
    logFailure(lcNotes(), QStringLiteral("failed to export note"), QString::fromStdString(error.description()));
}

// The text in a new file of its own in the folder, synced; removed again on failure.
std::expected<fs::path, FileError> writeTemporary(const fs::path& folder, const QByteArray& bytes) {
    const fs::path path = folder / (".export." + Uuid::random().toString() + ".tmp");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected(fileError("open", path));
    }
    const auto fail = [&](const char* call) {
        const FileError error = fileError(call, path);
        ::close(fd);
        ::unlink(path.c_str());
        return std::unexpected(error);
    };
    const char* data = bytes.constData();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail("write");
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fchmod(fd, 0600) != 0) {
        return fail("fchmod");
    }
    if (::fsync(fd) != 0) {
        return fail("fsync");
    }
    if (::close(fd) != 0) {
        const FileError error = fileError("close", path);
        ::unlink(path.c_str());
        return std::unexpected(error);
    }
    return path;
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

AppScratchpadStore::AppScratchpadStore(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)),
      persistence_(env_.dataFolder / "Orbly" / "Notes", ScratchpadPersistence::defaultFileURL(env_.dataFolder)) {
    if (!env_.clock) {
        env_.clock = SystemClock::shared();
    }
    if (!env_.schedule) {
        env_.schedule = mainThreadTimerScheduler();
    }
    persistence_.fileOps = env_.fileOps;
    const NoteBook loaded = persistence_.load();
    // Taken here, on the main thread, so the writer's queue never reads the store.
    const QPointer<QObject> self(this);
    auto onEvent = [self](const NotesPersistence::Writer::Event& event) {
        if (!event.isFailing()) {
            return;
        }
        postToMainThread(self, [self] {
            if (auto* store = qobject_cast<AppScratchpadStore*>(self.data())) {
                store->showSaveFailure();
            }
        });
    };
    writer_ = NotesPersistence::makeWriter(persistence_, loaded, writeDelay, WriteRetryPolicy::standard(),
                                           std::move(onEvent), env_.clock);
    // Starting the app writes nothing.
    writer_->markWritten(loaded);
    book_ = loaded;
}

AppScratchpadStore::~AppScratchpadStore() {
    flush();
}

void AppScratchpadStore::flush() {
    if (writer_) {
        writer_->flush();
    }
}

std::optional<QString> AppScratchpadStore::text(const Uuid& id) const {
    if (const auto note = book_.note(id)) {
        return note->text;
    }
    return std::nullopt;
}

void AppScratchpadStore::setBook(NoteBook book) {
    const bool changed = !(book == book_);
    book_ = std::move(book);
    emit bookChanged();
    if (changed) {
        writer_->schedule(book_);
    }
}

bool AppScratchpadStore::addNote(const std::optional<QString>& text) {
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
    const std::string base = name.substr(0, name.size() - 3);  // without ".md"

    if (auto made = ensureDirectory(folder); !made) {
        logExportFailure(made.error());
        return std::nullopt;
    }
    auto temporary = writeTemporary(folder, note->text.toUtf8());
    if (!temporary) {
        logExportFailure(temporary.error());
        return std::nullopt;
    }
    if (env_.beforePlacing) {
        env_.beforePlacing(folder);
    }
    // Each name is taken only while nothing has it, in one step, so a file that turns up
    // under a name meanwhile is never replaced.
    for (int number = 1; number <= kMaxExportNumber; ++number) {
        const fs::path target =
            folder / (number == 1 ? name : base + " " + std::to_string(number) + ".md");
        if (renameExclusively(*temporary, target) == 0) {
            syncFolder(folder);
            return target;
        }
        if (errno != EEXIST) {
            const FileError error = fileError("rename", target);
            ::unlink(temporary->c_str());
            logExportFailure(error);
            return std::nullopt;
        }
    }
    ::unlink(temporary->c_str());
    logExportFailure(fileError("rename", folder / name, EEXIST));
    return std::nullopt;
}

QString AppScratchpadStore::statusText(const Uuid& id) const {
    if (justCopied_ == id) {
        return L10n::string(QStringLiteral("Copied"));
    }
    const QString value = text(id).value_or(QString());
    if (const auto progress = Checklist::progress(value)) {
        return L10n::format(QStringLiteral("%lld of %lld done"),
                            {static_cast<long long>(progress->done), static_cast<long long>(progress->total)});
    }
    return Scratchpad::characterCountText(value, QLocale());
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
