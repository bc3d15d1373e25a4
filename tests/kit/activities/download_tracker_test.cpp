/*
 * Checks how file names are classified and how DownloadTracker turns successive folder listings
 * into activities and events. Each ingest call passes the whole listing and the current time; the
 * tracker compares it with what it already holds to find growth, renames, finished files and
 * cancelled ones. Progress published from elsewhere comes in through reportProgress and
 * progressEnded and is matched to a file by name, waiting in pending if the file is not there yet.
 * Times are plain seconds chosen by the test, so listings must be fed in order.
 */
#include "kit/activities/download_tracker.h"

#include "tests/kit/activities/activities_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

DownloadEntry entry(const char* name, std::int64_t size, double modified) {
    return DownloadEntry{QString::fromUtf8(name), size, modified};
}

TEST(DownloadNaming, PartialAndIgnoredNames) {
    // One name with the answers expected from three functions; finalName gives the name back
    // unchanged unless it is a partial one.
    struct Case {
        const char* name;
        bool ignored;
        bool partial;
        const char* finalName;
    };
    // Being ignored wins over being partial: ".part" and ".hidden.part" begin with a dot, so they
    // are not treated as downloads. A partial ending needs its dot ("part" is an ordinary name),
    // matches in either case ("data.PART") and is stripped once, so "movie.mp4.part" gives
    // "movie.mp4".
    const Case cases[] = {
        {".DS_Store", true, false, ".DS_Store"},
        {".hidden.part", true, false, ".hidden.part"},
        {"Icon\r", true, false, "Icon\r"},
        {"", true, false, ""},
        {".part", true, false, ".part"},
        {".crdownload", true, false, ".crdownload"},
        {"part", false, false, "part"},
        {"report.pdf.crdownload", false, true, "report.pdf"},
        {"movie.mp4.part", false, true, "movie.mp4"},
        {"file.opdownload", false, true, "file"},
        {"data.PART", false, true, "data"},
        {"notes.txt", false, false, "notes.txt"},
        {"trailing.", false, false, "trailing."},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(DownloadNaming::isIgnored(name), c.ignored) << c.name;
        EXPECT_EQ(DownloadNaming::isPartial(name), c.partial) << c.name;
        EXPECT_EQ(DownloadNaming::finalName(name), QString::fromUtf8(c.finalName)) << c.name;
    }
    EXPECT_EQ(DownloadNaming::fileExtension(u"a.tar.gz"), QStringLiteral("gz"));
    // A leading dot alone does not start an extension.
    EXPECT_FALSE(DownloadNaming::fileExtension(u".bashrc"));
    // The placeholder name says nothing useful to a user, so a generic word is displayed instead;
    // a real name just loses its partial ending.
    EXPECT_EQ(DownloadNaming::displayName(u"Unconfirmed 12345.crdownload"), "Download");
    EXPECT_EQ(DownloadNaming::displayName(u"report.pdf.download"), "report.pdf");
}

TEST(DownloadTracker, GrowingPartialFileFinishes) {
    DownloadTracker tracker(30);
    // An ordinary file in the first listing raises no event, since nothing was seen downloading
    // under that name.
    EXPECT_TRUE(tracker.ingest({entry("notes.txt", 5, 0)}, 100).isEmpty());
    EXPECT_TRUE(tracker.ingest({entry("notes.txt", 5, 0), entry("report.pdf.crdownload", 100, 101)}, 101).isEmpty());
    ASSERT_EQ(tracker.activities(101).size(), 1);
    EXPECT_EQ(tracker.current(101),
              DownloadActivity(QStringLiteral("report.pdf.crdownload"), QStringLiteral("report.pdf"), std::nullopt, 100));
    // The deadline is the last growth plus the timeout: 101 + 30 = 131, then 110 + 30 = 140 once
    // the file has grown to 900.
    EXPECT_EQ(tracker.nextStallDeadline(101), 131);
    EXPECT_TRUE(tracker.ingest({entry("notes.txt", 5, 0), entry("report.pdf.crdownload", 900, 110)}, 110).isEmpty());
    EXPECT_EQ(tracker.nextStallDeadline(110), 140);

    // The partial name is gone and its final name is present in the same listing, which makes it
    // finished. The event reports the final file's 1000 bytes, not the 900 last seen on the
    // partial file.
    const auto events = tracker.ingest({entry("notes.txt", 5, 0), entry("report.pdf", 1000, 115)}, 115);
    EXPECT_EQ(events, QList<DownloadEvent>{DownloadEvent::finished(QStringLiteral("report.pdf"), 1000)});
    EXPECT_TRUE(tracker.items().empty());
    EXPECT_FALSE(tracker.current(115));
}

TEST(DownloadTracker, OldLeftoversStallAndVanishQuietly) {
    DownloadTracker tracker(30);
    // Last modified at 0 and seen at 100, it is already past the 30 second timeout. It is tracked
    // as an item but gives no activity and no deadline, and its later change to "old.zip" raises
    // no event.
    tracker.ingest({entry("old.zip.part", 10, 0)}, 100);
    EXPECT_EQ(tracker.items().size(), 1u);
    EXPECT_TRUE(tracker.activities(100).isEmpty());
    EXPECT_FALSE(tracker.nextStallDeadline(100));
    EXPECT_TRUE(tracker.ingest({entry("old.zip", 10, 0)}, 120).isEmpty());

    // A partial file that vanishes without a final file was cancelled.
    tracker.ingest({entry("old.zip", 10, 0), entry("movie.mp4.part", 1, 130)}, 130);
    // A cancelled event carries the partial name, whereas a finished one carries the final name.
    EXPECT_EQ(tracker.ingest({entry("old.zip", 10, 0)}, 131),
              QList<DownloadEvent>{DownloadEvent::cancelled(QStringLiteral("movie.mp4.part"))});
}

TEST(DownloadTracker, RenamesAndFinishesUnderAnotherName) {
    DownloadTracker tracker(30);
    tracker.ingest({}, 0);
    tracker.ingest({entry("Unconfirmed 1.crdownload", 10, 5)}, 5);
    tracker.reportProgress(QStringLiteral("Unconfirmed 1.crdownload"), 0.3);
    // Taken as a copy because the next listing removes this key from items, and a reference into
    // the container could dangle.
    const DownloadTracker::Item before = tracker.items().at(QStringLiteral("Unconfirmed 1.crdownload"));
    EXPECT_EQ(tracker.current(5)->name, "Download");

    // The downloader learnt the real name: same item, no event.
    EXPECT_TRUE(tracker.ingest({entry("song.mp3.crdownload", 20, 8)}, 8).isEmpty());
    ASSERT_EQ(tracker.items().size(), 1u);
    const DownloadTracker::Item& moved = tracker.items().at(QStringLiteral("song.mp3.crdownload"));
    EXPECT_EQ(moved.firstSeen, before.firstSeen);
    EXPECT_EQ(moved.fraction, before.fraction);
    EXPECT_EQ(moved.published, before.published);
    // Size and growth time follow the new listing, while first sighting, fraction and published
    // flag move over from the old name.
    EXPECT_EQ(moved.size, 20);
    EXPECT_EQ(moved.lastGrowth, 8);

    // Replaced by a single new final file of another name.
    EXPECT_EQ(tracker.ingest({entry("Song (1).mp3", 30, 9)}, 9),
              QList<DownloadEvent>{DownloadEvent::finished(QStringLiteral("Song (1).mp3"), 30)});
}

TEST(DownloadTracker, PublishedProgress) {
    DownloadTracker tracker(30);
    tracker.ingest({}, 0);
    tracker.ingest({entry("report.pdf.download", 10, 1)}, 1);
    // Progress is reported under the final name yet reaches the item held as
    // "report.pdf.download". Fractions are cut down to whole per cents: 0.456 is stored as 0.45,
    // and 0.459 gives 0.45 again, so the second report counts as no change.
    EXPECT_TRUE(tracker.reportProgress(QStringLiteral("report.pdf"), 0.456));
    EXPECT_EQ(tracker.items().at(QStringLiteral("report.pdf.download")).fraction, 0.45);
    EXPECT_FALSE(tracker.reportProgress(QStringLiteral("report.pdf"), 0.459));
    // Published items never stall on their own.
    EXPECT_EQ(tracker.activities(1000).size(), 1);
    EXPECT_FALSE(tracker.nextStallDeadline(1000));
    // Without published progress the stall rule applies again. The last growth was at 1, far more
    // than 30 seconds before 1000, so the activity disappears at once; a second end has nothing
    // left to change.
    EXPECT_TRUE(tracker.progressEnded(QStringLiteral("report.pdf"), 1000));
    EXPECT_TRUE(tracker.activities(1000).isEmpty());
    EXPECT_FALSE(tracker.progressEnded(QStringLiteral("report.pdf"), 1000));
    // It comes back when it grows again.
    tracker.ingest({entry("report.pdf.download", 11, 1001)}, 1001);
    EXPECT_EQ(tracker.activities(1001).size(), 1);

    // NaN gives no usable fraction, so the stored 0.45 stays, although the call still reports a
    // change. A value above the range, such as 7, is limited to 1.0.
    EXPECT_TRUE(tracker.reportProgress(QStringLiteral("report.pdf"), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(tracker.items().at(QStringLiteral("report.pdf.download")).fraction, 0.45);
    tracker.reportProgress(QStringLiteral("report.pdf"), 7);
    EXPECT_EQ(tracker.current(1001)->fraction, 1.0);
    // Whole per cents that are not exact in binary keep their value: 0.29, not 0.28.
    for (const double fraction : {0.29, 0.57, 0.58}) {
        // In double arithmetic 0.29 * 100 is slightly below 29, so plain rounding down would lose
        // a whole per cent. The first pass also shows that a fraction may drop, here from 1.0 to
        // 0.29.
        tracker.reportProgress(QStringLiteral("report.pdf"), fraction);
        EXPECT_EQ(tracker.current(1001)->fraction, fraction);
    }
}

TEST(DownloadTracker, PendingProgressWaitsForTheFile) {
    DownloadTracker tracker(30);
    tracker.ingest({}, 0);
    // No file matches yet, so the report changes no item and returns false. The value is held in
    // pending, then moved to the item when "video.mkv.part" shows up, which empties pending.
    EXPECT_FALSE(tracker.reportProgress(QStringLiteral("video.mkv"), 0.25));
    tracker.ingest({entry("video.mkv.part", 10, 2)}, 2);
    const DownloadTracker::Item& item = tracker.items().at(QStringLiteral("video.mkv.part"));
    EXPECT_EQ(item.fraction, 0.25);
    EXPECT_TRUE(item.published);
    EXPECT_TRUE(tracker.pending().empty());

    // Forty reports exceed the limit of 32 waiting names. A late one such as "file-35" is not
    // kept, so the reports of unseen files cannot grow without bound.
    for (int i = 0; i < 40; ++i) {
        tracker.reportProgress(QStringLiteral("file-%1").arg(i), 0.1);
    }
    EXPECT_EQ(tracker.pending().size(), 32u);
    EXPECT_FALSE(tracker.pending().contains(QStringLiteral("file-35")));
    // A name already waiting can still be updated at the limit, and a report without a fraction is
    // stored as 0.
    tracker.reportProgress(QStringLiteral("file-3"), std::nullopt);
    EXPECT_EQ(tracker.pending().at(QStringLiteral("file-3")), 0);
}

TEST(DownloadTracker, OrderSizesAndTimeout) {
    DownloadTracker tracker(0.5);
    // A timeout below one second is raised to 1.
    EXPECT_EQ(tracker.stallTimeout(), 1);
    DownloadTracker two(30);
    two.ingest({}, 0);
    // Both files have the same time and are listed as b, a, yet the activities come out ordered by
    // id. The negative size is shown as 0 bytes.
    two.ingest({entry("b.part", -5, 1), entry("a.part", 3, 1)}, 1);
    const auto activities = two.activities(1);
    ASSERT_EQ(activities.size(), 2);
    EXPECT_EQ(activities[0].id, "a.part");
    EXPECT_EQ(activities[1].id, "b.part");
    EXPECT_EQ(activities[1].bytes, 0);
}

}  // namespace
}  // namespace orbly
