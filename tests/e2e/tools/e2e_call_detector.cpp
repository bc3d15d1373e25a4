// The call detector on the Linux backends (the sound server, the X11 workspace, logind and
// AT-SPI), printing each signal as a line: "<kind> <value>", sets sorted and joined by
// commas, "none" for none. Runs until SIGTERM.
#include "app/calls/call_detector.h"
#include "platform/accessibility/atspi_accessibility_client.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/observers/system_events.h"
#include "platform/observers/x11_workspace.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

// The SIGTERM handler writes to end 0 and the notifier in main watches end 1. It is global because
// a signal handler is a plain function pointer and cannot capture.
int stopPipe[2];

// QSet iterates in no fixed order, so without the sort equal sets could print differently; {b, a}
// gives "a,b".
QString joined(QSet<QString> set) {
    QStringList list = set.values();
    list.sort();
    return list.join(QLatin1Char(','));
}

// The variant holds one alternative at a time and get_if gives null for the others, so at most one
// branch fills the line.
void print(const orbly::CallSignal& signal) {
    using S = orbly::CallSignal;
    QString line;
    if (const auto* v = std::get_if<S::InputCapturers>(&signal.value)) {
        line = QStringLiteral("inputCapturers ") + joined(v->bundleIDs);
    } else if (const auto* v = std::get_if<S::OutputPlayers>(&signal.value)) {
        line = QStringLiteral("outputPlayers ") + joined(v->bundleIDs);
    } else if (const auto* v = std::get_if<S::FrontmostApp>(&signal.value)) {
        line = QStringLiteral("frontmostApp ") + v->bundleID.value_or(QStringLiteral("none"));
    } else if (const auto* v = std::get_if<S::BrowserHost>(&signal.value)) {
        line = QStringLiteral("browserHost ") + v->host.value_or(QStringLiteral("none"));
    } else if (const auto* v = std::get_if<S::ScreenLocked>(&signal.value)) {
        line = QStringLiteral("screenLocked ") + (v->locked ? QStringLiteral("true") : QStringLiteral("false"));
    }
    std::printf("%s\n", line.toUtf8().constData());
    // Stdout to a pipe is block-buffered, so without the flush a waiting script would not see the
    // line in time.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    using namespace orbly::platform;
    PulseAudioObjects audio(std::chrono::seconds(1),
                            PulseAudioObjects::installedBundleIDs(std::make_unique<AppIdentityResolver>()));
    X11Workspace workspace;
    if (!workspace.start()) {
        std::fprintf(stderr, "no X11 workspace\n");
        return 1;
    }
    LogindSystemEvents events;
    events.start();
    AtspiAccessibilityClient accessibility;
    // Declared after the four backends it is given, so it is destroyed before them.
    orbly::CallDetector detector(orbly::CallAppCatalog::standard(),
                                 orbly::CallDetector::Services{audio, workspace, events, accessibility});
    // Set before start() so that signals raised while starting are printed too.
    detector.onSignal = print;

    ::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe);
    // Only write() runs here, since it is async-signal-safe and Qt's quit is not; the byte wakes
    // the event loop, which then quits normally.
    std::signal(SIGTERM, [](int) { [[maybe_unused]] const auto n = ::write(stopPipe[0], "x", 1); });
    QSocketNotifier stop(stopPipe[1], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    detector.start();
    const int status = app.exec();
    // Reached once SIGTERM has ended the loop, while the backends still exist.
    detector.stop();
    return status;
}
