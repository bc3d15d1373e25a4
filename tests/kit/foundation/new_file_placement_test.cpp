/*
 * Checks that a new file gets the first free name and never replaces an existing one. Placing
 * takes two steps: the bytes go into a temporary file in the target folder, then placeExclusively
 * gives that file its final name, counting upwards past the names already taken. writeNewFile
 * covers both in one call. The tests also count the folder's entries, so a temporary left behind
 * shows up.
 */
#include "kit/foundation/new_file_placement.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace orbly {
namespace {

struct PlacementFolder {
    PlacementFolder() {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/orbly-placement-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~PlacementFolder() { fs::remove_all(path); }

    // A file that cannot be opened reads as an empty string, so a comparison fails instead of
    // throwing.
    std::string read(const std::string& name) const {
        std::ifstream in(path / name);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The stream is a temporary object that is closed at the end of the statement, so the bytes
    // are on file before the next step.
    void write(const std::string& name, const std::string& bytes) const { std::ofstream(path / name) << bytes; }
    std::size_t count() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
    }

    fs::path path;
};

// Number 1 leaves the name alone. Higher numbers go before the last extension only, giving
// "archive.tar 2.gz", and a leading dot does not start an extension, giving ".hidden 2".
TEST(NewFilePlacement, NumberedNames) {
    const struct {
        const char* name;
        int number;
        const char* expected;
    } cases[] = {
        {"Notes.md", 1, "Notes.md"},
        {"Notes.md", 2, "Notes 2.md"},
        {"example.org – page.webloc", 3, "example.org – page 3.webloc"},
        {"README", 2, "README 2"},
        {".hidden", 2, ".hidden 2"},
        {"archive.tar.gz", 2, "archive.tar 2.gz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numberedFileName(c.name, c.number), c.expected) << c.name << " " << c.number;
    }
}

TEST(NewFilePlacement, TakesTheNextFreeNameAndNeverReplaces) {
    PlacementFolder folder;
    folder.write("Link.webloc", "older");
    const auto first = writeNewFile(folder.path, "Link.webloc", "one");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->filename(), "Link 2.webloc");

    // A file that turns up under the next name after the temporary was written is kept.
    const auto temporary = writeTemporaryFile(folder.path, "two");
    ASSERT_TRUE(temporary);
    folder.write("Link 3.webloc", "someone else's");
    // The search starts again from the plain name: the first three names are taken by now, so the
    // file becomes number 4.
    const auto second = placeExclusively(*temporary, folder.path, "Link.webloc");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->filename(), "Link 4.webloc");

    EXPECT_EQ(folder.read("Link.webloc"), "older");
    EXPECT_EQ(folder.read("Link 2.webloc"), "one");
    EXPECT_EQ(folder.read("Link 3.webloc"), "someone else's");
    EXPECT_EQ(folder.read("Link 4.webloc"), "two");
    EXPECT_EQ(folder.count(), 4u) << "no temporary file is left";
    struct stat info {};
    ASSERT_EQ(::stat(second->c_str(), &info), 0);
    // The mask leaves only the permission bits; the placed file is readable and writable by its
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(NewFilePlacement, ACopyKeepsTheSourceBytesAndAFailureLeavesNothing) {
    PlacementFolder folder;
    folder.write("source.bin", std::string(200'000, 'x'));
    const auto copy = copyToTemporaryFile(folder.path, folder.path / "source.bin");
    ASSERT_TRUE(copy);
    // The copy asks for the name its own source occupies, so it moves on to "source 2.bin".
    const auto placed = placeExclusively(*copy, folder.path, "source.bin");
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->filename(), "source 2.bin");
    EXPECT_EQ(folder.read("source 2.bin"), folder.read("source.bin"));

    const auto missing = copyToTemporaryFile(folder.path, folder.path / "gone");
    ASSERT_FALSE(missing);
    // The error carries the errno value of the failed call.
    EXPECT_EQ(missing.error().errnum, ENOENT);

    const auto noFolder = writeNewFile(folder.path / "absent", "a.txt", "bytes");
    ASSERT_FALSE(noFolder);
    // A missing target folder is reported and not created; the error names the system call that
    // failed.
    EXPECT_EQ(noFolder.error().call, "open");
    // Just the source and its copy remain, so neither failed attempt left a file behind.
    EXPECT_EQ(folder.count(), 2u);
}

}  // namespace
}  // namespace orbly
