/*
 * Builds now-playing records for tests: a test sets just the InfoFields members it cares about,
 * and makeInfo passes them all to the NowPlayingInfo constructor.
 */
#pragma once

#include "kit/media/now_playing_info.h"

#include <optional>

namespace orbly::testing {

// An info with every optional field empty unless a test sets it.
struct InfoFields {
    // Designated initialisers must follow the declaration order, so moving a field can break the
    // tests that name several.
    NowPlayingInfo::Source source = NowPlayingInfo::Source::mediaRemote;
    QString title = QStringLiteral("Song");
    QString artist = QStringLiteral("Artist");
    QString album = QStringLiteral("Album");
    bool isPlaying = true;
    std::optional<double> duration = std::nullopt;
    std::optional<double> elapsed = std::nullopt;
    std::optional<QUrl> artworkURL = std::nullopt;
    std::optional<QByteArray> artworkData = std::nullopt;
    std::optional<QString> bundleID = std::nullopt;
};

inline NowPlayingInfo makeInfo(const InfoFields& fields) {
    // The arguments are positional and neighbours share types, so swapping title with artist, or
    // duration with elapsed, would still compile.
    return NowPlayingInfo(fields.source, fields.title, fields.artist, fields.album, fields.isPlaying,
                          fields.duration, fields.elapsed, fields.artworkURL, fields.artworkData,
                          fields.bundleID);
}

}  // namespace orbly::testing
