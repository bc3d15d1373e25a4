/*
 * Lets a test drive a real ShelfActionRunner while its clipboard, folder chooser, trash and
 * conversions are replaced by fakes that record what they were asked. rebuild() copies the
 * fixture's switches and fakes into the runner's environment. A scripted conversion then logs
 * itself, reports some progress and waits at the gate until the test lets it go. settle() waits
 * for that work and delivers its results on the test's thread. The runner reads scripted,
 * realMenus and realChooser through rebuild() alone, so a test that changes one has to call it
 * again.
 */
#pragma once

#include "app/shelf/shelf_action_runner.h"
#include "platform/clipboard/system_clipboard.h"
#include "tests/app/shelf/shelf_fixture.h"

#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <QQuickItem>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

namespace orbly::test {

// Holds conversions until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    // Starts open, so a test that never touches the gate sees its conversions run straight
    // through. To hold a job, call close() before starting it.
    bool open = true;

    void close() {
        std::lock_guard lock(mutex);
        open = false;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        // Wakes all waiters, since several conversions may be held at once. The lock is already
        // given up, so they can take it without a further wait.
        changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        // The predicate ignores spurious wakeups and also covers a release() that came before this
        // call, when no notification is left to wait for.
        changed.wait(lock, [this] { return open; });
    }
};

// A runner over a fixture's store, a pool of its own, a fake clipboard and a conversion
// the test scripts.
struct RunnerFixture {
    using Outcome = ShelfConversionExpected<ShelfConversionResult>;

    RunnerFixture() { rebuild(); }
    ~RunnerFixture() {
        // The gate has to open before the wait, or a held conversion would keep waitForDone()
        // blocked forever. The wait in turn keeps pool threads from using members that are being
        // destroyed.
        gate.release();
        pool.waitForDone();
    }

    // Replaces the runner. The converters and beforePlacing are copied here, so later changes need
    // another call, while conversion, chosenFolder, trashWorks and panelView are read through this
    // at the time of use.
    void rebuild() {
        ShelfActionRunner::Environment environment;
        environment.store = store.get();
        environment.outputFolder = shelf.outputFolder();
        environment.clock = shelf.clock;
        environment.schedule = shelf.timeline.scheduler();
        environment.pool = &pool;
        environment.conversionPool = &pool;
        environment.clipboard = &clipboard;
        environment.beep = [this] { ++beeps; };
        environment.converters = converters;
        environment.reveal = [this](const QStringList& paths) { revealed.append(paths); };
        if (scripted) {
            environment.convert = [this](ShelfAction action, const QStringList& items, const fs::path&,
                                         ShelfCancelToken& token, const ShelfConversionProgress& progress) -> Outcome {
                {
                    // Conversions may overlap on pool threads, so the log is locked.
                    std::lock_guard lock(callsMutex);
                    calls.emplace_back(action, items);
                }
                progress(0.25);
                gate.wait();
                // Looked at only after the gate, so a job cancelled while held ends as cancelled
                // once it is released, not as a success.
                if (token.isCancelled()) {
                    return std::unexpected(ShelfConversionError::cancelled());
                }
                return conversion ? conversion(action, items) : Outcome(ShelfConversionResult{{}, QStringLiteral("Done"), {}});
            };
        }
        environment.panelView = [this] { return panelView; };
        if (!realMenus) {
            environment.popMenu = [this](QMenu& menu, QPoint) { menus.append(&menu); };
        }
        if (!realChooser) {
            environment.chooseFolder = [this](const QString& message) {
                chooserMessages.append(message);
                // Samples the pins while the chooser is still open, which a check after it returns
                // could not see.
                pinsWhileChoosing = runner->pins();
                return chosenFolder;
            };
        }
        environment.moveToTrash = [this](const QString& path) {
            trashed.append(path);
            // With trashWorks false the file stays on disk and failure is returned, though the
            // path is already in trashed.
            return trashWorks && fs::remove(fs::path(path.toStdString()));
        };
        environment.beforeTransferPlacing = beforePlacing;
        runner = std::make_unique<ShelfActionRunner>(std::move(environment));
        runner->onPinChanged = [this](bool pinned) { pinReports.push_back(pinned); };
    }

    // Lets the pool finish and its results land.
    void settle() {
        // A landed result can start more pool work, so one pass may not be enough. Calling this
        // with a conversion held at the closed gate never returns.
        for (int round = 0; round < 3; ++round) {
            pool.waitForDone();
            QCoreApplication::processEvents();
            shelf.settle();
        }
    }
    void advance(double seconds) {
        // The clock moves before the timeline, so tasks that fall due already read the later time.
        shelf.clock->advance(seconds);
        shelf.timeline.advance(seconds);
        QCoreApplication::processEvents();
    }
    static QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }
    QString file(const std::string& name, const std::string& bytes = "x") const {
        fs::create_directories((shelf.dir / name).parent_path());
        return shelf.file(name, bytes);
    }
    QString folder(const std::string& name) const {
        fs::create_directories(shelf.dir / name);
        return QString::fromStdString((shelf.dir / name).string());
    }
    ShelfItem item(const QString& path) const {
        for (const ShelfItem& item : store->shelf().items()) {
            if (item.path == path) {
                return item;
            }
        }
        ADD_FAILURE() << "not on the shelf: " << path.toStdString();
        return {};
    }
    QStringList jobTitles() const {
        QStringList titles;
        for (const ShelfJob* job : runner->jobs()) {
            titles.append(job->title());
        }
        return titles;
    }

    ShelfFixture shelf;
    std::unique_ptr<AppShelfStore> store = shelf.make();
    QThreadPool pool;
    platform::FakeSystemClipboard clipboard;
    Gate gate;
    std::mutex callsMutex;
    std::vector<std::pair<ShelfAction, QStringList>> calls;
    std::function<Outcome(ShelfAction, const QStringList&)> conversion;
    int beeps = 0;
    QStringList revealed;
    QQuickItem* panelView = nullptr;
    QList<QPointer<QMenu>> menus;
    QStringList chooserMessages;
    QSet<QString> pinsWhileChoosing;
    std::optional<QString> chosenFolder;
    QStringList trashed;
    bool trashWorks = true;
    // True: menus pop up for real.
    bool realMenus = false;
    // True: the app's own folder dialog runs.
    bool realChooser = false;
    // False: the real dispatcher runs.
    bool scripted = true;
    // The dispatcher's converters when not scripted.
    ShelfConverters converters;
    std::function<void(const QString&)> beforePlacing;
    std::vector<bool> pinReports;
    // Declared last and so destroyed first, while the store, pool and clipboard it points at still
    // exist.
    std::unique_ptr<ShelfActionRunner> runner;
};

}  // namespace orbly::test
