// orbly-nowplaying-helper: the app's now-playing helper.
//
//   orbly-nowplaying-helper stream --micros --debounce=40
//   orbly-nowplaying-helper send 2|4|5
//   orbly-nowplaying-helper seek <µs>
//
// Exit status: 0 when a stream is asked to end (SIGTERM) or a command was delivered; 1 when
// the bus connection is lost or a command reached no player; 2 for words it does not take.

#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/clock.h"
#include "platform/mpris/dbus_mpris_client.h"
#include "platform/mpris/https_artwork_fetch.h"
#include "platform/mpris/now_playing_helper_commands.h"
#include "platform/mpris/now_playing_helper_stream.h"
#include "platform/observers/app_identity.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>

#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

using orbly::platform::NowPlayingHelperCommand;
using orbly::platform::NowPlayingHelperStream;

const char kPlayerFileName[] = "nowplaying-player";

int usage() {
    std::fputs("usage: orbly-nowplaying-helper stream --micros [--debounce=<ms>]\n"
               "       orbly-nowplaying-helper send 2|4|5\n"
               "       orbly-nowplaying-helper seek <microseconds>\n",
               stderr);
    return NowPlayingHelperCommand::usage;
}

bool writeAll(const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        left -= std::size_t(written);
    }
    return true;
}

// Receives the leaving signals through a descriptor, so that the stream ends between
// two lines rather than inside one.
class SignalWatch final : public QObject {
public:
    explicit SignalWatch(int fd) : fd_(fd), notifier_(fd, QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] {
            signalfd_siginfo info{};
            [[maybe_unused]] const ssize_t n = ::read(fd_, &info, sizeof info);
            QCoreApplication::exit(0);
        });
    }

private:
    int fd_;
    QSocketNotifier notifier_;
};

// Hears the bus connection's end (the library's local Disconnected signal).
class BusWatch final : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void disconnected() {
        std::fputs("orbly-nowplaying-helper: the session bus connection was lost\n", stderr);
        QCoreApplication::exit(1);
    }
};

int stream(const QStringList& options) {
    int debounceMs = 40;
    bool micros = false;
    for (const QString& option : options) {
        if (option == QLatin1String("--micros")) {
            micros = true;
        } else if (option.startsWith(QLatin1String("--debounce="))) {
            bool ok = false;
            debounceMs = option.mid(11).toInt(&ok);
            if (!ok || debounceMs < 0 || debounceMs > 10'000) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    // The stream writes the microsecond forms only.
    if (!micros) {
        return usage();
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fputs("orbly-nowplaying-helper: no session bus\n", stderr);
        return NowPlayingHelperCommand::failed;
    }
    BusWatch busWatch;
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                QStringLiteral("Disconnected"), &busWatch, SLOT(disconnected()));

    const auto folder = orbly::socketsFolder();
    orbly::platform::AppIdentityResolver identities;
    orbly::platform::DBusMprisClient client(bus);
    NowPlayingHelperStream::Options streamOptions;
    streamOptions.identify = [&identities](const QString& entry) {
        orbly::platform::AppIdentityHints hints;
        hints.desktopFileHint = entry;
        return identities.resolve(hints).bundleID;
    };
    streamOptions.fetch = orbly::platform::httpsArtworkFetch(QCoreApplication::instance(),
                                                             qint64(NowPlayingHelperStream::artworkByteLimit));
    streamOptions.write = writeAll;
    streamOptions.notePlayer = [folder](const QString& busName) {
        if (!folder || !orbly::ensureDirectory(*folder)) {
            return;
        }
        const auto written = orbly::writeFileAtomically(*folder / kPlayerFileName, busName.toStdString(), 0600);
        if (!written) {
            std::fprintf(stderr, "orbly-nowplaying-helper: %s\n", written.error().description().c_str());
        }
    };
    streamOptions.debounceMs = debounceMs;
    NowPlayingHelperStream helper(client, *orbly::SystemClock::shared(), std::move(streamOptions));
    QObject::connect(&helper, &NowPlayingHelperStream::writeFailed, [] { QCoreApplication::exit(1); });
    helper.start();
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    const bool streaming = argc > 1 && std::string_view(argv[1]) == "stream";
    // A stream ends with the app that started it, even when the app crashed. (A one-shot
    // run is started detached: its parent is gone at once, and it ends by itself.)
    if (streaming) {
        const pid_t parent = ::getppid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            return 0;
        }
    }
    // A stream's leaving signals reach a descriptor; blocked before any thread starts, so
    // that every thread inherits the mask.
    int signalFd = -1;
    if (streaming) {
        sigset_t leaving;
        sigemptyset(&leaving);
        sigaddset(&leaving, SIGTERM);
        sigaddset(&leaving, SIGINT);
        sigaddset(&leaving, SIGHUP);
        ::pthread_sigmask(SIG_BLOCK, &leaving, nullptr);
        signalFd = ::signalfd(-1, &leaving, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    // A reader that has gone shows as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QStringList words = QCoreApplication::arguments().mid(1);
    if (words.isEmpty()) {
        return usage();
    }
    if (streaming) {
        if (signalFd < 0) {
            return NowPlayingHelperCommand::failed;
        }
        SignalWatch watch(signalFd);
        return stream(words.mid(1));
    }
    const auto action = NowPlayingHelperCommand::parse(words);
    if (!action) {
        return usage();
    }
    const auto folder = orbly::socketsFolder();
    return NowPlayingHelperCommand::run(QDBusConnection::sessionBus(), *action,
                                        folder ? *folder / kPlayerFileName : std::filesystem::path());
}

#include "now_playing_helper_main.moc"
