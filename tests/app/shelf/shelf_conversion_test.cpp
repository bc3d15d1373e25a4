/*
 * Drives the shelf's conversions on real files in a temporary folder and judges them by the
 * returned outputs and message, the error and what is left on disk. Archives are cross-checked by
 * separate programs: makeZip builds odd or hostile inputs with python, while zipNames and
 * unzipListing read results back without the shelf's own code. Tests on ConversionFixture share
 * its output folder and cancel token, so loops that expect certain names empty the folder first,
 * and a cancelled token stays cancelled for the rest of its test. Image, text, PDF and media
 * actions get small callbacks that write a few bytes in place of real work.
 */
#include "app/shelf/shelf_archive.h"
#include "app/shelf/shelf_conversion.h"
#include "tests/support/temp_dir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <fstream>
#include <thread>
#include <sstream>

namespace orbly::test {
namespace {

namespace fs = std::filesystem;

// Makes missing parent folders first, since an ofstream creates a file but not its folder. The
// unnamed stream is closed at the end of its statement, so the bytes are on disk before the next
// call reads them.
void write(const fs::path& path, const std::string& bytes = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, so comparing with non-empty text also proves that the
// file exists.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Decodes the path as UTF-8, so a name with other bytes, such as the Latin-1 one further down,
// would not survive it. Such names stay in fs::path or std::string.
QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Runs python3 with a script; its standard output.
QString python(const QString& script, const QStringList& arguments = {}) {
    // The checks are EXPECT because ASSERT returns without a value and does not compile in a
    // function that returns one. After a failure the caller still gets whatever the script
    // printed. With -c, the first of the arguments is sys.argv[1].
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The archive's member names as python's zipfile reads them, sorted, after a CRC check.
QStringList zipNames(const fs::path& archive) {
    // testzip returns the first damaged member or None, so a bad checksum trips the assert and the
    // exit code check in python() fails. Python sorts by code point, which puts "a 2.txt" before
    // "a.txt" because a space (0x20) comes before a dot (0x2E); expected lists have to follow that
    // order.
    const QString out = python(QStringLiteral("import sys, zipfile\n"
                                              "z = zipfile.ZipFile(sys.argv[1])\n"
                                              "assert z.testzip() is None\n"
                                              "print('\\n'.join(sorted(z.namelist())))"),
                               {q(archive)});
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What Info-ZIP's unzip lists; fails the test when it cannot read the archive.
QString unzipListing(const fs::path& archive) {
    QProcess process;
    process.start(QStringLiteral("unzip"), {QStringLiteral("-l"), q(archive)});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Writes a zip whose members are (name, bytes) pairs; a bytes value starting with "->"
// makes a symbolic-link member pointing at the rest.
void makeZip(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& members) {
    fs::create_directories(archive.parent_path());
    // Names and bytes alternate after the archive's path, so the script pairs argv[2] with
    // argv[3], argv[4] with argv[5] and so on. They travel through QString and a command line, so
    // they have to be UTF-8 text without NUL bytes.
    QStringList arguments{q(archive)};
    for (const auto& [name, bytes] : members) {
        arguments << QString::fromStdString(name) << QString::fromStdString(bytes);
    }
    // The upper 16 bits of external_attr hold the Unix file mode, hence the shift, and
    // create_system 3 marks a member as made on Unix. For "->/tmp/x" the arrow is cut off and
    // "/tmp/x" becomes the member's data, which is where a zip keeps a link's target. Mode 'w'
    // replaces an archive of the same name, so loops can reuse one path.
    python(QStringLiteral("import sys, zipfile, stat\n"
                          "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                          "a = sys.argv[2:]\n"
                          "for name, data in zip(a[0::2], a[1::2]):\n"
                          "    info = zipfile.ZipInfo(name)\n"
                          "    if data.startswith('->'):\n"
                          "        info.create_system = 3\n"
                          "        info.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
                          "        data = data[2:]\n"
                          "    elif name.endswith('/'):\n"
                          "        info.external_attr = (stat.S_IFDIR | 0o755) << 16\n"
                          "    else:\n"
                          "        info.external_attr = 0o644 << 16\n"
                          "    z.writestr(info, data)\n"
                          "z.close()"),
           arguments);
}

// Lists one level, hidden names included, so leftover temporary files show up. A missing folder
// gives the same empty set as an empty one: comparing with {} says that nothing was left, not that
// the folder exists.
std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> result;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            result.insert(entry.path().filename().string());
        }
    }
    return result;
}

// dir has to stay ahead of out and in, which are built from it, because members are initialised in
// order of declaration. GoogleTest makes a new fixture for each test, so neither files nor a
// cancelled token carry over to the next. out does not exist at first; the conversion makes it.
struct ConversionFixture : ::testing::Test {
    testing::TempDir dir;
    fs::path out = dir / "Shelf Output";
    fs::path in = dir / "in";
    ShelfCancelToken token;

    // Reads out at the time of the call, so a test may point it elsewhere first. Without
    // converters an action that needs one, such as convertToJPEG, fails; zip and unzip need none.
    ShelfConversionExpected<ShelfConversionResult> run(ShelfAction action, const QStringList& items,
                                                       const ShelfConverters& converters = {}) {
        return performShelfConversion(action, items, out, token, [](double) {}, converters);
    }
};

TEST(ShelfCancelTokenTest, HandlersRunOnceInOrderAndLateOnesAtOnce) {
    ShelfCancelToken token;
    std::vector<int> calls;
    token.onCancel([&] { calls.push_back(1); });
    // A handler may read the token: the lock is not held while handlers run.
    token.onCancel([&] { calls.push_back(token.isCancelled() ? 2 : -2); });
    EXPECT_FALSE(token.isCancelled());
    // The list would hold -2 if the handlers ran before the token counted as cancelled. The second
    // cancel must add nothing, so the list stays 1, 2; a handler added afterwards runs inside
    // onCancel itself and makes it 1, 2, 3.
    token.cancel();
    token.cancel();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    token.onCancel([&] { calls.push_back(3); });
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
}

TEST_F(ConversionFixture, ZipsOneFolderUnderItsOwnName) {
    write(in / "Photos" / "one.jpg", "1");
    write(in / "Photos" / "deep" / "two.jpg", "22");
    const auto result = run(ShelfAction::zip, {q(in / "Photos")});
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->outputs, QStringList{q(out / "Photos.zip")});
    // The whole list is compared, so an extra member fails too. Folders have entries of their own
    // with a trailing slash, and the chosen folder's name stays in front: two.jpg is
    // Photos/deep/two.jpg, not deep/two.jpg.
    EXPECT_EQ(zipNames(out / "Photos.zip"),
              (QStringList{"Photos/", "Photos/deep/", "Photos/deep/two.jpg", "Photos/one.jpg"}));
    EXPECT_TRUE(unzipListing(out / "Photos.zip").contains(QStringLiteral("Photos/deep/two.jpg")));
}

TEST_F(ConversionFixture, ZipsSeveralItemsAtTheRootWithFreeNamesAndNoStagingLeft) {
    write(in / "x" / "a.txt", "from x");
    write(in / "y" / "a.txt", "from y");
    write(in / "b.png", "png");
    // Taking the usual name in advance forces the next free one, Archive 2.zip, and the older file
    // must keep its bytes. Names inside the archive follow the same pattern: of the two a.txt
    // files the second in item order, the one from y, becomes "a 2.txt".
    write(out / "Archive.zip", "someone else's");
    const auto result = run(ShelfAction::zip, {q(in / "x" / "a.txt"), q(in / "y" / "a.txt"), q(in / "b.png")});
    ASSERT_TRUE(result.has_value());
    const fs::path archive = out / "Archive 2.zip";
    ASSERT_EQ(result->outputs, QStringList{q(archive)});
    EXPECT_EQ(read(out / "Archive.zip"), "someone else's");
    EXPECT_EQ(zipNames(archive), (QStringList{"a 2.txt", "a.txt", "b.png"}));
    EXPECT_TRUE(unzipListing(archive).contains(QStringLiteral("a 2.txt")));
    // A staging folder or temporary archive left behind, hidden or not, would be a third name
    // here.
    EXPECT_EQ(names(out), (std::set<std::string>{"Archive.zip", "Archive 2.zip"}));
    EXPECT_TRUE(result->message.startsWith(QStringLiteral("Zipped 3 items \u00B7 "))) << result->message.toStdString();
    // The end of the message is not pinned down; the greater length proves that something follows
    // the separator.
    EXPECT_GT(result->message.size(), QStringLiteral("Zipped 3 items \u00B7 ").size());
    // The copies keep their contents through the round trip.
    const QString second = python(QStringLiteral("import sys, zipfile\n"
                                                 "print(zipfile.ZipFile(sys.argv[1]).read('a 2.txt').decode())"),
                                  {q(archive)});
    EXPECT_EQ(second.trimmed(), QStringLiteral("from y"));
}

TEST_F(ConversionFixture, UnzipPlacesTheOneEntryOrAFolderNamedAfterTheArchive) {
    // taken lists folders made in the output folder beforehand, output is the name the result has
    // to get, and inside is what that folder has to hold.
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> members;
        std::vector<std::string> taken;
        std::string output;
        std::set<std::string> inside;
    };
    // A __MACOSX folder is dropped and does not count as an entry, so Docs beside it is a lone
    // entry and comes out as Docs. Two files have no folder in common and go into Pack, named
    // after Pack.zip. A .DS_Store is kept with the files beside it. With nothing but __MACOSX in
    // the archive the run still succeeds and gives an empty Pack.
    const std::vector<Case> cases = {
        {"one folder beside __MACOSX", {{"Docs/a.txt", "a"}, {"__MACOSX/Docs/._a.txt", "r"}}, {}, "Docs", {"a.txt"}},
        {"the folder's name taken", {{"Docs/a.txt", "a"}, {"__MACOSX/x", "r"}}, {"Docs"}, "Docs 2", {"a.txt"}},
        {"two files", {{"a.txt", "a"}, {"b.txt", "b"}}, {}, "Pack", {"a.txt", "b.txt"}},
        {"several beside .DS_Store", {{"a.txt", "a"}, {"b.txt", "b"}, {".DS_Store", "d"}}, {}, "Pack",
         {"a.txt", "b.txt", ".DS_Store"}},
        {"only __MACOSX", {{"__MACOSX/x", "r"}}, {}, "Pack", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without a clean folder, Pack from one case would still be there in the next, which would
        // then come out as Pack 2.
        fs::remove_all(out);
        fs::create_directories(out);
        for (const std::string& name : c.taken) {
            fs::create_directories(out / name);
        }
        makeZip(in / "Pack.zip", c.members);
        const auto result = run(ShelfAction::unzip, {q(in / "Pack.zip")});
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outputs, QStringList{q(out / c.output)});
        EXPECT_EQ(result->message, QStringLiteral("Unzipped Pack.zip"));
        EXPECT_EQ(names(out / c.output), c.inside);
        // Folders that were there before must remain beside the new one: in the second case the
        // set is Docs and "Docs 2".
        std::set<std::string> expected(c.taken.begin(), c.taken.end());
        expected.insert(c.output);
        EXPECT_EQ(names(out), expected);
    }
}

TEST_F(ConversionFixture, UnzipRefusesArchivesThatReachOutside) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> members;
    };
    // The target is a real folder, so a write to the absolute path or through the link could
    // succeed. An empty folder at the end therefore shows a refusal and not a write that failed
    // for want of a folder.
    const std::string outside = (dir / "outside").string();
    fs::create_directories(outside);
    // Two cases put a harmless ok.txt first, so a good member precedes the bad one and must not
    // remain either. In the third the link comes first, and link/evil would be written through it
    // into the outer folder.
    const std::vector<Case> cases = {
        {"a parent step", {{"ok.txt", "ok"}, {"../evil", "evil"}}},
        {"an absolute path", {{"ok.txt", "ok"}, {outside + "/evil", "evil"}}},
        {"a file through a link", {{"link", "->" + outside}, {"link/evil", "evil"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(out);
        makeZip(in / "bad.zip", c.members);
        const auto result = run(ShelfAction::unzip, {q(in / "bad.zip")});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), ShelfConversionError::failed());
        // Where evil would land depends on the folder that members are unpacked in: "../evil" from
        // a folder inside out ends up in out, and from out itself in dir. Those places, the outer
        // folder and the archive's own folder are checked.
        EXPECT_EQ(names(out), std::set<std::string>{});
        EXPECT_EQ(names(outside), std::set<std::string>{});
        EXPECT_FALSE(fs::exists(dir / "evil"));
        EXPECT_FALSE(fs::exists(in / "evil"));
    }
}

// Names of every kind round-trip: UTF-8 ones marked UTF-8, one that is no UTF-8 (Latin-1
// bytes, as old disks and other systems leave them) unmarked with its bytes as they are,
// so other programs open the archive and the shelf's own unzip gives the same names back.
TEST_F(ConversionFixture, ZipAndUnzipKeepNamesThatAreAndAreNotUtf8) {
    // In the third name \xe9 is the single Latin-1 byte for é, and the hyphen after it ends the
    // hex escape. In the first name é is the two UTF-8 bytes C3 A9.
    const std::vector<std::string> files = {"café.txt", "日本語 🎉.txt", "caf\xe9-latin1.txt", "plain.txt"};
    for (const std::string& name : files) {
        // Each file holds its own name, so the read at the end catches contents that ended up
        // under another name.
        write(in / "Mixed" / name, name);
    }
    const auto zipped = run(ShelfAction::zip, {q(in / "Mixed")});
    ASSERT_TRUE(zipped.has_value());
    // The UTF-8 mark and the stored bytes (zipfile reads unmarked names as code page 437).
    const QString listed =
        python(QStringLiteral("import sys, zipfile\n"
                              "z = zipfile.ZipFile(sys.argv[1])\n"
                              "assert z.testzip() is None\n"
                              "for i in sorted(z.infolist(), key=lambda i: i.filename):\n"
                              "    raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')\n"
                              "    print(i.flag_bits & 0x800 and 'utf8' or 'raw', raw.hex())"),
               {zipped->outputs.value(0)});
    QStringList expected;
    for (const std::string& name : std::vector<std::string>{"Mixed/", "Mixed/caf\xe9-latin1.txt", "Mixed/café.txt",
                                                            "Mixed/plain.txt", "Mixed/日本語 🎉.txt"}) {
        // A plain ASCII name needs no mark, so it is expected as raw. Looking for the byte E9
        // tells the Latin-1 name from the UTF-8 ones because none of those contains it; a name
        // added here has to keep that true.
        const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        const bool utf8 = !ascii && name.find('\xe9') == std::string::npos;
        expected.append(QString::fromLatin1(utf8 ? "utf8 " : "raw ") + QString::fromLatin1(QByteArray::fromStdString(name).toHex()));
    }
    // Python sorted by decoded text and this sorts by stored bytes, which for these names gives
    // the same order. By bytes, C3 A9 in café comes before E9; as text, é (U+00E9) comes before Θ
    // (U+0398), which is what code page 437 makes of E9. section picks the hex after the space, so
    // the prefix has no influence.
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return QByteArray::fromHex(a.section(u' ', 1).toLatin1()) < QByteArray::fromHex(b.section(u' ', 1).toLatin1());
    });
    EXPECT_EQ(listed.split(u'\n', Qt::SkipEmptyParts), expected);

    fs::rename(out / "Mixed.zip", in / "Mixed.zip");
    const auto unzipped = run(ShelfAction::unzip, {q(in / "Mixed.zip")});
    ASSERT_TRUE(unzipped.has_value());
    EXPECT_EQ(unzipped->outputs, QStringList{q(out / "Mixed")});
    // Compared as the file system's own bytes, since q() would lose the Latin-1 one.
    EXPECT_EQ(names(out / "Mixed"), std::set<std::string>(files.begin(), files.end()));
    for (const std::string& name : files) {
        EXPECT_EQ(read(out / "Mixed" / name), name);
    }
}

TEST(ShelfArchiveLimit, AnUnzipMayWriteAHundredTimesTheArchiveAndAtLeastAGibibyteWithinTheFreeSpace) {
    constexpr std::int64_t mib = std::int64_t(1) << 20;
    constexpr std::int64_t gib = std::int64_t(1) << 30;
    // The rows pin down this rule: the larger of 100 times the archive and 1 GiB, but no more than
    // the free space less 256 MiB when that space is known. 4 MiB gives 400 MiB, so 1 GiB applies;
    // 20 MiB gives 2000 MiB. With 600 MiB free the answer is 600 - 256 = 344 MiB; with 100 MiB the
    // difference is negative and becomes 0. In the last row the product would overflow 64 bits, so
    // the answer stops at the largest value.
    const struct {
        std::int64_t archive;
        std::optional<std::int64_t> free;
        std::int64_t limit;
    } cases[] = {
        {4 * mib, std::nullopt, gib},
        {20 * mib, std::nullopt, 2000 * mib},
        {20 * mib, 100 * gib, 2000 * mib},
        {4 * mib, 600 * mib, 344 * mib},
        {4 * mib, 100 * mib, 0},
        {std::numeric_limits<std::int64_t>::max() / 2, std::nullopt, std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShelfArchive::unzipLimit(c.archive, c.free), c.limit) << c.archive;
    }
}

// Small archives of zeros that unpack to far more: one large member, and many members of
// which each alone fits. Both stop at the limit and leave nothing behind.
TEST_F(ConversionFixture, AnUnzipThatPassesItsLimitStopsAndLeavesNothing) {
    fs::create_directories(in);
    // The limit below is 16 MiB. one.zip has a single member of 64 MiB, so the limit has to hold
    // within a member. many.zip has 8 members of 4 MiB, 32 MiB together, so the count has to run
    // on from member to member and not restart.
    const struct {
        const char* name;
        int members;
        int mibEach;
    } cases[] = {{"one.zip", 1, 64}, {"many.zip", 8, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path bomb = in / c.name;
        // small.txt is written first, so a member that fits precedes those that pass the limit,
        // and it must not remain either.
        python(QStringLiteral("import sys, zipfile\n"
                              "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                              "z.writestr('small.txt', b'fine')\n"
                              "for i in range(int(sys.argv[2])):\n"
                              "    z.writestr('zeros %d.bin' % i, bytes(int(sys.argv[3]) << 20))\n"
                              "z.close()"),
               {q(bomb), QString::number(c.members), QString::number(c.mibEach)});
        // Guards the premise: zeros deflate about a thousand to one, so even 64 MiB stays well
        // below 1 MiB.
        ASSERT_LT(fs::file_size(bomb), 1 << 20);
        // unzipArchive is called directly, without performShelfConversion, which would make the
        // folder. Passing the limit as a number keeps the test independent of the free space and
        // of the 1 GiB minimum.
        fs::create_directories(out);
        const auto result = ShelfArchive::unzipArchive(q(bomb), out, token, 16 << 20);
        ASSERT_FALSE(result.has_value());
        // The error carries the limit, so the comparison also checks the number that is reported.
        EXPECT_EQ(result.error(), ShelfConversionError::tooLarge(16 << 20));
        EXPECT_EQ(names(out), std::set<std::string>{});
        // With room for it, the same archive unzips.
        const auto roomy = ShelfArchive::unzipArchive(q(bomb), out, token, 128 << 20);
        ASSERT_TRUE(roomy.has_value());
        EXPECT_EQ(fs::file_size(*roomy / "zeros 0.bin"), std::uintmax_t(c.mibEach) << 20);
        fs::remove_all(out);
    }
}

TEST_F(ConversionFixture, UnzipOfACorruptArchiveFailsAndLeavesNothing) {
    // Begins with the signature of a zip member, so the first bytes look right, but no archive
    // structure follows.
    write(in / "broken.zip", "PK\x03\x04 this is not really a zip archive at all");
    const auto result = run(ShelfAction::unzip, {q(in / "broken.zip")});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ShelfConversionError::failed());
    EXPECT_EQ(names(out), std::set<std::string>{});
}

TEST_F(ConversionFixture, ACancelledTokenStopsArchivesAndLeavesNothing) {
    write(in / "a.txt");
    write(in / "b.txt");
    makeZip(in / "Pack.zip", {{"a.txt", "a"}, {"b.txt", "b"}});
    // The cancel comes before the first run and holds for the three that follow: one item, two
    // items and an unzip. The sources are valid, which leaves the token as the reason for the
    // failures.
    token.cancel();
    for (const QStringList& items : {QStringList{q(in / "a.txt")}, QStringList{q(in / "a.txt"), q(in / "b.txt")}}) {
        const auto zipped = run(ShelfAction::zip, items);
        ASSERT_FALSE(zipped.has_value());
        EXPECT_EQ(zipped.error(), ShelfConversionError::cancelled());
    }
    const auto unzipped = run(ShelfAction::unzip, {q(in / "Pack.zip")});
    ASSERT_FALSE(unzipped.has_value());
    EXPECT_EQ(unzipped.error(), ShelfConversionError::cancelled());
    EXPECT_EQ(names(out), std::set<std::string>{});
}

// A cancel from another thread while a big file is being written stops the archive within
// a chunk and removes the partial file.
TEST_F(ConversionFixture, ACancelWhileZippingRemovesThePartialArchive) {
    fs::create_directories(in);
    {
        std::ofstream big(in / "big.bin", std::ios::binary);
        // Seeking to one byte before 1 GiB and writing a single byte makes a file of 1 GiB that
        // takes little disk space where the file system keeps holes. Its size keeps the zip busy
        // long enough to be cancelled midway. The enclosing block closes the stream before the
        // worker starts.
        big.seekp((1LL << 30) - 1);
        big.put('x');
    }
    // The outer optional says that the worker stored a result, the inner one whether the
    // conversion succeeded. It is read after join, so it needs no lock.
    std::optional<ShelfConversionExpected<ShelfConversionResult>> result;
    std::thread worker([&] { result = run(ShelfAction::zip, {q(in / "big.bin")}); });
    // A file with this prefix in the output folder is the sign that writing has begun. The test
    // depends on that prefix: under another name the wait below would run for its full minute,
    // 6000 steps of 10 ms.
    const auto writing = [&] {
        for (const std::string& name : names(out)) {
            if (name.starts_with(".zip-write-")) {
                return true;
            }
        }
        return false;
    };
    for (int i = 0; i < 6000 && !writing(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // EXPECT and not ASSERT: returning here would destroy a thread that is still joinable, which
    // ends the process through std::terminate.
    EXPECT_TRUE(writing());
    token.cancel();
    worker.join();
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), ShelfConversionError::cancelled());
    EXPECT_EQ(names(out), std::set<std::string>{});
}

TEST_F(ConversionFixture, QuickActionsAndEmptyItemsFailAfterTheFolderIsMade) {
    write(in / "a.txt");
    for (const ShelfAction action : {ShelfAction::copyPath, ShelfAction::reveal, ShelfAction::share}) {
        // Removing the folder in each round keeps the last check from passing on the previous
        // round's folder. These actions yield no file and are refused, yet the folder is there
        // afterwards, so it is made before the refusal.
        fs::remove_all(out);
        const auto result = run(action, {q(in / "a.txt")});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), ShelfConversionError::failed());
        EXPECT_TRUE(fs::is_directory(out));
    }
    EXPECT_EQ(run(ShelfAction::zip, {}).error(), ShelfConversionError::failed());
}

TEST_F(ConversionFixture, AnOutputFolderThatCannotBeMadeIsTheFileSystemsError) {
    write(dir / "file");
    // A path below a regular file cannot become a folder, whatever the user's rights. The item
    // itself exists, which leaves the folder as the cause.
    out = dir / "file" / "Shelf Output";
    const auto result = run(ShelfAction::zip, {q(dir / "file")});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ShelfConversionError::Kind::system);
}

// Two conversions that want one name: the second one starts and finishes while the first
// is still writing. Neither output replaces the other.
TEST_F(ConversionFixture, OutputsWantingOneNameNeverReplaceEachOther) {
    write(in / "photo.png", "png source");
    write(in / "photo.jpg", "jpeg source");
    ShelfConverters converters;
    bool nested = false;
    std::optional<ShelfConversionExpected<ShelfConversionResult>> inner;
    // The outer run calls this for photo.png; it writes its temporary file and then runs a whole
    // conversion of photo.jpg, which calls it again. nested is set before that inner run, or the
    // calls would never end.
    converters.convertImage = [&](const QString& item, const ImageExportPlan&, const fs::path& temporary,
                                  ShelfCancelToken&) -> ShelfConversionExpected<ShelfConverters::ImageWritten> {
        write(temporary, "converted " + item.toStdString());
        if (!nested) {
            nested = true;
            ShelfCancelToken other;
            inner = performShelfConversion(ShelfAction::convertToPNG, {q(in / "photo.jpg")}, out, other,
                                           [](double) {}, converters);
        }
        return ShelfConverters::ImageWritten{1000, 500};
    };
    const auto outer = run(ShelfAction::convertToPNG, {q(in / "photo.png")}, converters);
    ASSERT_TRUE(outer.has_value());
    ASSERT_TRUE(inner && inner->has_value());
    // A name is settled when the finished file is put in place, not when a run begins. The inner
    // run finishes first and gets photo.png; the outer one then finds that name taken and gets
    // "photo 2.png". The contents compared below show which source ended up under which name.
    EXPECT_EQ((*inner)->outputs, QStringList{q(out / "photo.png")});
    EXPECT_EQ(outer->outputs, QStringList{q(out / "photo 2.png")});
    EXPECT_EQ(read(out / "photo.png"), "converted " + (in / "photo.jpg").string());
    EXPECT_EQ(read(out / "photo 2.png"), "converted " + (in / "photo.png").string());
    EXPECT_EQ(names(out), (std::set<std::string>{"photo.png", "photo 2.png"}));
    EXPECT_TRUE(outer->message.startsWith(QStringLiteral("Converted to PNG \u00B7 "))) << outer->message.toStdString();
}

TEST_F(ConversionFixture, MessagesOfTheOtherConversions) {
    write(in / "scan.png", "scan");
    write(in / "movie.mov", std::string(200, 'm'));
    ShelfConverters converters;
    // nullopt means that no text was found. Other files give 1233 letters and one family emoji,
    // three people joined by two U+200D. Counted as a reader sees it, the emoji is one character,
    // so the message says 1,234; counting UTF-16 units would give 1233 + 8 = 1,241.
    converters.recognizeFileText = [](const QString& item, ShelfCancelToken&) -> std::optional<QString> {
        if (item.endsWith(QStringLiteral("blank.png"))) {
            return std::nullopt;
        }
        return QString(1233, QLatin1Char('a')) + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    };
    // Reports as many pages as there are items, so one converter yields both the singular and the
    // plural message below. It returns the wanted name but writes its bytes to the temporary path.
    converters.makePDF = [](const QStringList& items, const fs::path& temporary, ShelfCancelToken&,
                            const ShelfConversionProgress&) -> ShelfConversionExpected<ShelfConverters::PagesWritten> {
        write(temporary, "pdf");
        return ShelfConverters::PagesWritten{"Images.pdf", items.size()};
    };
    converters.exportPDFPages = [](const QString&, const fs::path& temporary, ShelfCancelToken&,
                                   const ShelfConversionProgress&)
        -> ShelfConversionExpected<ShelfConverters::PagesWritten> {
        write(temporary, "png");
        return ShelfConverters::PagesWritten{"scan.png", 1};
    };
    converters.exportMedia = [](const QString&, const MediaExportPlan&, const fs::path& temporary, ShelfCancelToken&,
                                const ShelfConversionProgress&) -> ShelfConversionExpected<void> {
        write(temporary, std::string(100, 'a'));
        return {};
    };
    converters.convertImage = [](const QString&, const ImageExportPlan&, const fs::path& temporary,
                                 ShelfCancelToken&) -> ShelfConversionExpected<ShelfConverters::ImageWritten> {
        write(temporary, "small");
        return ShelfConverters::ImageWritten{2000, 1000};
    };

    const auto text = run(ShelfAction::extractText, {q(in / "scan.png")}, converters);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->message, QStringLiteral("Copied 1,234 characters"));
    EXPECT_EQ(text->outputs, QStringList{q(out / "scan (text).txt")});
    ASSERT_TRUE(text->clipboardText.has_value());
    EXPECT_EQ(read(out / "scan (text).txt"), text->clipboardText->toStdString());

    write(in / "blank.png");
    const auto none = run(ShelfAction::extractText, {q(in / "blank.png")}, converters);
    // Finding no text is a success, not an error: the run has a value, but it names no output and
    // offers nothing for the clipboard.
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->message, QStringLiteral("No text found in blank.png"));
    EXPECT_TRUE(none->outputs.isEmpty());
    EXPECT_FALSE(none->clipboardText.has_value());

    EXPECT_EQ(run(ShelfAction::imagesToPDF, {q(in / "scan.png")}, converters)->message,
              QStringLiteral("Made PDF \u00B7 1 page"));
    EXPECT_EQ(run(ShelfAction::imagesToPDF, {q(in / "scan.png"), q(in / "scan.png")}, converters)->message,
              QStringLiteral("Made PDF \u00B7 2 pages"));
    EXPECT_EQ(run(ShelfAction::pdfToPNGs, {q(in / "scan.png")}, converters)->message,
              QStringLiteral("Exported 1 page as PNG"));
    const auto compressed = run(ShelfAction::compressImage, {q(in / "scan.png")}, converters);
    EXPECT_EQ(compressed->outputs, QStringList{q(out / "scan (compressed).jpg")});
    EXPECT_TRUE(compressed->message.startsWith(QStringLiteral("Compressed \u00B7 "))) << compressed->message.toStdString();
    const auto hevc = run(ShelfAction::videoToHEVC, {q(in / "movie.mov")}, converters);
    EXPECT_EQ(hevc->outputs, QStringList{q(out / "movie (HEVC).mov")});
    EXPECT_TRUE(hevc->message.startsWith(QStringLiteral("Converted to HEVC \u00B7 "))) << hevc->message.toStdString();
    // Without its converter an action fails and leaves no hidden file behind.
    EXPECT_EQ(run(ShelfAction::convertToJPEG, {q(in / "scan.png")}).error(), ShelfConversionError::failed());
    // The folder has been through the runs above as well, so this loop also catches hidden files
    // left by those that succeeded.
    for (const std::string& name : names(out)) {
        EXPECT_NE(name.front(), '.') << name;
    }
}

}  // namespace
}  // namespace orbly::test
