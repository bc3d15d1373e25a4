/*
 * Tests findFileHolders, which names the processes that hold a file, or anything under a folder,
 * in pid order. Two tests feed it a made-up process table through TableReader, which makes
 * vanished processes, near-miss paths and the time limit repeatable. The last one reads the real
 * /proc while a child shell and then this process hold a file open.
 */
#include "platform/proc/open_file_holders.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <map>

namespace orbly::platform {
namespace {

// What the reader reports for one process. A missing command stands for a process that has ended;
// links holds named links such as cwd.
struct FakeProcess {
    std::optional<std::string> command;
    std::vector<std::string> descriptors;
    std::map<std::string, std::string> links;
    std::vector<std::string> mapped;
};

class TableReader final : public ProcReader {
public:
    std::map<int, FakeProcess> table;
    std::vector<int> order;  // as /proc lists them
    // Counts calls of descriptors(), by which the time limit test sees how many processes were
    // looked at.
    int visited = 0;

    std::vector<int> pids() override { return order; }
    // Indexing the map adds an empty entry for an unknown pid, which then reads like a process
    // that has ended.
    std::optional<std::string> command(int pid) override { return table[pid].command; }
    std::vector<std::string> descriptors(int pid) override {
        ++visited;
        return table[pid].descriptors;
    }
    std::optional<std::string> link(int pid, const std::string& name) override {
        const auto& links = table[pid].links;
        const auto found = links.find(name);
        return found == links.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::vector<std::string> mappedFiles(int pid) override { return table[pid].mapped; }
};

TableReader sample() {
    TableReader reader;
    reader.table[30] = {"cheese", {"/dev/null", "/dev/video0"}, {{"cwd", "/home/ana"}}, {}};
    reader.table[7] = {"shell", {"/dev/pts/1"}, {{"cwd", "/media/ana/USB Stick/docs"}}, {}};
    reader.table[12] = {"player", {"/media/ana/USB Stick/música/ça.flac"}, {}, {}};
    reader.table[15] = {"viewer", {}, {{"cwd", "/"}}, {"/media/ana/USB Stick/lib.so"}};
    // All near misses: a folder whose name merely begins like the wanted one, a device with a
    // longer name, and the parent of the folder as working folder.
    reader.table[20] = {"neighbour", {"/media/ana/USB Stick 2/x", "/dev/video01"}, {{"cwd", "/media/ana"}}, {}};
    // Gone between the listing and the name.
    reader.table[25] = {std::nullopt, {"/dev/video0"}, {}, {}};
    // Deliberately out of pid order, so results in ascending order have to come from the search
    // itself.
    reader.order = {30, 7, 25, 12, 20, 15};
    return reader;
}

// For /dev/video0, 30 matches, 20 has only /dev/video01 open, and 25 has the device open but no
// name any more, so it is left out. In the folder cases 7 is found by its working folder, 12 by a
// descriptor and 15 by a mapped file alone.
TEST(OpenFileHoldersTest, FindsHoldersOfAFileOrAnythingUnderAFolderInPidOrder) {
    struct Case {
        const char* name;
        HolderQuery query;
        std::vector<FileHolder> holders;
    };
    const Case cases[] = {
        {"a device node: open descriptors only", {"/dev/video0"}, {{30, "cheese"}}},
        {"a folder: descriptors, working folder and mapped files, not a longer name beside it",
         {"/media/ana/USB Stick", true},
         {{7, "shell"}, {12, "player"}, {15, "viewer"}}},
        {"a folder given with its slash", {"/media/ana/USB Stick/", true}, {{7, "shell"}, {12, "player"}, {15, "viewer"}}},
        // A file query does not look at working folders.
        {"a file nobody has open", {"/media/ana"}, {}},
    };
    for (const Case& c : cases) {
        TableReader reader = sample();
        EXPECT_EQ(findFileHolders(reader, c.query), c.holders) << c.name;
    }
}

TEST(OpenFileHoldersTest, StopsAtTheTimeLimitWithWhatItFound) {
    TableReader reader = sample();
    // Each look at the clock is 100 ms later; the limit allows two processes.
    auto time = std::chrono::steady_clock::time_point{};
    const auto now = [&time] {
        const auto current = time;
        time += std::chrono::milliseconds(100);
        return current;
    };
    // With one look at the start and one before each process, the clock reads 0, 100, 200 and then
    // 300 ms, which is past 250. The two visited are 7 and 12 although 30 is listed first, so pids
    // are sorted before the search and not after it.
    HolderQuery query{"/media/ana/USB Stick", true, std::chrono::milliseconds(250)};
    EXPECT_EQ(findFileHolders(reader, query, now), (std::vector<FileHolder>{{7, "shell"}, {12, "player"}}));
    EXPECT_EQ(reader.visited, 2);
}

TEST(OpenFileHoldersTest, ReadsTheRealProcOfThisUser) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("node"));
    {
        // Closed again at the end of this block, so this process is not a holder yet.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Another process holding the file open on descriptor 3, until its input closes.
    QProcess holder;
    // The second "sh" becomes $0 and the path $1, which spares quoting it in the script. exec
    // opens the file in the shell itself, and read is a builtin, so the one holder is the shell.
    holder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 3<\"$1\"; echo ready; read line"),
                                        QStringLiteral("sh"), path});
    // The output arrives only after the file was opened, so the search below cannot run too early.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    LinuxProcReader reader;
    const std::string target = path.toStdString();
    std::vector<FileHolder> expected{{static_cast<int>(holder.processId()), "sh"}};
    EXPECT_EQ(findFileHolders(reader, {target}), expected);

    // This process too, in pid order; the folder finds both.
    const int own = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    const auto found = findFileHolders(reader, {folder.path().toStdString(), true, std::chrono::seconds(10)});
    ::close(own);
    ASSERT_EQ(found.size(), 2u);
    // A child's pid can be the lower one once pids wrap around, so the order is checked without
    // saying which process comes first.
    EXPECT_LT(found[0].pid, found[1].pid);
    EXPECT_TRUE(found[0].pid == ::getpid() || found[1].pid == ::getpid());
    // End of input finishes the shell's read. It must have exited before the last search, or it
    // would still be found.
    holder.closeWriteChannel();
    holder.waitForFinished(10000);
    EXPECT_TRUE(findFileHolders(reader, {target}).empty());
}

}  // namespace
}  // namespace orbly::platform
