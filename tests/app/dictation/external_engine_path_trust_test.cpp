/*
 * Checks ExternalEnginePathTrust against real files, links and sockets whose owners and modes are
 * set on disk. Each table row builds its own tree in a fresh Sandbox, wraps the resulting path in
 * a Configuration and asks about it for one user id. The first table compares the yes or no
 * answer, the second the wording of the refusal. Both calls also get the sandbox's folder as their
 * second argument, and the rows about the app's own helpers depend on that, because their program
 * lies in libexec/orbly below it.
 */
#include "app/dictation/external_engine_path_trust.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

namespace orbly {
namespace {

using Configuration = DictationExternalEngineConfiguration;
using Transport = Configuration::Transport;

// Plain user ids, used both as file owners and as the user a question is asked for.
// Sandbox::root() is something else: the path of the temporary folder.
constexpr std::uint32_t root = 0;
constexpr std::uint32_t nobody = 65534;

// Files with chosen owners and modes in a fresh folder of root's (mode 0700).
class Sandbox {
public:
    Sandbox() = default;
    // The body runs before the members are destroyed, so the sockets are closed before dir_
    // deletes the tree. Closing a Unix socket leaves its file in place; the deletion of the folder
    // removes it.
    ~Sandbox() {
        for (int fd : sockets_) {
            ::close(fd);
        }
    }

    QString root() const { return dir_.path(); }

    // mkpath also creates missing parents, but only the last folder gets the given mode and owner.
    // For a nested name such as "libexec/orbly", create the parent with its own call first, or its
    // mode depends on the umask.
    QString folder(const QString& name, mode_t mode, std::uint32_t owner) {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        own(path, mode, owner);
        return path;
    }
    // The folder must exist already. The mode is free, so this also makes the 0644 file that
    // cannot be executed and the 0600 regular file that sits at a socket path.
    QString program(const QString& folder, const QString& name, mode_t mode, std::uint32_t owner) {
        const QString path = folder + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        own(path, mode, owner);
        return path;
    }
    // Unlike the other makers this one takes no mode: bind creates the file and the umask decides
    // its bits, so rows about sockets vary only the owner and the folder.
    QString socket(const QString& folder, const QString& name, std::uint32_t owner) {
        const QString path = folder + u'/' + name;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        // The path has to fit into sun_path, 108 bytes on Linux, so keep folder and socket names
        // short. The struct was zeroed above, which supplies the closing zero that is not copied
        // here.
        std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd, 1), 0);
        // Kept open until the sandbox goes, so the socket is still listening while the check looks
        // at it.
        sockets_.push_back(fd);
        EXPECT_EQ(::lchown(bytes.constData(), owner, owner), 0);
        return path;
    }
    // The target is stored as written and need not exist; a relative one is resolved from the
    // folder that holds the link. The link keeps the test's own user as its owner.
    QString link(const QString& folder, const QString& name, const QString& target) {
        const QString path = folder + u'/' + name;
        EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
        return path;
    }

private:
    // Sets the group to the same number as the owner. The explicit chmod is needed because the
    // umask trims the modes of new files and folders: with a umask of 022, a folder meant to be
    // 0777 would come out as 0755 and its row would test nothing.
    static void own(const QString& path, mode_t mode, std::uint32_t owner) {
        const QByteArray bytes = QFile::encodeName(path);
        EXPECT_EQ(::chown(bytes.constData(), owner, owner), 0);
        EXPECT_EQ(::chmod(bytes.constData(), mode), 0);
    }

    QTemporaryDir dir_;
    std::vector<int> sockets_;
};

Configuration process(const QString& path, bool enabled = true) {
    return {enabled, QStringLiteral("Engine"), Transport::process(path, {})};
}

Configuration unixSocket(const QString& path) { return {true, QStringLiteral("Engine"), Transport::unixSocket(path)}; }

struct TrustCase {
    const char* name;
    // A function rather than a finished configuration, because the paths are known only once the
    // row's sandbox exists.
    std::function<Configuration(Sandbox&)> make;
    // The id the question is asked for, not the one the test runs as. The row for nobody expects
    // true although the 0700 sandbox would keep nobody out, so the answer rests on owners and
    // modes, not on an attempt to open the file.
    std::uint32_t user;
    bool trusted;
};

// Another user is nobody; the test runs as root, which sets owners with chown.
TEST(ExternalEnginePathTrust, ProgramsSocketsAndTheirFolders) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to nobody";
    }
    // Many rows differ from a neighbour in one fact, which shows what decides: 0777 against 1777
    // for a folder, for example. Group write access counts differently for the two kinds: 0775
    // refuses a program but not a folder.
    const std::vector<TrustCase> cases{
        {"root's 0755 program in root's folder that others cannot write",
         [](Sandbox& s) { return process(s.program(s.folder("bin", 0755, root), "engine", 0755, root)); }, root, true},
        {"group-writable program (0775)",
         [](Sandbox& s) { return process(s.program(s.folder("bin", 0755, root), "engine", 0775, root)); }, root, false},
        {"program that is not executable (0644)",
         [](Sandbox& s) { return process(s.program(s.folder("bin", 0755, root), "engine", 0644, root)); }, root, false},
        {"the user's own program in the user's folder",
         [](Sandbox& s) { return process(s.program(s.folder("home", 0755, nobody), "engine", 0755, nobody)); }, nobody,
         true},
        {"program of another user",
         [](Sandbox& s) { return process(s.program(s.folder("bin", 0755, root), "engine", 0755, nobody)); }, root, false},
        {"program in a folder of another user",
         [](Sandbox& s) { return process(s.program(s.folder("bin", 0755, nobody), "engine", 0755, root)); }, root, false},
        {"folder everyone may write, with the sticky bit (1777)",
         [](Sandbox& s) { return process(s.program(s.folder("shared", 01777, root), "engine", 0755, root)); }, root, true},
        {"folder everyone may write, without the sticky bit (0777)",
         [](Sandbox& s) { return process(s.program(s.folder("shared", 0777, root), "engine", 0755, root)); }, root, false},
        {"group-writable folder (its group bit is not looked at)",
         [](Sandbox& s) { return process(s.program(s.folder("bin", 0775, root), "engine", 0755, root)); }, root, true},
        {"link in the user's folder to root's program in a folder of another user",
         [](Sandbox& s) {
             // The program and the link's folder would both pass; only the folder the link leads
             // to belongs to nobody. A check that stopped at the link's own folder would accept
             // this.
             const QString target = s.program(s.folder("elsewhere", 0755, nobody), "engine", 0755, root);
             return process(s.link(s.folder("home", 0755, root), "engine", target));
         },
         root, false},
        {"link in the user's folder to root's program in root's folder",
         [](Sandbox& s) {
             const QString target = s.program(s.folder("opt", 0755, root), "engine", 0755, root);
             return process(s.link(s.folder("home", 0755, root), "engine", target));
         },
         root, true},
        // The first and the last folder are trusted; the link between them lives where anybody
        // may replace it.
        {"chain of links through a folder everyone may write, without the sticky bit",
         [](Sandbox& s) {
             // The path runs home/engine, shared/engine, opt/engine. Resolving it in one go would
             // show only home and opt, so every hop's folder has to be examined.
             const QString program = s.program(s.folder("opt", 0755, root), "engine", 0755, root);
             const QString middle = s.link(s.folder("shared", 0777, root), "engine", program);
             return process(s.link(s.folder("home", 0755, root), "engine", middle));
         },
         root, false},
        {"chain of links through a relative link in root's folders",
         [](Sandbox& s) {
             s.program(s.folder("opt", 0755, root), "engine", 0755, root);
             // Read from lib, this leads to opt/engine, the program made just above, whose
             // returned path is therefore not needed.
             const QString middle = s.link(s.folder("lib", 0755, root), "engine", QStringLiteral("../opt/engine"));
             return process(s.link(s.folder("home", 0755, root), "engine", middle));
         },
         root, true},
        {"missing program", [](Sandbox& s) { return process(s.folder("bin", 0755, root) + "/engine"); }, root, false},
        {"socket of the user",
         [](Sandbox& s) { return unixSocket(s.socket(s.folder("run", 0700, root), "engine.sock", root)); }, root, true},
        {"regular file at the socket path",
         [](Sandbox& s) { return unixSocket(s.program(s.folder("run", 0700, root), "engine.sock", 0600, root)); }, root,
         false},
        {"socket of another user",
         [](Sandbox& s) { return unixSocket(s.socket(s.folder("run", 0755, root), "engine.sock", nobody)); }, root,
         false},
        {"socket in a folder everyone may write, without the sticky bit",
         [](Sandbox& s) { return unixSocket(s.socket(s.folder("run", 0777, root), "engine.sock", root)); }, root, false},
        {"disabled configuration of a trusted program",
         [](Sandbox& s) { return process(s.program(s.folder("bin", 0755, root), "engine", 0755, root), false); }, root,
         false},
        {"program among the app's own helpers",
         [](Sandbox& s) {
             s.folder("libexec", 0755, root);
             return process(s.program(s.folder("libexec/orbly", 0755, root), "engine", 0755, root));
         },
         root, false},
    };
    for (const TrustCase& row : cases) {
        // Rows reuse names such as bin and engine with different modes and owners, so they cannot
        // share a folder.
        Sandbox sandbox;
        const Configuration configuration = row.make(sandbox);
        EXPECT_EQ(ExternalEnginePathTrust::isTrusted(configuration, sandbox.root(), row.user), row.trusted) << row.name;
    }
}

// The user reads why: each refusal names what is wrong and where.
TEST(ExternalEnginePathTrust, ARefusalSaysWhy) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to nobody";
    }
    const struct {
        // Besides making the configuration, stores in its second argument the path the message
        // must name. That is usually the program, but for the writable folder it is the folder
        // itself.
        std::function<Configuration(Sandbox&, QString&)> make;
        const char* text;  // %1: the path concerned
    } cases[] = {
        {[](Sandbox& s, QString& path) { return process(path = s.program(s.folder("bin", 0755, root), "engine", 0775, root)); },
         "others can change %1"},
        {[](Sandbox& s, QString& path) { return process(path = s.program(s.folder("bin", 0755, root), "engine", 0644, root)); },
         "%1 is not executable"},
        {[](Sandbox& s, QString& path) { return process(path = s.folder("bin", 0755, root) + "/engine"); }, "%1 does not exist"},
        {[](Sandbox& s, QString& path) { return process(s.program(path = s.folder("bin", 0777, root), "engine", 0755, root)); },
         "others can write to the folder %1"},
        {[](Sandbox& s, QString& path) { return process(path = s.program(s.folder("bin", 0755, root), "engine", 0755, nobody)); },
         "%1 belongs to another user"},
        {[](Sandbox& s, QString& path) {
             s.folder("libexec", 0755, root);
             return process(path = s.program(s.folder("libexec/orbly", 0755, root), "engine", 0755, root));
         },
         "%1 is one of Orbly's own programs"},
    };
    for (const auto& c : cases) {
        Sandbox sandbox;
        QString path;
        const Configuration configuration = c.make(sandbox, path);
        const auto refusal = ExternalEnginePathTrust::refusal(configuration, sandbox.root(), root);
        // Guards the dereference below; a row without a refusal ends the whole test here.
        ASSERT_TRUE(refusal) << c.text;
        // The whole text must match, with %1 replaced by the path that make stored, so this has to
        // come after the call to make.
        EXPECT_EQ(refusal->text(), QString::fromUtf8(c.text).arg(path));
    }
}

}  // namespace
}  // namespace orbly
