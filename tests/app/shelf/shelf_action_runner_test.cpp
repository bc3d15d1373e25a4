/*
 * Exercises the runner that turns shelf actions into jobs, toasts, clipboard text and new shelf
 * items. Most tests use scripted conversions: a closed gate keeps jobs running while their state
 * is read, release() lets them go, and settle() waits until their outcomes have arrived. Two tests
 * switch to real converters and look at the files produced. Toast and progress times are driven by
 * a hand-moved clock, while the two cleanups of the output folder work on real files and take the
 * time to compare with as an argument.
 */
#include "app/shelf/shelf_app_converters.h"
#include "tests/app/shelf/shelf_runner_fixture.h"

#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <limits>

namespace orbly::test {
namespace {

TEST(ShelfActionRunner, CopyPathWritesOneLinePerItem) {
    struct Case {
        std::vector<std::string> names;
        QString message;
    };
    // One file gets its own wording and more than one get a count, so both forms are tried.
    for (const Case& c : {Case{{"a.txt"}, QStringLiteral("Path copied")},
                          Case{{"a.txt", "b.txt", "c.txt"}, QStringLiteral("3 paths copied")}}) {
        RunnerFixture f;
        QList<ShelfItem> items;
        QStringList paths;
        for (const std::string& name : c.names) {
            paths.append(f.file(name));
            items.append(ShelfItem(Uuid::random(), paths.back(), 1));
        }
        f.runner->perform(ShelfAction::copyPath, items);
        // Paths are joined by line breaks with none after the last, so a single path is copied
        // bare.
        EXPECT_EQ(f.clipboard.contents().string, paths.join(QLatin1Char('\n')));
        ASSERT_TRUE(f.runner->toast().has_value());
        EXPECT_EQ(f.runner->toast()->message, c.message);
        EXPECT_FALSE(f.runner->toast()->undoable);
        EXPECT_TRUE(f.runner->jobs().isEmpty());
    }
}

TEST(ShelfActionRunner, QuickActionsRunAtOnceAndMenusOfferOnlyWhatTheDesktopHas) {
    RunnerFixture f;
    const QString a = f.file("a.png");
    const QList<ShelfItem> items{ShelfItem(Uuid::random(), a, 1)};
    f.runner->perform(ShelfAction::reveal, items);
    EXPECT_EQ(f.revealed, QStringList{a});
    f.runner->perform(ShelfAction::airDrop, items);
    f.runner->perform(ShelfAction::share, items);
    // Neither action is available on this desktop, so each answers with one beep, and the menu
    // below leaves both out.
    EXPECT_EQ(f.beeps, 2);
    const QList<ShelfAction> offered = f.runner->menuActions(items);
    EXPECT_FALSE(offered.contains(ShelfAction::airDrop));
    EXPECT_FALSE(offered.contains(ShelfAction::share));
    EXPECT_TRUE(offered.contains(ShelfAction::convertToJPEG));
    // Takes the last two entries: whatever conversions the file allows, the quick actions close
    // the list in this order.
    EXPECT_EQ(offered.mid(offered.size() - 2), (QList<ShelfAction>{ShelfAction::copyPath, ShelfAction::reveal}));
    f.runner->run(ShelfAction::copyPath, {RunnerFixture::url(a)});
    // An empty list of files must start nothing, whether it comes through run() or perform().
    f.runner->run(ShelfAction::convertToPNG, {});
    f.runner->perform(ShelfAction::convertToPNG, {});
    EXPECT_TRUE(f.runner->jobs().isEmpty());
}

TEST(ShelfActionRunner, StartsOneJobForCombiningActionsAndOnePerFileOtherwise) {
    RunnerFixture f;
    // Jobs leave the list as they end, so they are held while their titles are read.
    f.gate.close();
    const QString a = f.file("a.png"), b = f.file("b.png"), c = f.file("c.png");
    f.runner->run(ShelfAction::zip, {RunnerFixture::url(a), RunnerFixture::url(b), RunnerFixture::url(c)});
    EXPECT_EQ(f.jobTitles(), QStringList{QStringLiteral("3 items")});
    // Zipping three files made one job; converting two makes two more, each titled by its own
    // file.
    f.runner->run(ShelfAction::convertToPNG, {RunnerFixture::url(a), RunnerFixture::url(b)});
    EXPECT_EQ(f.jobTitles(), (QStringList{QStringLiteral("3 items"), QStringLiteral("a.png"), QStringLiteral("b.png")}));
    f.gate.release();
    f.settle();
    EXPECT_TRUE(f.runner->jobs().isEmpty());
    ASSERT_EQ(f.calls.size(), 3u);
    // Worker threads may finish in any order, so the calls are sorted before they are compared.
    // Pairs sort by action first, which relies on convertToPNG being declared before zip in the
    // enum.
    std::sort(f.calls.begin(), f.calls.end());
    EXPECT_EQ(f.calls[0], std::make_pair(ShelfAction::convertToPNG, QStringList{a}));
    EXPECT_EQ(f.calls[1], std::make_pair(ShelfAction::convertToPNG, QStringList{b}));
    EXPECT_EQ(f.calls[2], std::make_pair(ShelfAction::zip, QStringList{a, b, c}));
}

TEST(ShelfActionRunner, ABusyPebbleTakesNoSecondJobOfTheSameAction) {
    RunnerFixture f;
    f.gate.close();
    const QString a = f.file("a.png");
    // The file must be on the shelf for its path to lead to an item ID; that ID is what marks a
    // pebble as busy.
    f.store->add(QList<QUrl>{RunnerFixture::url(a)}, std::nullopt);
    const Uuid id = f.item(a).id;

    f.runner->run(ShelfAction::convertToPNG, {RunnerFixture::url(a)});
    ASSERT_EQ(f.runner->jobs().size(), 1);
    ShelfJob* first = f.runner->jobs().front();
    EXPECT_EQ(first->itemIDs(), std::set<Uuid>{id});
    // The repeat is dropped silently: still one job, and no toast to explain it.
    f.runner->run(ShelfAction::convertToPNG, {RunnerFixture::url(a)});
    EXPECT_EQ(f.runner->jobs().size(), 1);
    EXPECT_FALSE(f.runner->toast().has_value());

    // A different action on the same file is accepted. job() then gives the newer of the two,
    // while the busy set still holds the ID once.
    f.runner->run(ShelfAction::convertToJPEG, {RunnerFixture::url(a)});
    ASSERT_EQ(f.runner->jobs().size(), 2);
    EXPECT_EQ(f.runner->job(id), f.runner->jobs().back());
    EXPECT_EQ(f.runner->busyItemIDs(), std::set<Uuid>{id});
    // Both jobs belong to an item on the shelf, so neither counts as shelf-wide.
    EXPECT_EQ(f.runner->shelfWideJob(), nullptr);
}

TEST(ShelfActionRunner, FilesOffTheShelfMakeShelfWideJobs) {
    RunnerFixture f;
    f.gate.close();
    const QString a = f.file("elsewhere.png");
    f.runner->run(ShelfAction::convertToPNG, {RunnerFixture::url(a)});
    // Without an item ID there is no pebble to be busy, so the same action on the same file is not
    // held back and makes a second job.
    f.runner->run(ShelfAction::convertToPNG, {RunnerFixture::url(a)});
    ASSERT_EQ(f.runner->jobs().size(), 2);
    EXPECT_TRUE(f.runner->jobs().front()->itemIDs().empty());
    // With several shelf-wide jobs running, the newest one is given.
    EXPECT_EQ(f.runner->shelfWideJob(), f.runner->jobs().back());
}

TEST(ShelfActionRunner, OnlyLongJobsStillRunningAfterASecondShowProgress) {
    RunnerFixture f;
    f.gate.close();
    const QString movie = f.file("movie.mov"), photo = f.file("photo.png");
    f.runner->run(ShelfAction::compressImage, {RunnerFixture::url(photo)});
    f.runner->run(ShelfAction::videoToMP4, {RunnerFixture::url(movie)});
    ShelfJob* compress = f.runner->jobs().at(0);
    ShelfJob* video = f.runner->jobs().at(1);
    // 0.9 + 0.1 brings the clock to exactly one second, the moment at which a long job starts to
    // show progress. The image job has run just as long and still shows none, because its action
    // is not a long one.
    f.advance(0.9);
    EXPECT_FALSE(video->showsProgress());
    f.advance(0.1);
    EXPECT_FALSE(compress->showsProgress());
    EXPECT_TRUE(video->showsProgress());
    // The conversion's report reaches the job on the main thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return video->progress() == 0.25; }, 30000));
    f.gate.release();
    f.settle();
}

TEST(ShelfActionRunner, AJobThatEndedBeforeTheSecondNeverShowsProgress) {
    RunnerFixture f;
    f.runner->run(ShelfAction::videoToMP4, {RunnerFixture::url(f.file("movie.mov"))});
    f.settle();
    EXPECT_TRUE(f.runner->jobs().isEmpty());
    // Passes the one-second mark after the job is gone. The delayed check must cope with a job
    // that no longer exists, and the toast must stay as it was.
    f.advance(1);
    EXPECT_EQ(f.runner->toast()->message, QStringLiteral("Done"));
}

TEST(ShelfActionRunner, OutcomesBecomeToastsBeepsClipboardTextAndPebbles) {
    RunnerFixture f;
    const QString photo = f.file("photo.png");
    const QString output = f.file("Shelf Output/photo (text).txt", "hello");

    f.gate.close();
    f.runner->run(ShelfAction::convertToPNG, {RunnerFixture::url(photo)});
    // Cancelled while the gate still holds it, so the cancel is certain to come before any result.
    // The user asked for it, so there is a toast but no beep.
    f.runner->jobs().front()->cancel();
    f.gate.release();
    f.settle();
    EXPECT_TRUE(f.runner->jobs().isEmpty());
    EXPECT_EQ(f.runner->toast()->message, QStringLiteral("Cancelled"));
    EXPECT_EQ(f.beeps, 0);

    // The script is swapped only after settle(), when no worker can still be calling the old one.
    // The same holds for the swaps below.
    f.conversion = [](ShelfAction, const QStringList&) -> RunnerFixture::Outcome {
        return std::unexpected(ShelfConversionError::failed());
    };
    f.runner->run(ShelfAction::convertToPNG, {RunnerFixture::url(photo)});
    f.settle();
    EXPECT_EQ(f.runner->toast()->message, QStringLiteral("Couldn't convert photo.png"));
    EXPECT_EQ(f.beeps, 1);

    // An unzip stopped at its limit says why.
    f.conversion = [](ShelfAction, const QStringList&) -> RunnerFixture::Outcome {
        // 1 << 30 is 1,073,741,824 bytes. The message counts in decimal units, so it reads 1.07 GB
        // and not 1 GB.
        return std::unexpected(ShelfConversionError::tooLarge(std::int64_t(1) << 30));
    };
    f.runner->run(ShelfAction::unzip, {RunnerFixture::url(f.file("bomb.zip"))});
    f.settle();
    EXPECT_EQ(f.runner->toast()->message, QStringLiteral("Stopped unzipping bomb.zip: it unpacks to more than 1.07 GB"));
    EXPECT_EQ(f.beeps, 2);

    f.conversion = [&](ShelfAction, const QStringList&) -> RunnerFixture::Outcome {
        // A result carries the output files, the toast message and an optional text. The files go
        // to the shelf and the text to the clipboard, which the checks below look at one by one.
        return ShelfConversionResult{{output}, QStringLiteral("Copied 5 characters"), QStringLiteral("hello")};
    };
    f.runner->run(ShelfAction::extractText, {RunnerFixture::url(photo)});
    f.settle();
    EXPECT_EQ(f.runner->toast()->message, QStringLiteral("Copied 5 characters"));
    EXPECT_EQ(f.clipboard.contents().string, QStringLiteral("hello"));
    EXPECT_EQ(ShelfFixture::paths(*f.store), QStringList{output});
    // Still 2, from the failure and the stopped unzip; success makes no sound.
    EXPECT_EQ(f.beeps, 2);
}

TEST(ShelfActionRunner, AZipThroughTheDispatcherLandsOnTheShelf) {
    RunnerFixture f;
    f.scripted = false;
    // The runner has to be built again to pick up the real conversion in place of the scripted
    // one.
    f.rebuild();
    const QString a = f.file("a.txt", "alpha"), b = f.file("b.txt", "beta");
    f.runner->run(ShelfAction::zip, {RunnerFixture::url(a), RunnerFixture::url(b)});
    f.settle();
    const QString archive = QString::fromStdString((f.shelf.outputFolder() / "Archive.zip").string());
    EXPECT_EQ(ShelfFixture::paths(*f.store), QStringList{archive});
    // Only the start of the message is compared, since the archive's size follows the separator
    // and is not fixed by this test.
    EXPECT_TRUE(f.runner->toast()->message.startsWith(QStringLiteral("Zipped 2 items · ")));
    EXPECT_EQ(f.shelf.outputNames(), QStringList{QStringLiteral("Archive.zip")});
}

TEST(ShelfActionRunner, TwoRealConversionsWantingOneNameBothLandOnTheShelf) {
    RunnerFixture f;
    f.scripted = false;
    f.converters = shelfAppConverters();
    // Two threads let both conversions reach for the same free name at the same time, which is the
    // clash this test is after.
    f.pool.setMaxThreadCount(2);
    f.rebuild();
    // Two pictures named alike in two folders, converted at once: "photo.jpg" and
    // "photo 2.jpg", neither replacing the other.
    QStringList sources;
    for (const char* folder : {"a", "b"}) {
        const QString path = f.file(std::string(folder) + "/photo.png");
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(path, "PNG"));
        sources.append(path);
    }
    f.runner->run(ShelfAction::convertToJPEG, {RunnerFixture::url(sources[0]), RunnerFixture::url(sources[1])});
    f.settle();
    const auto out = [&](const char* name) { return QString::fromStdString((f.shelf.outputFolder() / name).string()); };
    QStringList onShelf = ShelfFixture::paths(*f.store);
    // Either job may finish first, so the order on the shelf is not fixed. After sorting, "photo
    // 2.jpg" comes first because a space sorts before a dot.
    onShelf.sort();
    EXPECT_EQ(onShelf, (QStringList{out("photo 2.jpg"), out("photo.jpg")}));
    EXPECT_EQ(f.shelf.outputNames(), (QStringList{QStringLiteral("photo 2.jpg"), QStringLiteral("photo.jpg")}));
    // Reading both pictures back at full size shows that each file was written whole and neither
    // is an empty placeholder for a name.
    EXPECT_EQ(QImage(out("photo.jpg")).size(), QSize(40, 30));
    EXPECT_EQ(QImage(out("photo 2.jpg")).size(), QSize(40, 30));
}

TEST(ShelfActionRunner, AGoneRunnerDropsTheOutcome) {
    RunnerFixture f;
    const QString output = f.file("Shelf Output/out.png");
    f.conversion = [&](ShelfAction, const QStringList&) -> RunnerFixture::Outcome {
        return ShelfConversionResult{{output}, QStringLiteral("Done"), QStringLiteral("text")};
    };
    f.gate.close();
    f.runner->run(ShelfAction::convertToPNG, {RunnerFixture::url(f.file("a.png"))});
    // Destroys the runner while its conversion is still held at the gate. The worker then finishes
    // with a file and a text to deliver, and neither may reach the shelf or the clipboard.
    f.runner.reset();
    f.gate.release();
    f.settle();
    EXPECT_TRUE(ShelfFixture::paths(*f.store).isEmpty());
    EXPECT_FALSE(f.clipboard.contents().string.has_value());
}

TEST(ShelfActionRunner, ANewerToastReplacesTheOlderForItsOwnFullTime) {
    RunnerFixture f;
    f.runner->showToast(QStringLiteral("first"), false);
    const QUuid firstID = f.runner->toast()->id;
    f.advance(2);
    f.runner->showToast(QStringLiteral("first"), false);
    // The text is the same both times, so only the ID tells the two toasts apart.
    EXPECT_NE(f.runner->toast()->id, firstID);
    // The second toast was shown at 2 seconds. It is still there at 5, after 3 seconds of its own,
    // and gone at 5.5. A timer left over from the first toast would have removed it too early.
    f.advance(3);  // the first one's time is over; the second stays
    ASSERT_TRUE(f.runner->toast().has_value());
    f.advance(0.5);
    EXPECT_FALSE(f.runner->toast().has_value());

    // A toast that offers Undo stays longer: still there after 29.9 seconds, gone at 30.
    f.runner->showToast(QStringLiteral("Moved 1 item to x"), true);
    f.advance(29.9);
    ASSERT_TRUE(f.runner->toast().has_value());
    EXPECT_TRUE(f.runner->toast()->undoable);
    f.advance(0.1);
    EXPECT_FALSE(f.runner->toast().has_value());
}

TEST(ShelfActionRunner, PinsReportOnlyTheTurnsOfTheSet) {
    RunnerFixture f;
    f.runner->setPin(QStringLiteral("menu"), true);
    f.runner->setPin(QStringLiteral("menu"), true);
    f.runner->setPin(QStringLiteral("share"), true);
    f.runner->setPin(QStringLiteral("share"), false);
    f.runner->setPin(QStringLiteral("quickLook"), false);
    // Only the first pin turns the empty set into a filled one, so there is one report. The
    // repeated "menu" adds nothing, "share" comes and goes while "menu" is still held, and
    // "quickLook" was never set.
    EXPECT_EQ(f.pinReports, std::vector<bool>{true});
    // One release is enough although "menu" was set twice: pins are kept by name and not counted.
    f.runner->setPin(QStringLiteral("menu"), false);
    EXPECT_EQ(f.pinReports, (std::vector<bool>{true, false}));
}

// Joins whole seconds and nanoseconds into one number, so 5 s and 500,000,000 ns give 5.5. lstat()
// reads the entry itself and does not follow a symbolic link. If it fails the test is marked as
// failed and 0 comes back.
double changeTime(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return static_cast<double>(info.st_ctim.tv_sec) + info.st_ctim.tv_nsec / 1e9;
}

// An output's age counts from when the app put it there (its change time, which no test
// can set back): an unzip that restored dates of long ago, or a move that kept them, made
// a new output all the same.
TEST(ShelfActionRunner, TheSweepRemovesOnlyOutputsPutThereLongAgoThatNothingOnTheShelfHolds) {
    testing::TempDir dir;
    const fs::path out = dir / "Shelf Output";
    const double week = ShelfActionRunner::outputMaxAge;
    // keptLater is what should still exist once everything is more than a week old; onShelf puts
    // the file's own path into the keep set.
    struct Case {
        std::string name;
        bool keptLater;
        bool onShelf = false;
    };
    const std::vector<Case> cases = {
        {"plain.png", false},
        {"unzipped with old dates.txt", false},
        {"on the shelf.png", true, true},
        {"Unzipped", true},
    };
    QSet<QString> keep;
    fs::create_directories(out);
    for (const Case& c : cases) {
        const fs::path path = out / c.name;
        if (c.name == "Unzipped") {
            fs::create_directories(path);
            std::ofstream(path / "inside.txt") << "x";
            // The folder is held only through a file inside it. The sweep has to see that a kept
            // path lies below the folder, or it would take the folder and the file with it.
            keep.insert(QString::fromStdString((path / "inside.txt").string()));
        } else {
            std::ofstream(path) << "x";
        }
        if (c.onShelf) {
            keep.insert(QString::fromStdString(path.string()));
        }
    }
    // Modification dates of a month ago, as an unzip restores them.
    const time_t monthAgo = ::time(nullptr) - 30 * 86400;
    for (const Case& c : cases) {
        // The first entry is the access time, the second the modification time. Setting them makes
        // the system stamp the change time with the present moment, which is why the change times
        // are read only after this loop.
        const struct timespec times[2] = {{monthAgo, 0}, {monthAgo, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (out / c.name).c_str(), times, 0), 0);
    }
    // The files were not all stamped at the same instant, so the earliest and latest change times
    // are kept, to place the two sweeps clearly on either side of the limit.
    double first = std::numeric_limits<double>::max();
    double last = 0;
    for (const Case& c : cases) {
        first = std::min(first, changeTime(out / c.name));
        last = std::max(last, changeTime(out / c.name));
    }

    // A week after the first was put there, none is older than a week.
    ShelfActionRunner::sweepOutputFolderNow(out, keep, first + week);
    for (const Case& c : cases) {
        EXPECT_TRUE(fs::exists(out / c.name)) << c.name << " went a week after it came";
    }
    // Past a week for all: only what the shelf holds stays.
    ShelfActionRunner::sweepOutputFolderNow(out, keep, last + week + 1);
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(out / c.name), c.keptLater) << c.name;
    }
    // A folder that cannot be listed is left alone.
    ShelfActionRunner::sweepOutputFolderNow(dir / "missing", keep, last + week + 1);
}

// What a run that ended (or crashed) left under its hidden working names goes at the next
// start; what this run is writing, and what is not the app's, stays.
TEST(ShelfActionRunner, PartialOutputsOfAnEarlierRunAreRemoved) {
    testing::TempDir dir;
    const fs::path out = dir / "Shelf Output";
    // The unzip folder has a folder inside it, so removing it must work on a whole tree and not
    // only on files.
    fs::create_directories(out / ".unzip-8F1B2C" / "Docs");
    // A leading dot is not enough to be removed, as the hidden note shows, and neither is
    // ".place." without the ".tmp" ending. Files with finished names stay whatever their age.
    const struct {
        const char* name;
        bool partial;
    } cases[] = {
        {".convert-1e2f.mp4", true}, {".zip-write-77aa", true},      {".zip-C0FFEE", true},
        {".unzip-8F1B2C", true},      {".place.0a1b2c.tmp", true},    {".place.0a1b2c", false},
        {".hidden note.txt", false},  {"clip.mp4", false},            {"Archive.zip", false},
    };
    for (const auto& c : cases) {
        // The unzip folder was made above and must not be opened as a file.
        if (!fs::exists(out / c.name)) {
            std::ofstream(out / c.name) << "partial";
        }
    }
    double last = 0;
    for (const auto& c : cases) {
        last = std::max(last, changeTime(out / c.name));
    }
    // Started before they were made: they are this run's own work.
    ShelfActionRunner::removePartialOutputsNow(out, last - 3600);
    for (const auto& c : cases) {
        EXPECT_TRUE(fs::exists(out / c.name)) << c.name;
    }
    // A start one second after the newest change makes them all leftovers of an earlier run, so
    // from here on the name alone decides.
    ShelfActionRunner::removePartialOutputsNow(out, last + 1);
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(out / c.name), !c.partial) << c.name;
    }
}

TEST(ShelfActionRunner, AZipWellDropStartsOneJobAndAnEmptyDropNothing) {
    RunnerFixture f;
    f.gate.close();
    // Empty drops are tried on both targets and must be ignored without a beep, as nothing has
    // failed.
    f.runner->performDrop({}, DropTargetKind::zip());
    f.runner->performDrop({}, DropTargetKind::convert());
    EXPECT_TRUE(f.runner->jobs().isEmpty());
    EXPECT_EQ(f.beeps, 0);
    f.runner->performDrop({RunnerFixture::url(f.file("a.txt")), RunnerFixture::url(f.file("b.txt"))},
                          DropTargetKind::zip());
    // Both files share one job titled by their count, so the drop takes the same path as the zip
    // action.
    EXPECT_EQ(f.jobTitles(), QStringList{QStringLiteral("2 items")});
    EXPECT_EQ(f.runner->jobs().front()->action(), ShelfAction::zip);
}

}  // namespace
}  // namespace orbly::test
