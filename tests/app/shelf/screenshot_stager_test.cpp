/*
 * Drives a screenshot stager against real files in a test folder and checks what lands on the
 * shelf and what the peek shows. Most tests set the staging setting and the tabs, start the
 * stager, write files, wait until the folder watch has reported them, and then move a hand-driven
 * timeline so that the batch ends. Some pass hits straight to stage() instead, which leaves out
 * the watch and the batch wait. The stager keeps a set of paths it has already staged, separate
 * from the shelf store, so emptying the shelf between steps does not make it forget a file.
 */
#include "tests/app/shelf/screenshot_fixture.h"

#include "kit/notch/tab_preferences.h"

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// GoogleTest builds a new object for each TEST_F, so settings, store and files start afresh there.
// Cases looped over inside one test share them, which is why those loops clean up after
// themselves.
class ScreenshotStagerTest : public ::testing::Test, public ScreenshotFixture {};

TEST_F(ScreenshotStagerTest, WatchesOnlyWhileStagingIsOnAndTheShelfTabShows) {
    struct Case {
        const char* name;
        bool staging;
        bool shelfTab;
        bool watches;
    };
    const Case cases[] = {
        {"on with the Shelf tab", true, true, true},
        {"staging off", false, true, false},
        {"Shelf tab hidden", true, false, false},
    };
    // Both conditions have to hold: dropping either one leaves the watched folder empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting and tabs are in place before start(), so this covers only the decision made at
        // the start. Changes made while running are covered by the next test.
        settings.setValue(QString::fromLatin1(ShelfDefaults::stageScreenshotsKey), c.staging);
        model.setTabs(c.shelfTab ? TabPreferences({NotchTab::home, NotchTab::shelf}, NotchTab::home)
                                 : TabPreferences({NotchTab::home}, NotchTab::home));
        auto& stager = makeStager();
        stager.start();
        EXPECT_EQ(stager.watchedFolder(), c.watches ? screenshots() : QString());
        stager.stop();
        // Also reached by the two cases that never watched anything, so stop() must accept a
        // stager without a watch.
        EXPECT_EQ(stager.watchedFolder(), QString());
    }
}

TEST_F(ScreenshotStagerTest, TurningStagingOnStartsTheWatchAndANewFolderMovesIt) {
    settings.setValue(QString::fromLatin1(ShelfDefaults::stageScreenshotsKey), false);
    // With the folder gone as well, switching staging on and creating the folder can be seen as
    // two separate steps.
    QDir(screenshots()).removeRecursively();
    auto& stager = makeStager();
    stager.start();
    EXPECT_EQ(stager.watchedFolder(), QString());

    // Without a Screenshots folder the pictures folder itself is watched.
    settings.setValue(QString::fromLatin1(ShelfDefaults::stageScreenshotsKey), true);
    // Read without waiting: a changed setting has to take effect within setValue() itself, unlike
    // the folder below, which is noticed through the file system.
    EXPECT_EQ(stager.watchedFolder(), pictures());

    // The new folder is found as it is made, with no other change.
    EXPECT_EQ(stager.arrivalFolder(), pictures());
    QDir().mkpath(screenshots());
    // The creation arrives as a file system notification, so the test polls for the move instead
    // of expecting it at once.
    EXPECT_TRUE(waitFor([&] { return stager.watchedFolder() == screenshots(); }));
    // Once the real folder is watched there is nothing left to wait for, and the arrival folder
    // goes back to empty.
    EXPECT_EQ(stager.arrivalFolder(), QString());

    // Hiding the Shelf tab stops it.
    model.setTabs(TabPreferences({NotchTab::home}, NotchTab::home));
    EXPECT_EQ(stager.watchedFolder(), QString());
}

// A new account's first screenshot makes the folder and saves into it at once; it is
// staged from the new folder, also when the pictures folder was missing too.
TEST_F(ScreenshotStagerTest, TheFirstScreenshotInAFolderMadeWhileRunningIsStaged) {
    // The folder in missing is removed before the start. watchedBefore is where screenshots are
    // looked for meanwhile, and arrivalBefore is the existing parent in which the missing folder
    // should appear. With the pictures folder gone too, nothing is watched for screenshots and the
    // home folder is the one waited on.
    struct Case {
        const char* name;
        QString missing;
        QString watchedBefore;
        QString arrivalBefore;
    };
    const Case cases[] = {
        {"no Screenshots folder", screenshots(), pictures(), pictures()},
        {"no pictures folder either", pictures(), QString(), home()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is shared by both cases; a name left from the first would make the wait below
        // succeed at once in the second.
        store->removeAllItems();
        QDir(c.missing).removeRecursively();
        auto& stager = makeStager();
        stager.start();
        EXPECT_EQ(stager.watchedFolder(), c.watchedBefore);
        EXPECT_EQ(stager.arrivalFolder(), c.arrivalBefore);

        // Made and written in one go, before any watch can be on it.
        const QString shot = write(QStringLiteral("Screenshot from 2026-06-10 10-00-00.png"));
        // The moment the new folder is noticed is not known, and a batch can only end after that.
        // So each poll also moves the timeline by one batch time, until the name turns up.
        EXPECT_TRUE(waitFor([&] {
            timeline.advance(AppScreenshotStager::batchSeconds);
            return names().contains(QStringLiteral("Screenshot from 2026-06-10 10-00-00.png"));
        })) << names().join(u',').toStdString();
        EXPECT_EQ(stager.watchedFolder(), screenshots());
        EXPECT_EQ(peekName(), QStringLiteral("Screenshot from 2026-06-10 10-00-00.png"));

        // The next one comes through the new folder's own watch.
        write(QStringLiteral("Screenshot from 2026-06-10 10-00-05.png"));
        ASSERT_TRUE(deliver(1));
        // Exactly two: the first screenshot must not be parked a second time when the new folder's
        // watch takes over.
        EXPECT_EQ(names().size(), 2);
        stager.stop();
        // Removing and remaking the folder takes this case's files away, so the next case starts
        // from an empty one.
        QDir(screenshots()).removeRecursively();
        QDir().mkpath(screenshots());
    }
}

TEST_F(ScreenshotStagerTest, StagesCompletedCapturesFromTheWatchedFolderOnly) {
    struct Case {
        const char* name;
        // Files written into the screenshot folder, in order ("sub/…" in a subfolder).
        QStringList files;
        // How many of them the watch reports (subfolders are not watched).
        qsizetype reported;
        QStringList staged;
    };
    // In the refused case five files are written. The one in the subfolder is never reported,
    // which leaves 4; the hidden one, the text file and the one without a screenshot name are then
    // turned down, which leaves 1. The last case writes b before a, so a stager that sorted by
    // name would fail it.
    const Case cases[] = {
        {"a screenshot", {"Screenshot from 2026-06-10 10-00-00.png"}, 1,
         {"Screenshot from 2026-06-10 10-00-00.png"}},
        {"a recording, any case", {"Screen Recording at 10.00.00.MOV"}, 1, {"Screen Recording at 10.00.00.MOV"}},
        {"refused ones beside one that counts",
         {"sub/Screenshot 1.png", ".Screenshot 2.png", "Screenshot notes.txt", "holiday.png", "Screenshot 3.png"},
         4,
         {"Screenshot 3.png"}},
        {"two in one batch, in order", {"Screenshot b.png", "Screenshot a.png"}, 2,
         {"Screenshot b.png", "Screenshot a.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->removeAllItems();
        auto& stager = makeStager();
        stager.start();
        for (const QString& file : c.files) {
            write(file);
        }
        // The count is of files reported, before their names are judged, so refused files have to
        // be included or the wait would not match.
        ASSERT_TRUE(deliver(c.reported));
        EXPECT_EQ(names(), c.staged);
        // The peek announces the last one.
        EXPECT_EQ(peekName(), c.staged.last());
        EXPECT_TRUE(stager.peek().state().visible());
        stager.stop();
        QDir(screenshots()).removeRecursively();
        QDir().mkpath(screenshots());
    }
}

TEST_F(ScreenshotStagerTest, AFileMovedInCountsAndOneThatWasThereBeforeDoesNot) {
    // Written before start(): only what arrives during the watch counts, not what the folder
    // already holds.
    const QString before = write("Screenshot old.png");
    auto& stager = makeStager();
    stager.start();
    // Written elsewhere and renamed into place, as screenshot tools save.
    const QString outside = QString::fromStdString((dir / "Screenshot new.png").string());
    // The temporary QFile closes at the end of the statement, leaving an empty file that is
    // complete before it is renamed. The rename is then the only event the watched folder sees for
    // it.
    QFile(outside).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::rename(outside, screenshots() + QStringLiteral("/Screenshot new.png")));
    ASSERT_TRUE(deliver(1));
    EXPECT_EQ(names(), QStringList{"Screenshot new.png"});
    EXPECT_FALSE(stager.staged().contains(before));
}

TEST_F(ScreenshotStagerTest, AFileReportedAgainIsStagedOnceWhileRemembered) {
    auto& stager = makeStager();
    stager.start();
    const QString path = write("Screenshot 1.png");
    stager.stage({{path, false, std::nullopt}});
    ASSERT_EQ(names(), QStringList{"Screenshot 1.png"});
    stager.peek().hide();
    // Shelf and peek are both cleared first, so anything seen after the second report must come
    // from that report.
    store->removeAllItems();
    timeline.advance(1);

    // Remembered: neither parked again nor announced.
    stager.stage({{path, false, std::nullopt}});
    EXPECT_TRUE(names().isEmpty());
    EXPECT_FALSE(stager.peek().state().visible());
}

TEST_F(ScreenshotStagerTest, AfterMoreThanFiveHundredOnlyTheLatestBatchIsRemembered) {
    auto& stager = makeStager();
    stager.start();
    const QString first = write("Screenshot first.png");
    stager.stage({{first, false, std::nullopt}});
    std::vector<AppScreenshotStager::Hit> batch;
    // 499 more on top of the first make 500, the largest number that is still remembered in full.
    for (int i = 0; i < 499; ++i) {
        batch.push_back({write(QStringLiteral("Screenshot %1.png").arg(i)), false, std::nullopt});
    }
    stager.stage(batch);
    // 500 remembered: the first still counts as staged.
    EXPECT_EQ(stager.staged().size(), 500u);
    const QString last = write("Screenshot last.png");
    const QString later = write("Screenshot later.png");
    // 500 + 2 passes the limit. The set is then cut to the two paths of this batch, not trimmed by
    // the oldest entries.
    stager.stage({{last, false, std::nullopt}, {later, false, std::nullopt}});
    EXPECT_EQ(stager.staged(), (std::set<QString>{last, later}));

    // So the first one, reported again, is parked again.
    store->removeAllItems();
    stager.stage({{first, false, std::nullopt}});
    EXPECT_EQ(names(), QStringList{"Screenshot first.png"});
}

TEST_F(ScreenshotStagerTest, AFileOlderThanAMinuteByBirthIsRefused) {
    auto& stager = makeStager();
    stager.start();
    const double now = clock->now();
    const QString old = write("Screenshot old.png");
    const QString minute = write("Screenshot minute.png");
    // Birth times come from this map, since a test cannot set the real one. They must be entered
    // before deliver() lets the batch be judged. At 61 seconds a file is refused, at exactly 60 it
    // still counts.
    births[old] = now - 61;
    births[minute] = now - 60;
    ASSERT_TRUE(deliver(2));
    EXPECT_EQ(names(), QStringList{"Screenshot minute.png"});
}

TEST_F(ScreenshotStagerTest, WhileThePanelIsOpenTheFileIsParkedWithoutAPeek) {
    model.setPresentation(NotchPresentation::expanded);
    auto& stager = makeStager();
    stager.start();
    write("Screenshot 1.png");
    ASSERT_TRUE(deliver(1));
    EXPECT_EQ(names(), QStringList{"Screenshot 1.png"});
    EXPECT_FALSE(stager.peek().state().visible());
    // No peek also means no haptic tap; the file is parked silently.
    EXPECT_EQ(haptics, 0);
}

TEST_F(ScreenshotStagerTest, AFileGoneBeforeTheBatchEndsIsSkippedAndNotRemembered) {
    auto& stager = makeStager();
    stager.start();
    const QString path = write("Screenshot 1.png");
    // The file must be pending before it is removed. Otherwise it could vanish unseen, and the
    // test would pass without reaching the check at the end of the batch.
    ASSERT_TRUE(waitFor([&] { return stager.pendingFiles() >= 1; }));
    QFile::remove(path);
    timeline.advance(AppScreenshotStager::batchSeconds);
    EXPECT_TRUE(names().isEmpty());
    // Leaving the path out of the set means a later file of the same name still counts as new.
    EXPECT_TRUE(stager.staged().empty());
}

TEST_F(ScreenshotStagerTest, StopDropsTheBatchUnderWayAndHidesThePeek) {
    auto& stager = makeStager();
    stager.start();
    write("Screenshot 1.png");
    ASSERT_TRUE(deliver(1));
    ASSERT_TRUE(stager.peek().state().visible());
    write("Screenshot 2.png");
    ASSERT_TRUE(waitFor([&] { return stager.pendingFiles() >= 1; }));
    stager.stop();
    // Time moves on after stop(), so a batch still waiting would show itself by parking the second
    // file.
    timeline.advance(1);
    EXPECT_EQ(names(), QStringList{"Screenshot 1.png"});
    EXPECT_FALSE(stager.peek().state().visible());
}

TEST_F(ScreenshotStagerTest, BirthTimeIsTheFilesOwnWhereTheFileSystemKeepsIt) {
    const QString path = write("Screenshot 1.png");
    const auto born = ScreenshotFolderWatch::birthTime(path);
    // Not every file system records a birth time, so a missing value is accepted here. The 120
    // seconds leave room for a slow machine, measured against the system clock and not the
    // fixture's.
    if (born) {
        EXPECT_NEAR(*born, double(QDateTime::currentSecsSinceEpoch()), 120);
    }
    EXPECT_FALSE(ScreenshotFolderWatch::birthTime(path + QStringLiteral(".missing")));
}

}  // namespace
}  // namespace orbly::test
