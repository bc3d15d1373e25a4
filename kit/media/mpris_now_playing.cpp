/*
 * Turns the property map of an MPRIS player into a NowPlayingInfo and keeps such a map current as
 * signals come in. info() first checks status, metadata and title, which can each rule out an
 * answer, then derives length and playhead. apply() and seeked() edit properties and
 * positionSampledAt together, because a running playhead needs the time its Position was read.
 * Position stays in microseconds inside the map and becomes seconds on the way out.
 */
#include "kit/media/mpris_now_playing.h"

#include "kit/foundation/qstring_text.h"
#include "kit/media/apple_script_now_playing.h"
#include "kit/media/finite_double.h"
#include "kit/media/media_remote_now_playing.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace orbly {
namespace {

enum class Status { playing, paused, stopped };

QVariantMap metadataOf(const QVariantMap& properties) {
    const QVariant value = properties.value(MprisNowPlaying::Property::metadata);
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash) {
        return value.toMap();
    }
    return {};
}

// A missing or unknown status counts as paused: the player has not said it plays.
Status statusOf(const QVariantMap& properties) {
    const QVariant value = properties.value(MprisNowPlaying::Property::playbackStatus);
    if (value.typeId() != QMetaType::QString) {
        return Status::paused;
    }
    // Trimming and folding let " PLAYING " match, so the literals compared below have to stay
    // lower case.
    const QString status = text::caseFolded(text::trimmed(value.toString()));
    if (status == u"playing") {
        return Status::playing;
    }
    return status == u"stopped" ? Status::stopped : Status::paused;
}

// A text, or a list of texts (xesam:artist is one by the rules, and some players send
// the other fields that way too) joined with ", ".
QString textOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) {
        return value.toString();
    }
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& item : value.toList()) {
            // Empty and non-text items are skipped so that no stray separator appears: "A", "",
            // "B" gives "A, B".
            if (item.typeId() == QMetaType::QString && !item.toString().isEmpty()) {
                parts.append(item.toString());
            }
        }
        return parts.join(QStringLiteral(", "));
    }
    return {};
}

// Joins id, title and address with U+001F, so text moving from one field to the next still gives a
// different identity. Artist and length are left out: when they arrive late for the same track,
// apply() keeps the playhead.
QString trackIdentity(const QVariantMap& metadata) {
    return textOf(metadata.value(MprisNowPlaying::Key::trackID)) + QChar(0x1F) +
           textOf(metadata.value(MprisNowPlaying::Key::title)) + QChar(0x1F) +
           textOf(metadata.value(MprisNowPlaying::Key::url));
}

// Rate stays at 1 while paused, so only a playing player's playhead runs.
double runningRate(const QVariantMap& properties) {
    if (statusOf(properties) != Status::playing) {
        return 0;
    }
    return finiteDouble(properties.value(MprisNowPlaying::Property::rate)).value_or(1.0);
}

// Seconds: extrapolated from the sample, capped at the length, then held at 0 or above.
std::optional<double> playhead(const QVariantMap& properties,
                               std::optional<double> positionSampledAt,
                               std::optional<double> duration, double now) {
    const auto micros = finiteDouble(properties.value(MprisNowPlaying::Property::position));
    if (!micros) {
        return std::nullopt;
    }
    // A Position of 60,000,000 sampled at 100 with rate 1 gives 65 at now = 105, or 62 when the
    // duration is 62.
    double position = MediaRemoteNowPlaying::extrapolated(
        *micros / 1'000'000.0, positionSampledAt, runningRate(properties), duration, now);
    // A paused or unsampled player's own position may lie past the end too.
    if (duration) {
        position = std::min(position, *duration);
    }
    return std::max(position, 0.0);
}

// Values as a player sends them, where NaN counts as equal to NaN: a signal repeated
// with a NaN in it (a Rate, a vendor key) is still no change.
bool sameValue(const QVariant& a, const QVariant& b);

bool sameMap(const QVariantMap& a, const QVariantMap& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // QMap iterates in key order, so equal maps line up pair by pair; the size check above keeps j
    // from running past the end.
    for (auto i = a.constBegin(), j = b.constBegin(); i != a.constEnd(); ++i, ++j) {
        if (i.key() != j.key() || !sameValue(i.value(), j.value())) {
            return false;
        }
    }
    return true;
}

bool sameValue(const QVariant& a, const QVariant& b) {
    // Left to QVariant, which compares numbers of different types by value: an integer 1 equals a
    // double 1.0.
    if (a.typeId() != b.typeId()) {
        return a == b;
    }
    switch (a.typeId()) {
    case QMetaType::Double:
        return (std::isnan(a.toDouble()) && std::isnan(b.toDouble())) || a == b;
    case QMetaType::Float:
        return (std::isnan(a.value<float>()) && std::isnan(b.value<float>())) || a == b;
    case QMetaType::QVariantMap:
        return sameMap(a.toMap(), b.toMap());
    case QMetaType::QVariantList: {
        // Held in variables because begin() and end() have to come from the same list object.
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), sameValue);
    }
    default:
        return a == b;
    }
}

bool sameState(const MprisPlayerState& a, const MprisPlayerState& b) {
    // The sample time is part of the state: the same Position read at a later time is a change.
    return a.positionSampledAt == b.positionSampledAt && sameMap(a.properties, b.properties);
}

}  // namespace

std::optional<double> MprisNowPlaying::lengthSeconds(const QVariant& length) {
    const auto value = finiteDouble(length);
    // Checked in seconds: the tiniest positive doubles give 0 there.
    const double seconds = value.value_or(0.0) / 1'000'000.0;
    // A missing value was read as 0, so it ends here along with zero and negative lengths;
    // 240,000,000 passes as 240.
    if (!(seconds > 0)) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<QString> MprisNowPlaying::artworkFilePath(const QVariantMap& properties) {
    // Strict parsing makes a malformed address invalid instead of repairing it.
    const QUrl url(textOf(metadataOf(properties).value(Key::artUrl)), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty()) {
        return std::nullopt;
    }
    return url.toLocalFile();
}

std::optional<NowPlayingInfo> MprisNowPlaying::info(const QVariantMap& properties,
                                                    std::optional<double> positionSampledAt,
                                                    const std::optional<QString>& bundleID,
                                                    double now) {
    const Status status = statusOf(properties);
    if (status == Status::stopped) {
        return std::nullopt;
    }
    const QVariantMap metadata = metadataOf(properties);
    if (metadata.isEmpty() || textOf(metadata.value(Key::trackID)) == noTrackID) {
        return std::nullopt;
    }

    QString title = textOf(metadata.value(Key::title));
    if (title.isEmpty()) {
        // The decoded file name stands in, so "My%20Song.mp3" shows as "My Song.mp3". A web
        // address gives no title, and the check below then answers none.
        const QUrl url(textOf(metadata.value(Key::url)), QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile()) {
            title = url.fileName(QUrl::FullyDecoded);
        }
    }
    if (title.isEmpty()) {
        return std::nullopt;
    }

    const auto duration = lengthSeconds(metadata.value(Key::length));
    const auto artworkURL = AppleScriptNowPlaying::secureArtworkURL(
        QUrl(textOf(metadata.value(Key::artUrl)), QUrl::StrictMode));

    // The mediaRemote source has no default bundle identifier, so a missing bundleID stays
    // missing.
    return NowPlayingInfo(NowPlayingInfo::Source::mediaRemote, title,
                          textOf(metadata.value(Key::artist)), textOf(metadata.value(Key::album)),
                          status == Status::playing, duration,
                          playhead(properties, positionSampledAt, duration, now), artworkURL,
                          std::nullopt, bundleID);
}

bool MprisPlayerState::apply(const QVariantMap& changed, const QStringList& invalidated,
                             double now) {
    const MprisPlayerState before = *this;
    // Worked out before the merge, as it needs the old position, rate and sample time. No length
    // is passed, so the value can lie past the end of the track; info() caps it when it reads the
    // playhead.
    const auto playheadBefore = playhead(properties, positionSampledAt, std::nullopt, now);
    const QString trackBefore = trackIdentity(metadataOf(properties));

    for (auto it = changed.constBegin(); it != changed.constEnd(); ++it) {
        properties.insert(it.key(), it.value());
    }
    for (const QString& name : invalidated) {
        // A name that is both changed and invalidated keeps its new value.
        if (!changed.contains(name)) {
            properties.remove(name);
        }
    }

    const QString position = MprisNowPlaying::Property::position;
    // A Position that came with the change outranks the cases below, even when the track or status
    // changed too.
    if (changed.contains(position)) {
        positionSampledAt = now;
    } else if (!properties.contains(position)) {
        positionSampledAt.reset();
    } else if (trackIdentity(metadataOf(properties)) != trackBefore) {
        // Without Seeked the old playhead would run on over the new track.
        properties.remove(position);
        positionSampledAt.reset();
    } else if (playheadBefore &&
               (statusOf(properties) != statusOf(before.properties) ||
                runningRate(properties) != runningRate(before.properties))) {
        // The playhead stops or changes speed where it stands now.
        properties.insert(position, *playheadBefore * 1'000'000.0);
        // Pausing at 105 with a Position of 10 s sampled at 100 stores 15 s. Resuming at 200
        // stamps those 15 s with 200; under the old stamp the 95 s of pause would be added to the
        // playhead.
        positionSampledAt = now;
    }
    // Compared through sameState(), since the defaulted == would take a repeated NaN for a change.
    return !sameState(*this, before);
}

bool MprisPlayerState::seeked(double positionMicros, double now) {
    const MprisPlayerState before = *this;
    // A non-finite position leaves both the value and its sample time as they were.
    if (std::isfinite(positionMicros)) {
        properties.insert(MprisNowPlaying::Property::position, positionMicros);
        positionSampledAt = now;
    }
    return !sameState(*this, before);
}

QString MprisNowPlaying::instanceOf(const QString& busName) {
    static const QLatin1String prefix("org.mpris.MediaPlayer2.");
    if (!busName.startsWith(prefix)) {
        return {};
    }
    // The search starts behind the prefix, which has dots of its own. The dot it finds stays in
    // the result.
    const qsizetype dot = busName.indexOf(QLatin1Char('.'), prefix.size());
    return dot < 0 ? QString() : busName.mid(dot);
}

}  // namespace orbly
