// orbly-nowplaying-stream: the now-playing helper's stream, the part that needs Qt.
// orbly-nowplaying-helper starts it in its own process for its "stream" words:
//
//   orbly-nowplaying-stream stream --micros --debounce=40
//
// Exit status: 0 when asked to end (SIGTERM); 1 when the bus connection is lost; 2 for
// words it does not take.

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

int usage() {
    std::fputs("usage: orbly-nowplaying-helper stream --micros [--debounce=<ms>]\n", stderr);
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
        const auto written =
            orbly::writeFileAtomically(*folder / NowPlayingHelperCommand::playerFileName, busName.toStdString(), 0600);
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
    if (argc < 2 || std::string_view(argv[1]) != "stream") {
        return usage();
    }
    // The stream ends with the app that started it, even when the app crashed.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
        return 0;
    }
    // The leaving signals reach a descriptor; blocked before any thread starts, so that
    // every thread inherits the mask.
    sigset_t leaving;
    sigemptyset(&leaving);
    sigaddset(&leaving, SIGTERM);
    sigaddset(&leaving, SIGINT);
    sigaddset(&leaving, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &leaving, nullptr);
    const int signalFd = ::signalfd(-1, &leaving, SFD_CLOEXEC | SFD_NONBLOCK);
    // A reader that has gone shows as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    if (signalFd < 0) {
        return NowPlayingHelperCommand::failed;
    }
    SignalWatch watch(signalFd);
    return stream(QCoreApplication::arguments().mid(2));
}

#include "now_playing_helper_stream_main.moc"
