// Fuzzes the reading of a media player's MPRIS properties. The input builds what the D-Bus
// layer hands over: property maps (PlaybackStatus, Metadata, Position, Rate and others)
// with values of any type a player may send, applied as signals and reads, with Seeked
// and the clock in between. Besides the sanitizers it checks that a shown track has a
// title, a finite duration above 0 and a finite playhead at or above 0 and within the
// duration, that artwork is only ever an "https" address with a host, and that a signal
// applied twice changes nothing the second time.

#include "fuzz/fuzz_support.h"
#include "kit/media/mpris_now_playing.h"

#include <QStringList>

#include <cmath>
#include <cstring>

namespace {

using orbly::MprisNowPlaying;
using orbly::fuzz::require;

constexpr const char* kTarget = "mpris metadata fuzzer";

template <class T>
T raw(orbly::fuzz::Input& input) {
    unsigned char bytes[sizeof(T)];
    for (auto& byte : bytes) {
        byte = input.byte();
    }
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

QString text(orbly::fuzz::Input& input) {
    QByteArray bytes;
    for (int length = input.byte() % 48; length > 0; --length) {
        bytes += static_cast<char>(input.byte());
    }
    return QString::fromUtf8(bytes);
}

QVariant value(orbly::fuzz::Input& input, int depth);

QVariantMap map(orbly::fuzz::Input& input, const QStringList& keys, int depth) {
    QVariantMap result;
    for (int count = input.byte() % 8; count > 0; --count) {
        const std::uint8_t pick = input.byte();
        const QString key = pick < keys.size() * 24 ? keys[pick % keys.size()] : text(input);
        result.insert(key, value(input, depth + 1));
    }
    return result;
}

const QStringList& metadataKeys() {
    static const QStringList keys{MprisNowPlaying::Key::title,  MprisNowPlaying::Key::artist,
                                  MprisNowPlaying::Key::album,  MprisNowPlaying::Key::length,
                                  MprisNowPlaying::Key::artUrl, MprisNowPlaying::Key::url,
                                  MprisNowPlaying::Key::trackID};
    return keys;
}

const QStringList& propertyKeys() {
    static const QStringList keys{MprisNowPlaying::Property::playbackStatus, MprisNowPlaying::Property::metadata,
                                  MprisNowPlaying::Property::position, MprisNowPlaying::Property::rate};
    return keys;
}

QVariant value(orbly::fuzz::Input& input, int depth) {
    static const char* const statuses[] = {"Playing", "Paused", "Stopped"};
    static const char* const urls[] = {"https://i.example.org/a.jpg", "file:///home/u/Music/a%20b.mp3",
                                       "http://x.org/a.png", "/org/mpris/MediaPlayer2/TrackList/NoTrack"};
    switch (input.byte() % 16) {
    case 0: return text(input);
    case 1: return QString::fromLatin1(statuses[input.byte() % 3]);
    case 2: return QString::fromLatin1(urls[input.byte() % 4]);
    case 3: return QStringList{text(input), text(input)};
    case 4: return QVariant::fromValue(raw<qint64>(input));
    case 5: return QVariant::fromValue(raw<quint64>(input));
    case 6: return QVariant::fromValue(raw<qint32>(input));
    case 7: return QVariant::fromValue(raw<quint32>(input));
    case 8: return QVariant::fromValue(raw<double>(input));
    case 9: return QVariant::fromValue(static_cast<double>(raw<std::int16_t>(input)) * 1e4);
    case 10: return QVariant::fromValue(input.byte() % 2 == 1);
    case 11: return QVariant::fromValue(static_cast<uchar>(input.byte()));
    case 12: return QVariant::fromValue(raw<qint16>(input));
    case 13: return depth < 3 ? QVariant(map(input, metadataKeys(), depth)) : QVariant();
    case 14: return QVariant::fromValue(raw<float>(input));
    default: return {};
    }
}

void checkInfo(const std::optional<orbly::NowPlayingInfo>& info) {
    if (!info) {
        return;
    }
    require(!info->title.isEmpty(), kTarget, "a track without a title");
    if (info->duration) {
        require(std::isfinite(*info->duration) && *info->duration > 0, kTarget, "a duration that is not positive");
    }
    if (info->elapsed) {
        require(std::isfinite(*info->elapsed) && *info->elapsed >= 0, kTarget, "a playhead not finite or below 0");
        require(!info->duration || *info->elapsed <= *info->duration, kTarget, "a playhead past the end");
    }
    if (info->artworkURL) {
        require(info->artworkURL->scheme() == u"https" && !info->artworkURL->host().isEmpty(), kTarget,
                "artwork that is not an https address");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbly::fuzz::Input input(data, size);
    orbly::MprisPlayerState state;
    const std::optional<QString> bundleID = QStringLiteral("org.mpris.MediaPlayer2.vlc");
    double now = 1.7e9;
    for (int step = 0; step < 16 && !input.rest().isEmpty(); ++step) {
        switch (input.byte() % 4) {
        case 0:
        case 1: {
            const QVariantMap changed = map(input, propertyKeys(), 0);
            QStringList invalidated;
            if (input.byte() % 4 == 0) {
                invalidated << propertyKeys()[input.byte() % propertyKeys().size()];
            }
            state.apply(changed, invalidated, now);
            require(!state.apply(changed, invalidated, now), kTarget, "a repeated signal changes something");
            break;
        }
        case 2:
            // Seeked carries a signed 64-bit count of microseconds.
            state.seeked(static_cast<double>(raw<qint64>(input)), now);
            break;
        default:
            // The clock moves either way by up to about a day, as a wall clock may.
            now += static_cast<double>(raw<std::int16_t>(input)) * 2.7;
            break;
        }
        checkInfo(state.nowPlayingInfo(bundleID, now));
        MprisNowPlaying::artworkFilePath(state.properties);
    }
    checkInfo(MprisNowPlaying::info(state.properties, state.positionSampledAt, bundleID, now));
    return 0;
}
