#include "platform/mpris/now_playing_helper_commands.h"

#include "kit/foundation/atomic_file.h"
#include "kit/media/mpris_now_playing.h"
#include "platform/mpris/dbus_mpris_client.h"
#include "platform/mpris/mpris_client.h"
#include "platform/mpris/now_playing_helper_stream.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <charconv>

namespace orbly::platform {

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

bool isFollowable(const QString& name) {
    return name.startsWith(QLatin1String(MprisClient::namePrefix)) &&
           name.size() > qsizetype(qstrlen(MprisClient::namePrefix)) &&
           name != QLatin1String(NowPlayingHelperStream::proxyName);
}

std::optional<QVariant> property(QDBusConnection& bus, const QString& name, const QString& property) {
    auto message = QDBusMessage::createMethodCall(name, kPath, kProperties, QStringLiteral("Get"));
    message << kPlayer << property;
    const QDBusMessage reply = bus.call(message, QDBus::Block, MprisClient::callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return DBusMprisClient::demarshalled(reply.arguments().constFirst());
}

}  // namespace

std::optional<NowPlayingHelperCommand::Action> NowPlayingHelperCommand::parse(const QStringList& words) {
    if (words.size() != 2) {
        return std::nullopt;
    }
    if (words[0] == QLatin1String("send")) {
        if (words[1] == QLatin1String("2")) {
            return Send{QStringLiteral("PlayPause")};
        }
        if (words[1] == QLatin1String("4")) {
            return Send{QStringLiteral("Next")};
        }
        if (words[1] == QLatin1String("5")) {
            return Send{QStringLiteral("Previous")};
        }
        return std::nullopt;
    }
    if (words[0] == QLatin1String("seek")) {
        // Decimal digits only: no sign, no space, nothing beyond the int64 range.
        const QByteArray digits = words[1].toLatin1();
        if (digits.isEmpty() || digits.size() > 19 || words[1].size() != digits.size()) {
            return std::nullopt;
        }
        for (char c : digits) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
        }
        std::int64_t micros = 0;
        const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), micros);
        if (error != std::errc() || end != digits.constData() + digits.size()) {
            return std::nullopt;
        }
        return Seek{micros};
    }
    return std::nullopt;
}

QString NowPlayingHelperCommand::target(QDBusConnection bus, const std::filesystem::path& playerFile) {
    QDBusConnectionInterface* names = bus.interface();
    if (!names) {
        return {};
    }
    if (const auto noted = readFile(playerFile, 1024)) {
        const QString name = QString::fromUtf8(*noted).trimmed();
        if (isFollowable(name) && names->isServiceRegistered(name).value()) {
            return name;
        }
    }
    const QDBusReply<QStringList> registered = names->registeredServiceNames();
    if (!registered.isValid()) {
        return {};
    }
    for (const QString& name : registered.value()) {
        if (!isFollowable(name)) {
            continue;
        }
        const auto status = property(bus, name, QStringLiteral("PlaybackStatus"));
        if (status && status->toString() == QLatin1String("Playing")) {
            return name;
        }
    }
    return {};
}

int NowPlayingHelperCommand::run(QDBusConnection bus, const Action& action, const std::filesystem::path& playerFile) {
    if (!bus.isConnected()) {
        return failed;
    }
    const QString name = target(bus, playerFile);
    if (name.isEmpty()) {
        return failed;
    }
    QDBusMessage message;
    if (const auto* send = std::get_if<Send>(&action)) {
        message = QDBusMessage::createMethodCall(name, kPath, kPlayer, send->method);
    } else {
        const auto& seek = std::get<Seek>(action);
        // SetPosition names the track it applies to; without one the player would ignore it.
        const auto metadata = property(bus, name, QStringLiteral("Metadata"));
        const QString track = metadata ? metadata->toMap().value(MprisNowPlaying::Key::trackID).toString() : QString();
        if (track.isEmpty() || track == MprisNowPlaying::noTrackID || QDBusObjectPath(track).path().isEmpty()) {
            return failed;
        }
        message = QDBusMessage::createMethodCall(name, kPath, kPlayer, QStringLiteral("SetPosition"));
        message << QVariant::fromValue(QDBusObjectPath(track)) << qlonglong(seek.micros);
    }
    const QDBusMessage reply = bus.call(message, QDBus::Block, MprisClient::callTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage ? ok : failed;
}

}  // namespace orbly::platform
