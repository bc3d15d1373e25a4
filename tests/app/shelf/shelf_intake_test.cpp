/*
 * Feeds drops, pasteboards and clipboard contents to a store made by the fixture and checks what
 * lands on the shelf and in the output folder. File URLs become items at once, under their own
 * paths. Links and text are first written as files, which goes on after the accept call has
 * returned, so the tests call settle() before they look at names, contents or items. The returned
 * bool therefore says that the content was taken, not that a file was written. The beforePlacing
 * hook runs between the choice of a name and the placing of the file, which lets two tests stage a
 * clash of names.
 */
#include "tests/app/shelf/shelf_fixture.h"

#include "kit/foundation/new_file_placement.h"
#include "kit/shelf/shelf_clipping.h"
#include "platform/clipboard/system_clipboard.h"

#include <QFile>
#include <QStringEncoder>

#include <chrono>
#include <thread>

namespace orbly::test {
namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so a comparison
// with expected text fails in either case.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes go in as given, so the caller picks the encoding, and the formats keep the order of
// the list.
DropData drop(std::initializer_list<std::pair<const char*, QByteArray>> formats) {
    DropData data;
    for (const auto& [format, bytes] : formats) {
        data.formats.append({QString::fromLatin1(format), bytes});
    }
    return data;
}

// Encodes in the machine's byte order without a byte order mark. encode() returns a proxy that
// refers to the encoder, so the conversion to QByteArray has to happen here, while the encoder
// lives.
QByteArray utf16(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16);
    return encoder.encode(text);
}

// The anchor is the second of two seeded items, so an insertion before it differs from both
// prepending and appending.
TEST(ShelfIntake, DroppedFilesComeInListOrderBeforeTheAnchorAndTextBesideThemIsIgnored) {
    ShelfFixture f;
    const QList<ShelfItem> seeded = f.seed({f.file("first"), f.file("last")});
    auto store = f.make();
    const QString a = f.file("a b.txt"), b = f.file("b.txt"), c = f.file("c.txt");
    // The list holds a comment line, a web address between two files and a name whose space
    // toEncoded() writes as %20. With files present the web address yields neither an item nor a
    // clipping.
    const QByteArray list = "# from the file manager\r\n" + f.url(a).toEncoded() + "\r\n" + f.url(b).toEncoded() +
                            "\r\nhttps://example.org/\r\n" + f.url(c).toEncoded() + "\r\n";
    EXPECT_TRUE(store->acceptDrop(drop({{"text/uri-list", list}, {"text/plain", "some words"}}),
                                  AppShelfStore::toQUuid(seeded[1].id)));
    EXPECT_EQ(ShelfFixture::paths(*store), (QStringList{seeded[0].path, a, b, c, seeded[1].path}));
    // Without this wait the folder could look empty merely because a writer had not run yet.
    f.settle();
    EXPECT_TRUE(f.outputNames().isEmpty()) << "the text became no clipping";
}

TEST(ShelfIntake, LinksAndTextBecomeClippingsInShelfOutput) {
    ShelfFixture f;
    auto store = f.make();
    // Settling after each drop puts its file on disk before the next one starts, which fixes both
    // the numbering and the order of the items.
    const auto take = [&](const DropData& data) {
        const bool taken = store->acceptDrop(data, std::nullopt);
        f.settle();
        return taken;
    };
    // A browser's link, twice: the second file gets a number.
    const DropData link = drop({{"text/uri-list", "https://example.org/docs/page.html\r\n"},
                                {"text/x-moz-url", utf16(QStringLiteral("https://example.org/docs/page.html\nDocs"))}});
    EXPECT_TRUE(take(link));
    EXPECT_TRUE(take(link));
    // Text alone: an address, a sentence, only white space.
    EXPECT_TRUE(take(drop({{"text/plain", "  https://example.com/a/notes.txt \n"}})));
    // The first line names the file. It ends in a full stop, so adding ".txt" gives "Ana..txt".
    EXPECT_TRUE(take(drop({{"text/plain;charset=utf-8", "Buy milk, then call Ana.\nAnd more."}})));
    // White space is taken but leaves no file: five drops return true in this test and four
    // clippings result.
    EXPECT_TRUE(take(drop({{"text/plain", "  \n\t "}})));
    EXPECT_FALSE(take(drop({{"image/png", "\x89PNG"}})));
    // A source that handed over nothing (it quit before the data was asked for) is refused.
    EXPECT_FALSE(take(drop({{"text/uri-list", ""}, {"text/x-moz-url", ""}, {"text/plain", ""}})));

    const QString out = QString::fromStdString(f.outputFolder().string());
    // This list is in name order, where the space in "page 2" sorts before the dot in
    // "page.webloc"; the shelf below is in order of arrival.
    EXPECT_EQ(f.outputNames(), (QStringList{QStringLiteral("Buy milk, then call Ana..txt"),
                                            QStringLiteral("example.com \u2013 notes.webloc"),
                                            QStringLiteral("example.org \u2013 page 2.webloc"),
                                            QStringLiteral("example.org \u2013 page.webloc")}));
    EXPECT_EQ(ShelfFixture::paths(*store),
              (QStringList{out + QStringLiteral("/example.org \u2013 page.webloc"),
                           out + QStringLiteral("/example.org \u2013 page 2.webloc"),
                           out + QStringLiteral("/example.com \u2013 notes.webloc"),
                           out + QStringLiteral("/Buy milk, then call Ana..txt")}));
    // The file name keeps just host and page, so the full address has to be read back from the
    // file's contents.
    EXPECT_EQ(ShelfClipping::readWebloc(readBytes(store->shelf().items()[0].path)),
              QUrl(QStringLiteral("https://example.org/docs/page.html")));
    EXPECT_EQ(readBytes(store->shelf().items()[3].path), "Buy milk, then call Ana.\nAnd more.");
    // The clipping is readable and writable by its owner and by nobody else.
    EXPECT_EQ(fs::status(store->shelf().items()[3].path.toStdString()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // Each clipping was selected as it came.
    EXPECT_EQ(f.added.size(), 4u);
}

TEST(ShelfIntake, APastedOrStripDroppedLinkIsNamedAfterItsTitle) {
    ShelfFixture f;
    auto store = f.make();
    // The second line of this format is the title. The drop test above gives one too, "Docs", yet
    // its file is named after host and page.
    const DropData link =
        drop({{"text/x-moz-url", utf16(QStringLiteral("https://example.org/x?id=4\nRelease notes: 4.0"))}});
    // The colon of the title cannot stay in the file name and becomes a hyphen: "Release notes:
    // 4.0" gives "Release notes- 4.0".
    EXPECT_TRUE(store->acceptPasteboard(ShelfPasteboard::fromDrop(link), std::nullopt, std::nullopt));
    f.settle();
    EXPECT_EQ(f.outputNames(), QStringList{QStringLiteral("Release notes- 4.0.webloc")});
}

TEST(ShelfIntake, PastesReadTheClipboard) {
    // Declared before the fixture, so it is destroyed after it and the pointer the fixture holds
    // stays valid.
    platform::FakeSystemClipboard clipboard;
    ShelfFixture f;
    f.clipboard = &clipboard;
    auto store = f.make();
    // Nothing usable.
    clipboard.setContents({});
    EXPECT_FALSE(store->acceptClipboard());
    // Blank text is refused here, unlike in a drop, where it is taken and yields nothing.
    clipboard.setContents({{QStringLiteral("text/plain")}, QStringLiteral(" \n"), {}, {}, {}});
    EXPECT_FALSE(store->acceptClipboard());
    // Copied files.
    const QString a = f.file("a.txt"), b = f.file("b.txt");
    // Copied files are read from the last field, the URL objects. They need no settle(), since
    // nothing is written for them.
    clipboard.setContents({{QStringLiteral("text/uri-list")}, {}, {}, {}, QList<QUrl>{f.url(a), f.url(b)}});
    EXPECT_TRUE(store->acceptClipboard());
    EXPECT_EQ(ShelfFixture::paths(*store), (QStringList{a, b}));
    // Copied text.
    clipboard.setContents({{QStringLiteral("text/plain")}, QStringLiteral("a note"), {}, {}, {}});
    EXPECT_TRUE(store->acceptClipboard());
    f.settle();
    // One name in the folder also shows that the two copied files were listed where they are and
    // not copied into the output folder.
    EXPECT_EQ(f.outputNames(), QStringList{QStringLiteral("a note.txt")});
}

TEST(ShelfIntake, AFileThatTakesAClippingsNameWhileItIsWrittenIsKept) {
    ShelfFixture f;
    // Another writer (a second clipping, a scripted Add Files copy) places its file under
    // the same name after this clipping's name was as good as chosen.
    f.beforePlacing = [](const fs::path& folder, const QString& name) {
        // ASSERT_TRUE leaves just this lambda when it fails; the test is marked failed but runs
        // on.
        ASSERT_TRUE(writeNewFile(folder, name.toStdString(), "the other one"));
    };
    auto store = f.make();
    EXPECT_TRUE(store->acceptDrop(drop({{"text/plain", "first words"}}), std::nullopt));
    f.settle();
    EXPECT_EQ(f.outputNames(), (QStringList{QStringLiteral("first words 2.txt"), QStringLiteral("first words.txt")}));
    const QString out = QString::fromStdString(f.outputFolder().string());
    // The other writer's file must keep its contents: the clipping steps aside to "first words
    // 2.txt" instead of overwriting.
    EXPECT_EQ(readBytes(out + QStringLiteral("/first words.txt")), "the other one");
    EXPECT_EQ(readBytes(out + QStringLiteral("/first words 2.txt")), "first words");
    // The item has to carry the name really used, not the one chosen before the clash.
    EXPECT_EQ(ShelfFixture::paths(*store), QStringList{out + QStringLiteral("/first words 2.txt")});
}

TEST(ShelfIntake, TwoClippingsOfOneNameWrittenAtOnceAreBothKept) {
    ShelfFixture f;
    const fs::path other = f.outputFolder() / "same words.txt";
    // The first clipping's writer waits, its bytes on disk, until the second has placed its
    // file under the name both want.
    f.beforePlacing = [&](const fs::path&, const QString&) {
        // Waits at most 3000 times 10 ms, about 30 seconds, so a second clipping that never
        // arrives fails the checks below instead of hanging the test.
        for (int i = 0; i < 3000 && !fs::exists(other); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    auto first = f.make();
    // Cleared between the two make() calls, so the first store waits in the hook and the second
    // does not.
    f.beforePlacing = nullptr;
    // The second store needs a queue of its own. On a shared serial queue its write would stand
    // behind the first writer, which is waiting for that very write.
    auto secondQueue = std::make_shared<SerialQueue>("test.shelf.clip2", f.clock);
    auto second = f.make(secondQueue);
    EXPECT_TRUE(first->acceptDrop(drop({{"text/plain", "same words\nfrom the first"}}), std::nullopt));
    EXPECT_TRUE(second->acceptDrop(drop({{"text/plain", "same words\nfrom the second"}}), std::nullopt));
    // Waited for by itself, as it is not the fixture's own queue; its file is what releases the
    // first writer.
    secondQueue->waitUntilIdle();
    f.settle();
    const QString out = QString::fromStdString(f.outputFolder().string());
    EXPECT_EQ(f.outputNames(), (QStringList{QStringLiteral("same words 2.txt"), QStringLiteral("same words.txt")}));
    // The second lines differ, so the contents tell which clipping got which name: the one placed
    // first keeps the plain name.
    EXPECT_EQ(readBytes(out + QStringLiteral("/same words.txt")), "same words\nfrom the second");
    EXPECT_EQ(readBytes(out + QStringLiteral("/same words 2.txt")), "same words\nfrom the first");
    EXPECT_EQ(ShelfFixture::paths(*first), QStringList{out + QStringLiteral("/same words 2.txt")});
    EXPECT_EQ(ShelfFixture::paths(*second), QStringList{out + QStringLiteral("/same words.txt")});
}

TEST(ShelfIntake, AClippingThatCannotBeWrittenAddsNothing) {
    ShelfFixture f;
    auto store = f.make();
    // "Shelf Output" cannot be made: its parent is a file.
    fs::remove_all(f.dir / "Orbly");
    // The temporary stream closes at the end of this statement, so the blocking file is in place
    // before the drop.
    std::ofstream(f.dir / "Orbly") << "in the way";
    // The drop is still accepted, because the write fails later on; the failure shows as no item
    // and no call to the added recorder.
    EXPECT_TRUE(store->acceptDrop(drop({{"text/plain", "words"}}), std::nullopt));
    f.settle();
    EXPECT_TRUE(store->shelf().items().isEmpty());
    EXPECT_TRUE(f.added.empty());
}

}  // namespace
}  // namespace orbly::test
