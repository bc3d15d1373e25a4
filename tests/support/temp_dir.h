/*
 * Gives tests a temporary folder, a temporary umask and small helpers to write, read and inspect
 * files. The two classes undo their change in their destructors, so the folder and the mask last
 * only as long as the objects do.
 */
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace orbly::testing {

// A fresh folder for one test, removed afterwards.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X characters in place, so the pattern holds the real folder
        // name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "orbly-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = pattern;
    }
    ~TempDir() {
        // With an error code remove_all reports a failed removal there instead of throwing a
        // filesystem error out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Names of the entries in the folder (hidden ones included).
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Permission bits, or -1 when the path cannot be stat'ed.
inline int modeOf(const std::filesystem::path& path) {
    struct stat info {};
    // stat follows symbolic links, so a link yields the mode of its target.
    if (::stat(path.c_str(), &info) != 0) {
        return -1;
    }
    // The mask drops the file type but keeps the set-id and sticky bits: 0100644 becomes 0644.
    return static_cast<int>(info.st_mode & 07777);
}

// Sets the umask for one scope.
class ScopedUmask {
public:
    // umask returns the mask it replaces, which is what the destructor restores. The mask belongs
    // to the whole process, so other threads see the change too.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

}  // namespace orbly::testing
