// Moving and copying files into folders, and the undo of the last batch.
#include "app/shelf/shelf_action_runner.h"
#include "app/shelf/shelf_file_moves.h"
#include "app/shelf/shelf_store.h"
#include "kit/foundation/l10n.h"
#include "kit/shelf/shelf_output_naming.h"
#include "kit/shelf/shelf_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace orbly {

namespace fs = std::filesystem;

namespace {

// lstat does not follow links, so a dangling link still counts as a taken name. Any lstat error
// reads as free.
bool existsAt(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

fs::path pathOf(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

}  // namespace

// Takes the paths on the calling thread, does the file work in the background and reports on the
// main thread. The clock and the hook are captured by themselves, so the job need not read env_
// from its thread, and self is checked once back on the main thread, as the runner may be gone by
// then.
void ShelfActionRunner::transfer(const QList<QUrl>& urls, const QString& folder, bool copy, const QString& folderName) {
    QStringList paths;
    for (const QUrl& url : urls) {
        paths.append(ShelfPath::standardizedPath(url));
    }
    QPointer<ShelfActionRunner> self(this);
    const QPointer<QObject> context(this);
    runInBackground([self, context, paths, folder, copy, folderName, clock = env_.clock,
                     beforePlacing = env_.beforeTransferPlacing] {
        TransferOutcome outcome = transferFiles(paths, folder, copy, clock->now(), beforePlacing);
        postToMainThread(context, [self, outcome = std::move(outcome), folderName] {
            if (self) {
                self->reportTransfer(outcome, folderName);
            }
        });
    });
}

// Stops at the first failure and keeps what was done until then: with three files and the second
// failing, the batch holds one move, failed is true and the third is not tried.
ShelfActionRunner::TransferOutcome ShelfActionRunner::transferFiles(
    const QStringList& paths, const QString& folder, bool copy, double now,
    const std::function<void(const QString&)>& beforePlacing) {
    TransferOutcome outcome;
    outcome.batch.copied = copy;
    const QString destination = ShelfPath::standardized(folder);
    outcome.failed = !QFileInfo(destination).isDir();
    for (const QString& path : paths) {
        if (outcome.failed) {
            break;
        }
        // A file already in the folder is skipped as neither a move nor a failure; otherwise it
        // would find its own name taken there. If all are skipped, reportTransfer says so.
        if (ShelfPath::standardized(QFileInfo(path).absolutePath()) == destination) {
            continue;
        }
        // The name is picked after the earlier files are in place, so two sources with the same
        // file name do not get the same target.
        const QString target = ShelfOutputNaming::uniqueURL(QFileInfo(path).fileName(), destination, existsAt);
        if (beforePlacing) {
            beforePlacing(target);
        }
        // Neither refuses to replace what took the name meanwhile: that file's failure.
        const auto done = copy ? ShelfFileMoves::copyExclusively(pathOf(path), pathOf(target))
                               : ShelfFileMoves::moveExclusively(pathOf(path), pathOf(target));
        if (done) {
            outcome.batch.moves.append({path, target});
        } else {
            outcome.failed = true;
        }
    }
    // transfer reads the clock before the first file is placed, so the date is the start of the
    // work.
    outcome.batch.date = now;
    return outcome;
}

void ShelfActionRunner::applyMoves(const QMap<QString, QString>& moves) {
    if (moves.isEmpty() || !env_.store) {
        return;
    }
    Shelf shelf = env_.store->shelf();
    shelf.applyMoves(moves);
    env_.store->setShelf(shelf);
    env_.store->save();
}

// Only a move changes the shelf's paths, since after a copy the originals are still where they
// were.
void ShelfActionRunner::reportTransfer(const TransferOutcome& outcome, const QString& folderName) {
    const ShelfFileTransfer& batch = outcome.batch;
    if (!batch.copied) {
        QMap<QString, QString> moves;
        for (const auto& move : batch.moves) {
            // QMap::insert would replace an earlier target, so the first move from a path is the
            // one kept.
            if (!moves.contains(move.from)) {
                moves.insert(move.from, move.to);
            }
        }
        applyMoves(moves);
    }
    if (batch.moves.isEmpty()) {
        if (outcome.failed) {
            env_.beep();
            showToast(L10n::string(batch.copied ? QStringLiteral("Couldn't copy to ")
                                                : QStringLiteral("Couldn't move to ")) +
                          folderName,
                      false);
        } else {
            showToast(L10n::string(QStringLiteral("Already in ")) + folderName, false);
        }
        // lastTransfer_ is untouched here, so an earlier batch stays on offer for undo.
        return;
    }
    lastTransfer_ = std::make_pair(batch, folderName);
    Q_EMIT lastTransferChanged();
    if (outcome.failed) {
        env_.beep();
        showToast(batch.message(folderName) + L10n::string(QStringLiteral(" (some failed)")), true);
    } else {
        showToast(batch.message(folderName), true);
    }
}

void ShelfActionRunner::undoLastTransfer() {
    if (!lastTransfer_ || !lastTransfer_->first.isUndoable(env_.clock->now())) {
        return;
    }
    const ShelfFileTransfer batch = lastTransfer_->first;
    // Cleared before the work starts, so a second call returns above instead of undoing the same
    // batch twice.
    lastTransfer_.reset();
    Q_EMIT lastTransferChanged();
    auto trash = env_.moveToTrash;
    if (!trash) {
        trash = [](const QString& path) { return QFile::moveToTrash(path); };
    }
    QPointer<ShelfActionRunner> self(this);
    const QPointer<QObject> context(this);
    runInBackground([self, context, batch, trash] {
        UndoOutcome outcome = undoFiles(batch, trash);
        postToMainThread(context, [self, batch, outcome = std::move(outcome)] {
            if (self) {
                self->reportUndo(batch, outcome);
            }
        });
    });
}

// Unlike transferFiles, goes on after a failure, so one stuck file does not keep the others from
// going back. Only files really moved back enter returned.
ShelfActionRunner::UndoOutcome ShelfActionRunner::undoFiles(const ShelfFileTransfer& batch,
                                                            const std::function<bool(const QString&)>& trash) {
    UndoOutcome outcome;
    for (const auto& move : batch.moves) {
        if (batch.copied) {
            if (!trash(move.to)) {
                outcome.failed = true;
            }
            continue;
        }
        if (existsAt(move.from)) {
            outcome.failed = true;
            continue;
        }
        // The old folder may be gone by now; mkpath makes it again and also succeeds when it
        // exists.
        if (!QDir().mkpath(QFileInfo(move.from).absolutePath())) {
            outcome.failed = true;
            continue;
        }
        // Something made at the old place after the check is left alone as well.
        if (ShelfFileMoves::moveExclusively(pathOf(move.to), pathOf(move.from))) {
            // Keyed by the present place, the reverse of the transfer, as applyMoves maps old
            // paths to new ones.
            outcome.returned.insert(move.to, move.from);
        } else {
            outcome.failed = true;
        }
    }
    return outcome;
}

void ShelfActionRunner::reportUndo(const ShelfFileTransfer& batch, const UndoOutcome& outcome) {
    // For copies returned is empty and this does nothing.
    applyMoves(outcome.returned);
    QString message = L10n::string(QStringLiteral("Moved back"));
    if (batch.copied) {
        if (env_.store) {
            env_.store->schedulePrune();
        }
        message = L10n::string(QStringLiteral("Copies moved to Trash"));
    }
    if (outcome.failed) {
        env_.beep();
        message = L10n::string(QStringLiteral("Couldn't undo everything"));
    }
    showToast(message, false);
}

}  // namespace orbly
