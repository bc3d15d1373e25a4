#include "kit/clipboard/clipboard_image_store.h"

#include "tests/support/temp_dir.h"

#include "clipboard_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using orbly::testing::modeOf;
using orbly::testing::readBytes;
using orbly::testing::writeBytes;

class ClipboardImageStoreTest : public ::testing::Test {
protected:
    orbly::testing::TempDir temp;
    ClipboardImageStore store{ClipboardImageStore::defaultDirectory(temp.path())};
    Uuid id = *Uuid::parse("6F9619FF-8B86-4011-B42D-00C04FC964FF");
};

TEST_F(ClipboardImageStoreTest, FileNamesFollowTheIdAndType) {
    EXPECT_EQ(store.directory, temp.path() / "Orbly" / "Clipboard Images");
    const struct {
        const char* type;
        const char* name;
    } cases[] = {
        {"public.png", "6F9619FF-8B86-4011-B42D-00C04FC964FF.png"},
        {"public.tiff", "6F9619FF-8B86-4011-B42D-00C04FC964FF.tiff"},
        {"public.jpeg", "6F9619FF-8B86-4011-B42D-00C04FC964FF.jpg"},
        {"public.heic", "6F9619FF-8B86-4011-B42D-00C04FC964FF.img"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.fileURL(id, QString::fromUtf8(c.type)), store.directory / c.name);
    }
    EXPECT_FALSE(fs::exists(store.directory));
}

TEST_F(ClipboardImageStoreTest, WritesPrivatelyAndReplaces) {
    fs::create_directories(store.directory);
    ::chmod(store.directory.c_str(), 0755);
    orbly::testing::ScopedUmask umask(0);

    const auto first = store.write(QByteArray("old bytes"), id, u"public.png");
    ASSERT_TRUE(first);
    const auto second = store.write(QByteArray("new bytes"), id, u"public.png");
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second);
    ASSERT_TRUE(store.write(QByteArray("tiff bytes"), id, u"public.tiff"));

    EXPECT_EQ(modeOf(store.directory), 0700);
    EXPECT_EQ(modeOf(*second), 0600);
    EXPECT_EQ(readBytes(*second), "new bytes");
    EXPECT_EQ(store.allFiles().size(), 2);
    EXPECT_EQ(store.read(*second), QByteArray("new bytes"));
}

TEST_F(ClipboardImageStoreTest, ReadsNothingOutsideTheFolder) {
    ASSERT_TRUE(store.write(QByteArray("inside"), id, u"public.png"));
    const std::string name = store.fileURL(id, u"public.png").filename().string();

    fs::create_directories(store.directory / "sub");
    writeBytes(store.directory / "sub" / name, "nested");
    writeBytes(temp.path() / name, "elsewhere");
    fs::create_symlink(temp.path() / name, store.directory / "link.png");

    EXPECT_FALSE(store.read(store.directory / "sub" / name));
    EXPECT_FALSE(store.read(temp.path() / name));
    EXPECT_FALSE(store.read(store.directory / "sub" / ".." / ".." / name));
    EXPECT_FALSE(store.read(store.directory / "link.png"));
    EXPECT_FALSE(store.read(store.directory / "missing.png"));
    EXPECT_FALSE(store.read(store.directory / "sub"));
    EXPECT_EQ(store.read(store.directory / "sub" / ".." / name), QByteArray("inside"));
}

TEST_F(ClipboardImageStoreTest, PruneKeepsOnlyTheKeptIds) {
    const Uuid other = Uuid::random();
    ASSERT_TRUE(store.write(QByteArray("a"), id, u"public.png"));
    ASSERT_TRUE(store.write(QByteArray("b"), id, u"public.jpeg"));
    ASSERT_TRUE(store.write(QByteArray("c"), other, u"public.png"));
    writeBytes(store.directory / "notes.txt", "stray");
    fs::create_directories(store.directory / "folder");
    writeBytes(temp.path() / "outside.png", "keep me");
    fs::create_symlink(temp.path() / "outside.png", store.directory / "link.png");

    store.prune({id});
    std::set<std::string> names;
    for (const fs::path& file : store.allFiles()) {
        names.insert(file.filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{id.toString() + ".png", id.toString() + ".jpg"}));
    EXPECT_EQ(readBytes(temp.path() / "outside.png"), "keep me");

    store.deleteFile(store.fileURL(id, u"public.png"));
    store.deleteFile(store.fileURL(id, u"public.png"));
    store.removeAll();
    EXPECT_TRUE(store.allFiles().empty());
    EXPECT_TRUE(fs::exists(store.directory));
}

TEST_F(ClipboardImageStoreTest, MissingFolderIsQuiet) {
    store.removeAll();
    store.prune({id});
    EXPECT_TRUE(store.allFiles().empty());
    EXPECT_FALSE(fs::exists(store.directory));
}

TEST_F(ClipboardImageStoreTest, WriteFailsWhenTheFolderCannotBeMade) {
    fs::create_directories(store.directory.parent_path());
    writeBytes(store.directory, "a file in the way");
    const auto written = store.write(QByteArray("x"), id, u"public.png");
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().description().empty());
}

}  // namespace
}  // namespace orbly
