/*
 * Builds now-playing snapshots and derives from their fields the strings that tell sessions,
 * tracks and artwork apart, plus the progress ratio. The keys are computed on each call and not
 * stored, so they follow later edits of the public fields.
 */
#include "kit/media/now_playing_info.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace orbly {
namespace {

struct SourceName {
    NowPlayingInfo::Source source;
    QStringView name;
};

// One table serves toString() and sourceFromString(), so the two directions agree. A new Source
// needs a row here and a larger array size; without a row its name is empty and cannot be parsed
// back.
constexpr std::array<SourceName, 4> kSourceNames{{
    {NowPlayingInfo::Source::mediaRemote, u"mediaRemote"},
    {NowPlayingInfo::Source::music, u"music"},
    {NowPlayingInfo::Source::spotify, u"spotify"},
    {NowPlayingInfo::Source::adapter, u"adapter"},
}};

}  // namespace

// The default bundle identifier is filled in only here: changing source afterwards does not
// refresh it.
NowPlayingInfo::NowPlayingInfo(Source source, QString title, QString artist, QString album,
                               bool isPlaying, std::optional<double> duration,
                               std::optional<double> elapsed, std::optional<QUrl> artworkURL,
                               std::optional<QByteArray> artworkData,
                               std::optional<QString> bundleID, QString instance)
    : source(source),
      title(std::move(title)),
      artist(std::move(artist)),
      album(std::move(album)),
      isPlaying(isPlaying),
      duration(duration),
      elapsed(elapsed),
      artworkURL(std::move(artworkURL)),
      artworkData(std::move(artworkData)),
      bundleID(bundleID ? std::move(bundleID) : defaultBundleID(source)),
      instance(std::move(instance)) {}

QString NowPlayingInfo::toString(Source source) {
    for (const auto& entry : kSourceNames) {
        if (entry.source == source) {
            return entry.name.toString();
        }
    }
    return {};
}

std::optional<NowPlayingInfo::Source> NowPlayingInfo::sourceFromString(QStringView raw) {
    for (const auto& entry : kSourceNames) {
        if (entry.name == raw) {
            return entry.source;
        }
    }
    return std::nullopt;
}

std::optional<QString> NowPlayingInfo::defaultBundleID(Source source) {
    switch (source) {
    case Source::music:
        return QStringLiteral("com.apple.Music");
    case Source::spotify:
        return QStringLiteral("com.spotify.client");
    case Source::mediaRemote:
    case Source::adapter:
        break;
    }
    return std::nullopt;
}

QString peekLine(const NowPlayingInfo& info) {
    if (info.artist.isEmpty()) {
        return info.title;
    }
    return info.title + QStringLiteral(" \u2014 ") + info.artist;
}

QString NowPlayingInfo::sessionID(const QString& player, const QString& instance) {
    // Player "mpv" with instance ".instance4711" gives "mpv#.instance4711".
    return instance.isEmpty() ? player : player + QLatin1Char('#') + instance;
}

QString NowPlayingInfo::id() const {
    return sessionID(bundleID ? *bundleID : toString(source), instance);
}

QString NowPlayingInfo::trackKey() const {
    // Source and album are left out, so the same song in two players has one key.
    return title + QChar(0x1F) + artist;
}

QString NowPlayingInfo::artworkKey() const {
    const QChar bar(u'|');
    // Play state and playhead are absent, so pausing or seeking leaves the key alone.
    const QString key = toString(source) + bar + bundleID.value_or(QString()) + bar + title + bar + artist + bar + album;
    return instance.isEmpty() ? key : key + bar + instance;
}

std::optional<double> NowPlayingInfo::progress() const {
    // Written as !(x > 0) so that a NaN duration is refused as well.
    if (!duration || !(*duration > 0) || !elapsed) {
        return std::nullopt;
    }
    const double quotient = *elapsed / *duration;
    // Infinity over infinity is NaN, which std::clamp would let through. Ordinary values such as
    // 30 of 240 give 0.125, and 250 of 240 is held to 1.
    if (std::isnan(quotient)) {
        return std::nullopt;
    }
    return std::clamp(quotient, 0.0, 1.0);
}

}  // namespace orbly
