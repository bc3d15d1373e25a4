/*
 * Checks moving and copying files into folders, undoing that, and the convert menu and folder
 * chooser that a drop can open. Most tests set up a fixture, hand URLs to its runner, let the work
 * settle, and then compare the files on disk with the store's paths, the toast, the beeps and the
 * pins. A closed gate holds conversions inside their workers so that jobs can be looked at while
 * they run. Hooks such as beforePlacing, realMenus and realChooser are set first and followed by
 * rebuild(), so that the runner under test has them.
 */
#include "app/shelf/shelf_file_moves.h"
#include "app/shelf/thumbnailer.h"
#include "tests/app/shelf/shelf_runner_fixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sstream>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string, so
// comparing with a non-empty text also proves that the file is there.
std::string read(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TransferFixture : RunnerFixture {
    // The base fixture is complete before this initializer runs, so folder() can already be called
    // here.
    QString dest = folder("dest");

    // Puts the files on the shelf. A transfer does not need this; tests park first when they check
    // that the store's paths follow the files or stay as they were.
    void park(const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls.append(url(path));
        }
        store->add(urls, std::nullopt);
    }
    // Goes through performDrop, as a drop on a folder well does, and settles before returning, so
    // callers can check the outcome at once. An empty into means dest.
    void transfer(const QStringList& paths, bool copy, const QString& into = {}) {
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls.append(url(path));
        }
        const QString target = into.isEmpty() ? dest : into;
        runner->performDrop(urls, DropTargetKind::folder(target, copy));
        settle();
    }
    // Without a toast this is an empty string, so a test that expects a message fails on the
    // comparison instead of reading an empty optional.
    QString toast() const { return runner->toast() ? runner->toast()->message : QString(); }
};

// Waits for the app's own work, handling events meanwhile; the bound only ends a run that
// would otherwise hang.
bool eventually(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(120000);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Sleeping here would hold up anything that finishes through this thread's event loop. The
        // 20 ms bound one pass while events keep coming, after which the condition and the
        // deadline are looked at again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// With as many long conversions as the computer has cores and more waiting, a move, its
// undo and a new pebble's thumbnail still happen: conversions have a pool of their own.
TEST(ShelfTransfer, MovesUndoAndThumbnailsDoNotQueueBehindConversions) {
    TransferFixture f;
    f.gate.close();
    // Atomic because the conversions raise it on their worker threads while the test reads it
    // here.
    std::atomic<int> converting{0};
    ShelfActionRunner::Environment environment;
    environment.store = f.store.get();
    environment.outputFolder = f.shelf.outputFolder();
    environment.clock = f.shelf.clock;
    environment.schedule = f.shelf.timeline.scheduler();
    // Counts itself before waiting at the gate, so the counter shows how many conversions have
    // started. It does not fall when one ends, and the two left waiting would raise it as soon as
    // they got a thread.
    environment.convert = [&](ShelfAction, const QStringList&, const fs::path&, ShelfCancelToken&,
                              const ShelfConversionProgress&) -> RunnerFixture::Outcome {
        ++converting;
        f.gate.wait();
        return ShelfConversionResult{{}, QStringLiteral("Done"), {}};
    };
    // The pools are the app's own.
    ShelfActionRunner runner(std::move(environment));
    // idealThreadCount can report less than one, hence the max. With 8 cores, 10 conversions are
    // started: 8 hold at the gate and 2 wait for a thread.
    const int cores = std::max(1, QThread::idealThreadCount());
    for (int i = 0; i < cores + 2; ++i) {
        runner.run(ShelfAction::videoToMP4, {QUrl::fromLocalFile(f.file("clip " + std::to_string(i) + ".mov"))});
    }
    ASSERT_TRUE(eventually([&] { return converting == cores; }));

    const QString note = f.file("note.txt", "mine");
    // Every conversion thread is now blocked, so this move could not finish if it shared their
    // pool. The undo and the thumbnail below are tried under the same load.
    runner.transfer({QUrl::fromLocalFile(note)}, f.dest, false, QStringLiteral("dest"));
    EXPECT_TRUE(eventually([&] { return runner.toastMessage() == QStringLiteral("Moved 1 item to dest"); }))
        << runner.toastMessage().toStdString();
    runner.undoLastTransfer();
    EXPECT_TRUE(eventually([&] { return runner.toastMessage() == QStringLiteral("Moved back"); }))
        << runner.toastMessage().toStdString();
    EXPECT_EQ(read(note), "mine");

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString parked = QString::fromStdString((f.shelf.dir / "new.png").string());
    ASSERT_TRUE(picture.save(parked));
    // The cache lies in the fixture's own folder, so a thumbnail left by other runs cannot answer
    // in place of fresh work.
    Thumbnailer thumbnails(Thumbnailer::Options{QString::fromStdString((f.shelf.dir / "cache").string())});
    bool shown = false;
    thumbnails.thumbnail(parked, {52, 52}, 1, [&](const QImage& image) { shown = !image.isNull(); });
    EXPECT_TRUE(eventually([&] { return shown; }));

    // No more than one conversion per core ran at once.
    EXPECT_EQ(converting, cores);
    // Jobs still waiting for a thread are listed too, so the count is two above the number
    // running.
    EXPECT_EQ(runner.jobs().size(), cores + 2);
    // Frees the blocked workers, which lets the two waiting jobs start. Waiting for an empty list
    // afterwards proves that these ran as well.
    f.gate.release();
    EXPECT_TRUE(eventually([&] { return runner.jobs().isEmpty(); }));
}

// Uses lstat, so a symbolic link reports its own date and not that of the file it points to. If
// the call fails the check is recorded and the zeroed time is returned.
struct timespec modified(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mtim;
}

// Sets the access and the modification time, for a link on the link itself. The odd nanoseconds
// are there so that a copy which keeps whole seconds and drops the rest is noticed.
void setModified(const fs::path& path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 123456789}, {seconds, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A folder of files with dates of their own, its own date set last.
void makeAlbum(const fs::path& album) {
    // Adding an entry changes the date of the folder it goes into, so everything is created before
    // the first date is set. All five dates differ, so one put on the wrong entry would show.
    fs::create_directories(album / "raw");
    std::ofstream(album / "a.jpg") << "a";
    std::ofstream(album / "raw" / "b.cr2") << "b";
    // The target is relative, so the link in a copied album points to the a.jpg beside it there.
    fs::create_symlink("a.jpg", album / "link");
    setModified(album / "a.jpg", 1'000'000'000);
    setModified(album / "raw" / "b.cr2", 1'100'000'000);
    setModified(album / "link", 1'150'000'000);
    setModified(album / "raw", 1'200'000'000);
    setModified(album, 1'300'000'000);
}

void expectSameDates(const fs::path& original, const fs::path& copy) {
    // The empty part stands for the album folder itself, and the link is compared as a link
    // because modified() does not follow it.
    for (const char* part : {"", "a.jpg", "raw", "raw/b.cr2", "link"}) {
        const struct timespec was = modified(original / part);
        const struct timespec is = modified(copy / part);
        EXPECT_EQ(is.tv_sec, was.tv_sec) << part;
        EXPECT_EQ(is.tv_nsec, was.tv_nsec) << part;
    }
}

// A move to another file system is a copy and a removal; like a rename it keeps the dates
// the file manager shows, of the folder and of everything in it, and so does a copy.
TEST(ShelfTransfer, CopiesAndMovesAcrossFileSystemsKeepModificationDates) {
    testing::TempDir dir;
    const fs::path album = dir / "Album";
    makeAlbum(album);
    ASSERT_TRUE(ShelfFileMoves::copyExclusively(album, dir / "Album copy"));
    expectSameDates(album, dir / "Album copy");

    // /dev/shm is a file system of its own on most machines.
    const fs::path elsewhere = fs::path("/dev/shm") / ("orbly-shelf-" + Uuid::random().toString());
    struct stat here {}, there {};
    // Equal st_dev values mean both folders are on one file system, where a move needs no copying
    // and the test would prove nothing. The conditions run left to right, so the devices are
    // compared after both stat calls have filled their structs.
    if (::stat(dir.path().c_str(), &here) != 0 || !fs::create_directory(elsewhere) ||
        ::stat(elsewhere.c_str(), &there) != 0 || here.st_dev == there.st_dev) {
        fs::remove_all(elsewhere);
        GTEST_SKIP() << "no second file system to move across";
    }
    // A second album with the same fixed dates. The moved one is gone from its old place
    // afterwards, so the untouched Album serves as the reference for the dates.
    makeAlbum(dir / "Moved");
    const auto moved = ShelfFileMoves::moveExclusively(dir / "Moved", elsewhere / "Moved");
    EXPECT_TRUE(moved.has_value());
    EXPECT_FALSE(fs::exists(dir / "Moved"));
    expectSameDates(album, elsewhere / "Moved");
    fs::remove_all(elsewhere);
}

TEST(ShelfTransfer, AMoveTakesAFreeNameAndThePebbleFollows) {
    TransferFixture f;
    const QString a = f.file("a.txt", "mine");
    f.file("dest/a.txt", "theirs");
    f.park({a});
    f.transfer({a}, false);
    // The number goes before the extension: a.txt is taken in dest, so the newcomer becomes "a
    // 2.txt".
    const QString moved = f.dest + QStringLiteral("/a 2.txt");
    EXPECT_EQ(read(moved), "mine");
    EXPECT_EQ(read(f.dest + QStringLiteral("/a.txt")), "theirs");
    EXPECT_EQ(ShelfFixture::paths(*f.store), QStringList{moved});
    EXPECT_EQ(f.toast(), QStringLiteral("Moved 1 item to dest"));
    EXPECT_TRUE(f.runner->toast()->undoable);
    ASSERT_TRUE(f.runner->lastTransfer().has_value());
    EXPECT_EQ(f.runner->lastTransfer()->second, QStringLiteral("dest"));
    // Saved: a new store over the same shelf file sees the new path.
    EXPECT_EQ(ShelfFixture::paths(*f.shelf.make()), QStringList{moved});
}

TEST(ShelfTransfer, FilesAlreadyThereAreNoBatch) {
    TransferFixture f;
    const QString a = f.file("dest/a.txt");
    f.transfer({a}, false);
    EXPECT_EQ(f.toast(), QStringLiteral("Already in dest"));
    // No file changed place, so there is nothing to undo; and since this is not a failure either,
    // there is no beep.
    EXPECT_FALSE(f.runner->toast()->undoable);
    EXPECT_FALSE(f.runner->lastTransfer().has_value());
    EXPECT_EQ(f.beeps, 0);
}

TEST(ShelfTransfer, AFailureStopsTheBatchAndKeepsWhatMovedUndoable) {
    TransferFixture f;
    const QString a = f.file("a.txt"), c = f.file("c.txt");
    const QString gone = QString::fromStdString((f.shelf.dir / "gone.txt").string());
    // The order matters: a.txt moves, gone.txt was never created and fails, and c.txt behind it is
    // not tried. The toast therefore counts one file, and undo is still offered for it.
    f.transfer({a, gone, c}, false);
    EXPECT_TRUE(QFileInfo::exists(f.dest + QStringLiteral("/a.txt")));
    EXPECT_TRUE(QFileInfo::exists(c));
    EXPECT_FALSE(QFileInfo::exists(f.dest + QStringLiteral("/c.txt")));
    EXPECT_EQ(f.toast(), QStringLiteral("Moved 1 item to dest (some failed)"));
    EXPECT_TRUE(f.runner->toast()->undoable);
    EXPECT_EQ(f.beeps, 1);
}

TEST(ShelfTransfer, AMissingFolderTouchesNothing) {
    for (const bool copy : {true, false}) {
        TransferFixture f;
        const QString a = f.file("a.txt");
        // The folder is not created for the transfer: the whole batch fails with one beep, the
        // toast names the last part of the path, and no transfer is recorded.
        f.transfer({a}, copy, f.dest + QStringLiteral("/nowhere"));
        EXPECT_EQ(f.toast(), copy ? QStringLiteral("Couldn't copy to nowhere") : QStringLiteral("Couldn't move to nowhere"));
        EXPECT_TRUE(QFileInfo::exists(a));
        EXPECT_EQ(f.beeps, 1);
        EXPECT_FALSE(f.runner->lastTransfer().has_value());
    }
}

TEST(ShelfTransfer, UndoWithinHalfAMinuteMovesBackAndLaterDoesNothing) {
    TransferFixture f;
    const QString a = f.file("a.txt", "mine");
    f.park({a});
    f.transfer({a}, false);
    // The fixture's clock is moved by hand, so the half minute takes no real time. 29 seconds lie
    // inside the limit and the 31 further down lie outside it.
    f.advance(29);
    f.runner->undoLastTransfer();
    f.settle();
    EXPECT_EQ(read(a), "mine");
    EXPECT_EQ(ShelfFixture::paths(*f.store), QStringList{a});
    EXPECT_EQ(f.toast(), QStringLiteral("Moved back"));
    EXPECT_FALSE(f.runner->lastTransfer().has_value());

    // The first undo cleared the record, so this second move starts a half minute of its own.
    f.transfer({a}, false);
    f.advance(31);
    f.runner->undoLastTransfer();
    f.settle();
    EXPECT_TRUE(QFileInfo::exists(f.dest + QStringLiteral("/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(a));
    // The record outlasts the time limit, so a value in lastTransfer does not mean that an undo
    // would still act.
    EXPECT_TRUE(f.runner->lastTransfer().has_value());
}

TEST(ShelfTransfer, UndoOfACopyTrashesTheCopiesAndLeavesThePebbles) {
    TransferFixture f;
    const QString a = f.file("a.txt"), b = f.file("b.txt");
    f.park({a, b});
    f.transfer({a, b}, true);
    EXPECT_EQ(f.toast(), QStringLiteral("Copied 2 items to dest"));
    EXPECT_TRUE(QFileInfo::exists(a));
    f.runner->undoLastTransfer();
    f.settle();
    // Undoing a copy trashes what was placed in dest, in the order it was copied. The originals
    // were not touched, so the pebbles keep their paths.
    EXPECT_EQ(f.trashed, (QStringList{f.dest + QStringLiteral("/a.txt"), f.dest + QStringLiteral("/b.txt")}));
    EXPECT_EQ(f.toast(), QStringLiteral("Copies moved to Trash"));
    EXPECT_EQ(ShelfFixture::paths(*f.store), (QStringList{a, b}));
    EXPECT_EQ(f.beeps, 0);
}

TEST(ShelfTransfer, AnUndoTheTrashRefusesStillTriesEveryCopy) {
    TransferFixture f;
    const QString a = f.file("a.txt"), b = f.file("b.txt");
    f.transfer({a, b}, true);
    // Refuses from here on, after the copies were made, so just the undo is affected.
    f.trashWorks = false;
    f.runner->undoLastTransfer();
    f.settle();
    // The list holds attempts, including refused ones: two entries show that the first refusal did
    // not end the undo.
    EXPECT_EQ(f.trashed.size(), 2);
    EXPECT_EQ(f.toast(), QStringLiteral("Couldn't undo everything"));
    EXPECT_EQ(f.beeps, 1);
}

TEST(ShelfTransfer, AnUndoThatFindsTheOldPlaceTakenLeavesThatFile) {
    TransferFixture f;
    const QString a = f.file("a.txt", "moved"), b = f.file("b.txt", "moved too");
    f.park({a, b});
    f.transfer({a, b}, false);
    // A new file now occupies the place a.txt came from. The undo of a.txt must fail on it, while
    // b.txt, whose old place is free, still goes back.
    f.file("a.txt", "new at the old place");
    f.runner->undoLastTransfer();
    f.settle();
    EXPECT_EQ(read(a), "new at the old place");
    EXPECT_EQ(read(f.dest + QStringLiteral("/a.txt")), "moved");
    EXPECT_EQ(read(b), "moved too");
    EXPECT_EQ(f.toast(), QStringLiteral("Couldn't undo everything"));
    EXPECT_EQ(f.beeps, 1);
    // The store follows each file separately: a.txt stays listed in dest and b.txt is listed at
    // its old path again.
    EXPECT_EQ(ShelfFixture::paths(*f.store), (QStringList{f.dest + QStringLiteral("/a.txt"), b}));
}

// A name chosen free and taken before the file gets there: the newcomer fails, the file
// that took the name is not replaced.
TEST(ShelfTransfer, ANameTakenAfterItWasChosenIsNeverReplaced) {
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        TransferFixture f;
        // Called with the destination once the name is chosen and before the file is placed there.
        // Writing a file at that moment plays the part of another program that takes the name
        // first.
        f.beforePlacing = [](const QString& destination) { std::ofstream(destination.toStdString()) << "first"; };
        f.rebuild();
        const QString a = f.file("a.txt", "second");
        f.transfer({a}, copy);
        EXPECT_EQ(read(f.dest + QStringLiteral("/a.txt")), "first");
        // The source must survive for a move as well: it may not be removed when its placing
        // failed.
        EXPECT_EQ(read(a), "second");
        EXPECT_EQ(f.toast(), copy ? QStringLiteral("Couldn't copy to dest") : QStringLiteral("Couldn't move to dest"));
    }
}

TEST(ShelfTransfer, TwoTransfersOfOneNameAtOnceKeepBothFiles) {
    TransferFixture f;
    const QString x = f.file("x/a.txt", "from x"), y = f.file("y/a.txt", "from y");
    // Calls performDrop directly, since transfer() would settle after each drop and the first copy
    // would be finished before the second began.
    f.runner->performDrop({RunnerFixture::url(x)}, DropTargetKind::folder(f.dest, true));
    f.runner->performDrop({RunnerFixture::url(y)}, DropTargetKind::folder(f.dest, true));
    f.settle();
    // Gathers what the files in dest hold, whatever their names are, because the name each copy
    // gets depends on which one comes first.
    std::set<std::string> contents;
    for (const auto& entry : fs::directory_iterator(f.dest.toStdString())) {
        contents.insert(read(QString::fromStdString(entry.path().string())));
    }
    // Either both copies landed under two names, or the later one failed: never one
    // replacing the other.
    EXPECT_TRUE(contents == (std::set<std::string>{"from x", "from y"}) || contents.size() == 1);
    EXPECT_EQ(read(x), "from x");
    EXPECT_EQ(read(y), "from y");
}

// MARK: the Convert menu and the folder chooser

struct MenuFixture : TransferFixture {
    // Its content item is the view the menus are anchored to. A test that shows a real popup has
    // to show the window as well.
    QQuickWindow window;
    // Lists every action in menu order, so the header comes first although it cannot be chosen.
    QStringList titles(QMenu* menu) const {
        QStringList result;
        for (QAction* action : menu->actions()) {
            result.append(action->text());
        }
        return result;
    }
};

TEST(ShelfMenus, OnePictureGetsItsConversionsUnderAHeaderAndNoZip) {
    MenuFixture f;
    const QString png = f.file("photo.png");
    f.runner->performDrop({RunnerFixture::url(png)}, DropTargetKind::convert(), f.window.contentItem());
    EXPECT_TRUE(f.menus.isEmpty());  // popped up one turn later
    QCoreApplication::processEvents();
    ASSERT_EQ(f.menus.size(), 1);
    QMenu* menu = f.menus.front();
    const QStringList titles = f.titles(menu);
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles.front(), QStringLiteral("Convert photo.png"));
    EXPECT_FALSE(menu->actions().front()->isEnabled());
    EXPECT_TRUE(titles.contains(QStringLiteral("Convert to JPEG")));
    EXPECT_FALSE(titles.contains(QStringLiteral("Zip")));

    // The menu is not on the screen here, so the test sends the signals a popup would send when it
    // opens and closes.
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(f.runner->pins(), QSet<QString>{QStringLiteral("menu")});
    Q_EMIT menu->aboutToHide();
    // Hiding the menu has not ended the pin yet; the false is reported after the event loop has
    // run once more.
    EXPECT_EQ(f.pinReports, std::vector<bool>{true});
    QCoreApplication::processEvents();
    EXPECT_EQ(f.pinReports, (std::vector<bool>{true, false}));
}

TEST(ShelfMenus, AChosenItemRunsOncePerPictureOrOnceForAPDF) {
    struct Case {
        QString title;
        QStringList jobs;
    };
    // Converting to PNG gives each picture a job of its own, titled with the file name. Make PDF
    // gathers all three into one job, titled "3 items".
    for (const Case& c : {Case{QStringLiteral("Convert to PNG"), {"a.jpg", "b.jpg", "c.jpg"}},
                          Case{QStringLiteral("Make PDF"), {"3 items"}}}) {
        MenuFixture f;
        // Keeps the chosen jobs from finishing, so their titles can still be read at the end.
        f.gate.close();
        QList<QUrl> urls;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            urls.append(RunnerFixture::url(f.file(name)));
        }
        // No anchor is passed below, so the menu falls back on the panel's view. Without this line
        // there would be no menu, as the next test shows.
        f.panelView = f.window.contentItem();
        f.runner->showConvertMenu(urls);
        QCoreApplication::processEvents();
        ASSERT_EQ(f.menus.size(), 1);
        EXPECT_EQ(f.titles(f.menus.front()).front(), QStringLiteral("Convert 3 Files"));
        for (QAction* action : f.menus.front()->actions()) {
            if (action->text() == c.title) {
                action->trigger();
            }
        }
        EXPECT_EQ(f.jobTitles(), c.jobs);
    }
}

TEST(ShelfMenus, NoMenuWithoutConversionsOrAViewToShowItIn) {
    struct Case {
        const char* label;
        QStringList names;
        bool anchored;
    };
    // The first pair has nothing but zip in common, which this menu does not offer. In the second
    // case the picture could be converted, but there is no view to show a menu in. Both end with
    // the same beep and toast.
    for (const Case& c : {Case{"only zip in common", {"a.txt", "b.png"}, true},
                          Case{"no anchor and no panel", {"a.png"}, false}}) {
        SCOPED_TRACE(c.label);
        MenuFixture f;
        QList<QUrl> urls;
        for (const QString& name : c.names) {
            urls.append(RunnerFixture::url(f.file(name.toStdString())));
        }
        f.runner->showConvertMenu(urls, c.anchored ? f.window.contentItem() : nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.menus.isEmpty());
        EXPECT_EQ(f.beeps, 1);
        EXPECT_EQ(f.toast(), QStringLiteral("No conversions for these files"));
    }
}

TEST(ShelfMenus, TheMovePanelPinsWhileOpenAndMovesOnlyWhenAFolderIsChosen) {
    MenuFixture f;
    const QString a = f.file("a.txt");
    f.runner->performDrop({RunnerFixture::url(a)}, DropTargetKind::moveTo());
    // The pin is set during the drop itself, before the chooser opens a turn later, so there is no
    // gap in which the panel is unpinned.
    EXPECT_EQ(f.runner->pins(), QSet<QString>{QStringLiteral("openPanel")});
    QCoreApplication::processEvents();
    EXPECT_EQ(f.chooserMessages, QStringList{QStringLiteral("Move a.txt to:")});
    EXPECT_EQ(f.pinsWhileChoosing, QSet<QString>{QStringLiteral("openPanel")});
    EXPECT_EQ(f.pinReports, (std::vector<bool>{true, false}));
    f.settle();
    // No folder was chosen in this round, so the chooser counts as cancelled: the file stays and
    // no toast appears.
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_FALSE(f.runner->toast().has_value());

    f.chosenFolder = f.dest;
    const QString b = f.file("b.txt");
    // a.txt is still in its old place, so it can be dropped again, this time with a second file
    // and a folder to choose.
    f.runner->performDrop({RunnerFixture::url(a), RunnerFixture::url(b)}, DropTargetKind::moveTo());
    QCoreApplication::processEvents();
    f.settle();
    EXPECT_EQ(f.chooserMessages.back(), QStringLiteral("Move 2 items to:"));
    EXPECT_TRUE(QFileInfo::exists(f.dest + QStringLiteral("/a.txt")));
    EXPECT_TRUE(QFileInfo::exists(f.dest + QStringLiteral("/b.txt")));
    EXPECT_EQ(f.toast(), QStringLiteral("Moved 2 items to dest"));
}

// A real popup: open, it pins; an item chosen closes it, starts the job, and the pin ends a
// turn later.
TEST(ShelfMenus, ARealMenuPinsWhileOpenAndRunsTheChosenItem) {
    MenuFixture f;
    f.realMenus = true;
    f.rebuild();
    f.gate.close();
    f.window.show();
    f.runner->showConvertMenu({RunnerFixture::url(f.file("photo.png"))}, f.window.contentItem());
    QMenu* menu = nullptr;
    // Assigns and tests in one step: the wait ends once the active popup is a QMenu, which is then
    // kept in menu.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 30000));
    EXPECT_EQ(f.runner->pins(), QSet<QString>{QStringLiteral("menu")});
    // Turns null when the menu is deleted, so the wait at the end also proves that a closed menu
    // is not left behind.
    QPointer<QMenu> weak(menu);
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Convert to JPEG")) {
            action->trigger();
        }
    }
    // Triggering an action from code does not close the popup as a click would, so it is hidden by
    // hand.
    menu->hide();
    EXPECT_EQ(f.jobTitles(), QStringList{QStringLiteral("photo.png")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.runner->pins().isEmpty() && weak.isNull(); }, 30000));
    EXPECT_EQ(f.pinReports, (std::vector<bool>{true, false}));
}

// The app's own chooser: a modal dialog for one folder with the "Move" button and the
// message; accepting it moves the file there.
TEST(ShelfMenus, TheFolderDialogAsksForOneFolderToMoveInto) {
    MenuFixture f;
    f.realChooser = true;
    f.rebuild();
    const QString a = f.file("a.txt");
    QString accept, lookIn;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool modal = false;
    QSet<QString> pins;
    // The dialog comes up while events are being handled, so a timer started before the drop looks
    // for it every 10 ms and answers it from within the event loop.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        // Stopped before the dialog is touched, so a later tick cannot answer it a second time.
        // Its labels and state are copied out because the checks run after it has closed.
        poll.stop();
        accept = dialog->labelText(QFileDialog::Accept);
        lookIn = dialog->labelText(QFileDialog::LookIn);
        mode = dialog->fileMode();
        modal = dialog->isModal();
        pins = f.runner->pins();
        // The folder opened and accepted with nothing typed, as a user who went into it
        // does: a name selected in its parent is found only once the dialog's listing,
        // read on a thread of its own, has come, which a busy machine delays.
        dialog->setDirectory(f.dest);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. It is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    poll.start();
    f.runner->performDrop({RunnerFixture::url(a)}, DropTargetKind::moveTo());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(f.dest + QStringLiteral("/a.txt")); }, 30000));
    EXPECT_EQ(accept, QStringLiteral("Move"));
    EXPECT_EQ(lookIn, QStringLiteral("Move a.txt to:"));
    EXPECT_EQ(mode, QFileDialog::Directory);
    EXPECT_TRUE(modal);
    EXPECT_EQ(pins, QSet<QString>{QStringLiteral("openPanel")});
    // The file may reach dest before the runner has reported the end of the move, so the toast is
    // checked after settling.
    f.settle();
    EXPECT_TRUE(f.runner->pins().isEmpty());
    EXPECT_EQ(f.toast(), QStringLiteral("Moved 1 item to dest"));
}

}  // namespace
}  // namespace orbly::test
