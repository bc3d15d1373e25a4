/*
 * Runs the clipboard service through whole scenarios: what a copy turns into, when capture is
 * paused or held back, how image files and thumbnails follow their items, and what reaches the
 * history file. Tests put contents on the fake clipboard, let the queued work finish and then
 * compare the history, the folder on disk and the counters of the fakes. Items are read newest
 * first, so front() is the latest copy and back() the oldest. Restarts and shutdowns are played
 * within one fixture, because the folder and the settings outlive the service.
 */
#include "tests/app/clipboard/clipboard_fixture.h"

#include "app/clipboard/clipboard_images.h"

#include <QSignalSpy>

namespace orbly::test {
namespace {

using Contents = platform::FakeSystemClipboard::Contents;

// What reaches the history from one copy made while capture runs.
TEST(ClipboardCapture, EachKindOfCopyBecomesTheRightItem) {
    struct Case {
        const char* name;
        Contents contents;
        // No value means that the copy must leave the history empty.
        std::optional<ClipboardContent::Kind> kind;
        // Compared for the kinds other than images, which are checked by size instead.
        QString text;
    };
    const QByteArray png = pngBytes(4, 3);
    // The path holds a parent step on purpose: the item is expected to show the tidied
    // /tmp/report.pdf.
    const QList<QUrl> file = {QUrl::fromLocalFile("/tmp/a/../report.pdf")};
    const Case cases[] = {
        {"plain text", {{UTI::utf8PlainText.toString()}, QStringLiteral("hello"), {}, {}, {}},
         ClipboardContent::Kind::text, QStringLiteral("hello")},
        {"text that is a link",
         {{UTI::utf8PlainText.toString()}, QStringLiteral("https://example.org/a"), {}, {}, {}},
         ClipboardContent::Kind::url, QStringLiteral("https://example.org/a")},
        {"a web URL alone", {{UTI::url.toString()}, {}, QStringLiteral("https://example.org/b"), {}, {}},
         ClipboardContent::Kind::url, QStringLiteral("https://example.org/b")},
        {"file URL and image", {{UTI::fileURL.toString(), UTI::png.toString()}, {}, {}, {{UTI::png.toString(), png}}, file},
         ClipboardContent::Kind::files, QStringLiteral("/tmp/report.pdf")},
        {"an image", {{UTI::png.toString()}, {}, {}, {{UTI::png.toString(), png}}, {}}, ClipboardContent::Kind::image,
         QString()},
        {"blank text", {{UTI::utf8PlainText.toString()}, QStringLiteral("  \n "), {}, {}, {}}, std::nullopt, {}},
        {"a concealed copy",
         {{UTI::utf8PlainText.toString(), QStringLiteral("org.nspasteboard.ConcealedType")}, QStringLiteral("pw"), {}, {}, {}},
         std::nullopt, {}},
        {"files mixed with a web link",
         {{UTI::fileURL.toString()}, {}, {}, {}, QList<QUrl>{QUrl::fromLocalFile("/tmp/x"), QUrl("https://e.org")}},
         std::nullopt, {}},
        {"an image that does not decode", {{UTI::png.toString()}, {}, {}, {{UTI::png.toString(), "not a png"}}, {}},
         std::nullopt, {}},
        {"no types", {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so no earlier copy can be merged with this one or counted
        // in its place.
        ClipboardFixture f;
        f.start();
        f.copy(c.contents);
        if (!c.kind) {
            EXPECT_TRUE(f.service->history().items().isEmpty());
            continue;
        }
        ASSERT_EQ(f.service->history().items().size(), 1);
        const ClipboardItem& item = f.service->history().items().front();
        EXPECT_EQ(item.kind(), *c.kind);
        if (*c.kind == ClipboardContent::Kind::image) {
            EXPECT_EQ(item.content.imageInfo().pixelWidth, 4);
            EXPECT_EQ(item.content.imageInfo().pixelHeight, 3);
            // The count is that of the encoded bytes as copied, not of the 4 by 3 pixels once
            // decoded.
            EXPECT_EQ(item.content.imageInfo().byteCount, png.size());
        } else {
            EXPECT_EQ(item.content.plainText(), c.text);
        }
    }
}

// A copy made during a pause is still on the clipboard when capture resumes. The service has to
// treat it as already seen, or content copied while the screen was locked would enter the history
// afterwards.
TEST(ClipboardCapture, CopiesMadeWhileCaptureWasOffAreNeverRecorded) {
    struct Case {
        const char* name;
        std::function<void(ClipboardFixture&)> off;
        std::function<void(ClipboardFixture&)> on;
    };
    const Case cases[] = {
        {"before capture started", [](ClipboardFixture&) {},
         [](ClipboardFixture& f) {
             f.service->applyPreferences(true, false, ClipboardRetention::day, true);
             f.settle();
         }},
        {"history switched off",
         [](ClipboardFixture& f) { f.service->applyPreferences(false, false, ClipboardRetention::day, true); },
         [](ClipboardFixture& f) { f.service->applyPreferences(true, false, ClipboardRetention::day, true); }},
        {"screen locked", [](ClipboardFixture& f) { Q_EMIT f.events.screenLocked(); },
         [](ClipboardFixture& f) {
             Q_EMIT f.events.screenUnlocked();
             f.settle();
         }},
        {"asleep", [](ClipboardFixture& f) { Q_EMIT f.events.willSleep(); },
         [](ClipboardFixture& f) {
             Q_EMIT f.events.didWake();
             f.settle();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardFixture f;
        f.make();
        // The first case needs a service that was built but never told to capture. The others
        // start from running capture, which their off step then stops.
        if (std::string_view(c.name) != "before capture started") {
            f.service->applyPreferences(true, false, ClipboardRetention::day, true);
        }
        c.off(f);
        f.copyText(QStringLiteral("made while off"));
        c.on(f);
        f.settle();
        EXPECT_TRUE(f.service->history().items().isEmpty());
        // Proves that capture really came back; without this copy a service that stayed off would
        // pass too.
        f.copyText(QStringLiteral("the next copy"));
        EXPECT_EQ(f.texts(), QStringList{QStringLiteral("the next copy")});
    }
}

// Unlike a pause by a lock or sleep event, a closed gate only delays. The same flag name appears
// in both places, but here no event is sent on closing, so the copy stays due and is taken once
// the gate is open and an event wakes the service.
TEST(ClipboardCapture, ACopyHeldBackByTheActivityGateIsCapturedWhenItOpens) {
    ClipboardFixture f;
    f.start();
    f.gateState.screenLocked = true;
    f.copyText(QStringLiteral("during the gate"));
    EXPECT_TRUE(f.service->history().items().isEmpty());
    f.gateState.screenLocked = false;
    // The gate's own change comes with a system event; nothing else wakes capture.
    Q_EMIT f.events.screensDidWake();
    f.settle();
    EXPECT_EQ(f.texts(), QStringList{QStringLiteral("during the gate")});
}

TEST(ClipboardCapture, PasswordManagersAreNeverCaptured) {
    for (const QString& app : {QStringLiteral("org.keepassxc.keepassxc"), QStringLiteral("org.keepassxc.KeePassXC"),
                               QStringLiteral("bitwarden")}) {
        SCOPED_TRACE(app.toStdString());
        ClipboardFixture f;
        f.start();
        // The front app changes without an activation signal, so the service has to ask the
        // workspace at the time of the copy.
        f.workspace.front = platform::RunningApplication{7, platform::AppIdentity{app, {}, {}, {}}};
        f.copyText(QStringLiteral("hunter2"));
        EXPECT_TRUE(f.service->history().items().isEmpty());
    }
    // The counterpart: an ordinary app in the same place is recorded, together with its
    // identifier, so the empty histories above come from the app and not from the setup.
    ClipboardFixture f;
    f.start();
    f.workspace.front = platform::RunningApplication{7, platform::AppIdentity{QStringLiteral("org.gnome.gedit"), {}, {}, {}}};
    f.copyText(QStringLiteral("notes"));
    ASSERT_EQ(f.service->history().items().size(), 1);
    EXPECT_EQ(f.service->history().items().front().sourceBundleID, QStringLiteral("org.gnome.gedit"));
}

// The second copy of the same bytes moves the existing item to the front instead of adding one.
// Three copies therefore leave two items, and neither the file nor the recognised text is made
// again.
TEST(ClipboardCapture, OneImageCopiedTwiceKeepsOneItemOneFileAndOneRecognition) {
    ClipboardFixture f;
    f.start();
    const QByteArray png = pngBytes(20, 10);
    f.copyImage(png);
    f.copyText(QStringLiteral("between"));
    f.copyImage(png);
    ASSERT_EQ(f.service->history().items().size(), 2);
    const ClipboardItem& image = f.service->history().items().front();
    EXPECT_EQ(image.kind(), ClipboardContent::Kind::image);
    EXPECT_EQ(image.recognizedText, QStringLiteral("Orbly 2026"));
    EXPECT_EQ(f.recognitions, 1);
    EXPECT_EQ(f.imageFileCount(), 1u);
    // File and thumbnail are found by the item's id. The stops here keep at() from throwing on a
    // missing entry.
    ASSERT_TRUE(f.service->imageFiles().contains(image.id));
    EXPECT_EQ(QByteArray::fromStdString(readBytes(f.service->imageFiles().at(image.id))), png);
    ASSERT_TRUE(f.service->thumbnails().contains(image.id));
    // At 20 by 10 the image is below the thumbnail limit, so its size is unchanged.
    EXPECT_EQ(f.service->thumbnails().at(image.id).size(), QSize(20, 10));
}

TEST(ClipboardCapture, ImagesUpTo32MiBAreCaptured) {
    // The limit itself is still accepted: 32 x 1024 x 1024 is 33554432, and one byte more is
    // refused.
    for (const auto& [size, recorded] : {std::pair{33554432, true}, std::pair{33554433, false}}) {
        SCOPED_TRACE(size);
        ClipboardFixture f;
        f.recognized.reset();
        f.start();
        QByteArray bytes = pngBytes(2, 2);
        // Zero bytes after the end of a small PNG bring it to the exact size. The decoder stops at
        // the end of the image, so the size alone decides the outcome.
        bytes.append(QByteArray(size - bytes.size(), '\0'));
        f.copyImage(bytes);
        EXPECT_EQ(f.service->history().items().size(), recorded ? 1 : 0);
    }
}

TEST(ClipboardCapture, ASecretRemembersTheCountOfItsCopy) {
    ClipboardFixture f;
    f.start();
    f.copyText(kToken);
    ASSERT_EQ(f.service->history().items().size(), 1);
    const ClipboardItem& item = f.service->history().items().front();
    ASSERT_TRUE(item.secret);
    // The counts match because nothing has touched the clipboard since the token was copied.
    EXPECT_EQ(f.service->secretChangeCounts().at(item.id), f.clipboard.changeCount());
}

// Notices are gathered: two changes before the event loop runs lead to one read of the clipboard,
// which finds the second text. The first is never seen and so is not in the history.
TEST(ClipboardCapture, ManyNoticesInOneTurnMakeOneTick) {
    ClipboardFixture f;
    f.start();
    // Taken after start(), which may read the types itself, so only the difference counts.
    const int before = f.clipboard.typeReads;
    f.clipboard.setContents({{UTI::utf8PlainText.toString()}, QStringLiteral("one"), {}, {}, {}});
    f.clipboard.setContents({{UTI::utf8PlainText.toString()}, QStringLiteral("two"), {}, {}, {}});
    f.settle();
    EXPECT_EQ(f.clipboard.typeReads - before, 1);
    EXPECT_EQ(f.texts(), QStringList{QStringLiteral("two")});
}

TEST(ClipboardCapture, WithoutChangeNoticesCaptureStaysOff) {
    ClipboardFixture f;
    // Has to be set before start(), where the service decides whether it can capture.
    f.clipboard.available = false;
    f.start();
    EXPECT_FALSE(f.service->isPolling());
    f.copyText(QStringLiteral("unseen"));
    EXPECT_TRUE(f.service->history().items().isEmpty());
}

TEST(ClipboardStart, HistoryOffAtStartDropsLoadedUnpinnedItemsAndKeepsPinnedOnes) {
    ClipboardFixture f;
    {
        // The second service below is only made and gets no preferences passed in, so whatever it
        // knows about them comes from the settings.
        f.settings.setValue(OrblyDefaults::clipboardPersistHistory, true);
        f.start(true);
        f.copyText(QStringLiteral("kept"));
        f.service->togglePin(f.service->history().items().front().id);
        f.copyText(QStringLiteral("dropped"));
        // No flush() is called here: what the next service loads was written by the first one on
        // its own, at the latest while it was being closed.
        f.service->shutdown();
        f.service.reset();
    }
    f.settings.setValue(OrblyDefaults::clipboardHistoryEnabled, false);
    // Only make(), without applied preferences: the unpinned item has to go during construction
    // and loading already.
    f.make();
    EXPECT_EQ(f.texts(), QStringList{QStringLiteral("kept")});
}

// MARK: - Persistence and images

TEST(ClipboardImages, DeletingAnImageWhileItsFileIsWrittenDeletesTheFileAfterwards) {
    ClipboardFixture f;
    f.start();
    // The user deletes the item the moment it appears, before its file is written.
    QObject::connect(f.service.get(), &AppClipboardService::historyChanged, f.service.get(), [&f] {
        // Removing the item changes the history as well and may call this slot again; the check
        // ends that when the list is empty.
        if (!f.service->history().items().isEmpty()) {
            f.service->remove(f.service->history().items().front().id);
        }
    });
    f.copyImage(pngBytes(8, 8));
    // Gives the service another turn to delete a file whose write finished after its item was
    // gone.
    f.settle();
    EXPECT_TRUE(f.service->history().items().isEmpty());
    EXPECT_EQ(f.imageFileCount(), 0u);
}

TEST(ClipboardImages, AFailedImageWriteStillCopiesBackFromMemory) {
    ClipboardFixture f;
    std::filesystem::create_directories(f.dir / "Orbly");
    // A plain file takes the folder's path, so the folder cannot be created and each image write
    // fails.
    writeBytes(f.imageFolder(), "a file where the folder should be");
    f.start();
    const QByteArray png = pngBytes(6, 6);
    f.copyImage(png);
    ASSERT_EQ(f.service->history().items().size(), 1);
    // A copy, not a reference, because the next copied text changes the list it came from.
    const ClipboardItem item = f.service->history().items().front();
    // The bytes stay in memory as long as no file holds them, and copyBack() draws on them below.
    EXPECT_TRUE(f.service->hasPendingImage(item.id));
    EXPECT_TRUE(f.service->imageFiles().empty());
    // Replaces the image on the clipboard, so the bytes compared at the end can only come from
    // copyBack().
    f.copyText(QStringLiteral("something else"));
    ASSERT_TRUE(f.service->copyBack(item));
    EXPECT_EQ(f.clipboard.data(UTI::png), png);
}

TEST(ClipboardImages, ImagesAreDeletedAtStartAndAtShutdown) {
    ClipboardFixture f;
    std::filesystem::create_directories(f.imageFolder());
    // Stands for an image left over from an earlier run. No item refers to it, so the start has to
    // delete it.
    writeBytes(f.imageFolder() / "11111111-1111-1111-1111-111111111111.png", "old");
    f.start();
    EXPECT_EQ(f.imageFileCount(), 0u);
    f.copyImage(pngBytes(3, 3));
    EXPECT_EQ(f.imageFileCount(), 1u);
    f.service->shutdown();
    EXPECT_EQ(f.imageFileCount(), 0u);
}

TEST(ClipboardImages, ReconcilingWithoutARemovalPublishesNoThumbnails) {
    ClipboardFixture f;
    f.start();
    f.copyImage(pngBytes(5, 5));
    ASSERT_EQ(f.service->thumbnails().size(), 1u);
    // Attached after the image has its thumbnail, so that first signal is not counted.
    QSignalSpy spy(f.service.get(), &AppClipboardService::thumbnailsChanged);
    f.copyText(QStringLiteral("text"));
    EXPECT_EQ(spy.count(), 0);
    // The image is the older of the two items and so sits at the back. Its removal takes the one
    // thumbnail along and is announced once.
    f.service->remove(f.service->history().items().back().id);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(f.service->thumbnails().empty());
}

TEST(ClipboardImages, ThumbnailsFitIn240PixelsAndNeverGrow) {
    // The longer side decides: 960 to 240 is a quarter, so 480 becomes 120.
    const auto big = makeImageThumbnail(pngBytes(960, 480), 240);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), QSize(240, 120));
    const auto small = makeImageThumbnail(pngBytes(30, 20), 240);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(30, 20));
    EXPECT_FALSE(makeImageThumbnail("junk", 240));
}

TEST(ClipboardPersist, TheHistoryFileHoldsOnlyPersistableItems) {
    ClipboardFixture f;
    f.start(true);
    f.copyText(QStringLiteral("plain"));
    // Writes now what would otherwise be saved later, so the file can be checked at once.
    f.service->flush();
    ASSERT_TRUE(std::filesystem::exists(f.historyFile()));
    // A history of an image, files and a secret leaves nothing to write: the file goes.
    f.service->remove(f.service->history().items().front().id);
    f.copyImage(pngBytes(3, 3));
    f.copy({{UTI::fileURL.toString()}, {}, {}, {}, QList<QUrl>{QUrl::fromLocalFile("/tmp/f.txt")}});
    f.copyText(kToken);
    // Shows that the history is not empty: the file disappears because none of the three items may
    // be written, not because there are no items.
    EXPECT_EQ(f.service->history().items().size(), 3);
    f.service->flush();
    EXPECT_FALSE(std::filesystem::exists(f.historyFile()));
}

TEST(ClipboardPersist, WithoutADataFolderNothingIsWrittenAnywhere) {
    ClipboardFixture f;
    // Set but without a path, so make() does not put the fixture's folder in its place.
    f.persistence = ClipboardPersistence{};
    const auto workingFolder = std::filesystem::current_path();
    // With the working folder moved into the empty temporary one, a write to a relative or empty
    // path would show up there in the last check.
    std::filesystem::current_path(f.dir.path());
    f.start(true);
    f.copyText(QStringLiteral("kept in memory"));
    const QByteArray png = pngBytes(4, 4);
    f.copyImage(png);
    f.clock->advance(2);
    f.service->flush();
    const ClipboardItem image = f.service->history().items().front();
    f.copyText(QStringLiteral("later"));
    EXPECT_TRUE(f.service->copyBack(image));
    EXPECT_EQ(f.clipboard.data(UTI::png), png);
    f.service->shutdown();
    // The working folder belongs to the whole process, so it is put back before the next test. The
    // checks in between do not stop the test, so this line is reached when one fails.
    std::filesystem::current_path(workingFolder);
    EXPECT_TRUE(f.dir.entries().empty());
}

TEST(ClipboardPersist, TheFileBudgetGrowsWithTheNumberOfItems) {
    struct Case {
        int items;
        int textBytes;
        bool allKept;
    };
    // 120 items of 6 KB fit in 1 MiB but not in 512 KiB; 30 items of 20 KB do not fit 512 KiB.
    for (const Case& c : {Case{120, 6000, true}, Case{30, 20000, false}}) {
        SCOPED_TRACE(c.items);
        ClipboardFixture f;
        // Raises the item limit well above 120, so that only the size in bytes can drop items.
        f.settings.setValue(QString::fromLatin1(kClipboardHistorySizeKey), 500);
        f.start(true);
        for (int i = 0; i < c.items; ++i) {
            // The number in front keeps the texts distinct, as equal ones would merge into one
            // item. The letter takes two bytes in UTF-8, so half as many characters give the
            // wanted size: 3000 letters for 6000 bytes.
            f.copyText(QStringLiteral("%1 ").arg(i) + QString(c.textBytes, QChar(u'é')).left(c.textBytes / 2));
        }
        f.service->flush();
        ASSERT_TRUE(std::filesystem::exists(f.historyFile()));
        const auto size = std::filesystem::file_size(f.historyFile());
        // Loaded from disk, so it shows what was saved and not what the service still holds in
        // memory.
        const QList<ClipboardItem> saved = f.service->persistence().load();
        if (c.allKept) {
            EXPECT_EQ(saved.size(), c.items);
            // 120 x 6000 is 720000 bytes, which is only possible if the larger history was given
            // more than 512 KiB.
            EXPECT_GT(size, 524288u);
            EXPECT_LE(size, 1048576u);
        } else {
            EXPECT_LT(saved.size(), c.items);
            // 30 x 20000 is 600000 bytes, but so few items do not raise the budget, and some are
            // left out.
            EXPECT_LE(size, 524288u);
        }
    }
}

}  // namespace
}  // namespace orbly::test
