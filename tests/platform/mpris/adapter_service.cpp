// The app's now-playing service as the app builds it (the helper found beside the
// executable, the settings in settings.json), on the session bus's MPRIS players: prints
// "ready", then "info <bundle identifier> <source> playing=<0|1> title=<title>" (or
// "info none") for each change of the followed session. Ends when its input closes.
#include "app/home/app_now_playing_service.h"
#include "app/home/now_playing_setup.h"
#include "kit/foundation/clock.h"
#include "platform/mpris/dbus_mpris_client.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/system_events.h"
#include "platform/settings/file_settings_store.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

using namespace orbly;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    platform::DBusMprisClient mpris;
    platform::AppIdentityResolver apps;
    platform::FakeSystemEvents events;
    platform::FileSettingsStore settings(platform::FileSettingsStore::defaultPath());
    auto service = makeNowPlayingService(mpris, apps, events, settings, *SystemClock::shared());
    QObject::connect(service.get(), &NowPlayingService::infoChanged, [&] {
        const auto info = service->info();
        const QString line = info ? QStringLiteral("info %1 %2 playing=%3 title=%4")
                                        .arg(info->bundleID.value_or(QStringLiteral("-")),
                                             NowPlayingInfo::toString(info->source))
                                        .arg(int(info->isPlaying))
                                        .arg(info->title)
                                  : QStringLiteral("info none");
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            QCoreApplication::quit();
        }
    });
    service->start();
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
