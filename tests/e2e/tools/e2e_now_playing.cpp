// The now-playing service as the app builds it, on the session bus's MPRIS players: prints
// "ready", then a line per change of what it publishes ("info …", "artwork …", "tint …",
// "lyrics …") and reads commands from stdin: "toggle", "setpos S", "seek S", "lyrics" (asks
// for the followed track's lyrics), "active 0|1" (the panel), "state" (prints "resync 0|1").
#include "app/home/app_now_playing_service.h"
#include "app/home/lyrics_service.h"
#include "app/home/now_playing_setup.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "platform/mpris/dbus_mpris_client.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/system_events.h"
#include "tests/e2e/tools/stdin_commands.h"

#include <QCoreApplication>

using namespace orbly;
using e2e::say;

namespace {

// One line per state. A missing bundle id is printed as "-" and a missing duration as -1, so the
// fields keep their places. The title goes last because it may contain spaces; being the last one
// substituted, a "%1" inside it is also left alone.
QString describe(const std::optional<NowPlayingInfo>& info) {
    if (!info) {
        return QStringLiteral("info none");
    }
    return QStringLiteral("info %1 %2 playing=%3 duration=%4 title=%5")
        .arg(info->bundleID.value_or(QStringLiteral("-")), NowPlayingInfo::toString(info->source))
        .arg(int(info->isPlaying))
        .arg(info->duration.value_or(-1))
        .arg(info->title);
}

// Prints the number of lines and the text of the first. value(0) yields an empty text when there
// are no lines, so empty synced lyrics give "lyrics synced 0 " instead of an out-of-range read.
QString describe(const std::optional<Lyrics>& lyrics) {
    if (!lyrics) {
        return QStringLiteral("lyrics none");
    }
    if (const auto* synced = std::get_if<SyncedLyrics>(&lyrics->value)) {
        return QStringLiteral("lyrics synced %1 %2").arg(synced->lines.size()).arg(synced->lines.value(0).text);
    }
    // std::get throws if the variant holds anything but plain lyrics here, so a further kind needs
    // its own branch above.
    const auto& plain = std::get<PlainLyrics>(lyrics->value);
    return QStringLiteral("lyrics plain %1 %2").arg(plain.lines.size()).arg(plain.lines.value(0));
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    platform::DBusMprisClient mpris;
    platform::AppIdentityResolver apps;
    platform::FakeSystemEvents events;
    MemorySettingsStore settings;
    // Declared after what it is built from, so it is destroyed before them.
    auto service = makeNowPlayingService(mpris, apps, events, settings, *SystemClock::shared());

    QObject::connect(service.get(), &NowPlayingService::infoChanged, [&] { say(describe(service->info())); });
    QObject::connect(service.get(), &AppNowPlayingService::artworkChanged, [&] {
        const auto& image = service->artwork();
        say(image ? QStringLiteral("artwork %1x%2").arg(image->width()).arg(image->height()) : QStringLiteral("artwork none"));
    });
    QObject::connect(service.get(), &AppNowPlayingService::tintChanged, [&] {
        const auto& tint = service->tint();
        say(tint ? QStringLiteral("tint %1 %2 %3").arg(tint->red, 0, 'f', 2).arg(tint->green, 0, 'f', 2).arg(tint->blue, 0, 'f', 2)
                 : QStringLiteral("tint none"));
    });
    // An identity that is cleared prints nothing. "lyrics none" therefore means that a load ended
    // for a track without lyrics.
    QObject::connect(&service->lyrics(), &LyricsService::loadedIdentityChanged, [&] {
        if (service->lyrics().loadedIdentity()) {
            say(describe(service->lyrics().lyrics()));
        }
    });

    e2e::StdinCommands commands([&](const QString& line) {
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        // A missing or unreadable number becomes 0: "setpos" alone goes to position 0, and
        // "active" alone switches the panel off. "seek -5" gives -5.
        const double value = line.section(QLatin1Char(' '), 1, 1).toDouble();
        if (verb == QLatin1String("toggle")) {
            service->send(NowPlayingCommand::togglePlayPause());
        } else if (verb == QLatin1String("setpos")) {
            service->send(NowPlayingCommand::setPosition(value));
        } else if (verb == QLatin1String("seek")) {
            service->send(NowPlayingCommand::seek(value));
        } else if (verb == QLatin1String("lyrics")) {
            // Nothing is printed here; the answer comes through the loadedIdentityChanged handler.
            service->lyrics().request(service->info());
        } else if (verb == QLatin1String("active")) {
            service->setActive(value != 0);
        } else if (verb == QLatin1String("state")) {
            say(QStringLiteral("resync %1").arg(int(service->resyncTimer().isActive())));
        }
    });

    // Started after the handlers are connected, so that changes published during the start are
    // printed too, ahead of "ready".
    service->start();
    say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}
