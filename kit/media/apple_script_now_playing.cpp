/*
 * Writes AppleScript for reading and controlling the two scriptable players, and turns the status
 * reply back into a now-playing record. The status script and parse share one contract: the field
 * order and the U+001F separator must match on both sides. A reply with fewer than two fields
 * means that there is nothing to show. Numbers sent out have one fixed format, while numbers in
 * replies may use either decimal separator.
 */
#include "kit/media/apple_script_now_playing.h"

#include "kit/foundation/c_number.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace orbly {
namespace {

// The text stays open: callers add " to ..." for a one-line script, or a line break and a block
// closed by "end tell".
QString tellTarget(const QString& bundleID) {
    return QStringLiteral("tell application id \"") + bundleID + u'"';
}

// White space without the line breaks, as the players pad numbers.
bool isBlank(QChar ch) {
    return text::isWhitespace(ch.unicode()) && !text::isNewline(ch.unicode());
}

QString trimmedBlanks(const QString& value) {
    qsizetype start = 0;
    qsizetype end = value.size();
    while (start < end && isBlank(value.at(start))) {
        ++start;
    }
    while (end > start && isBlank(value.at(end - 1))) {
        --end;
    }
    return value.mid(start, end - start);
}

// Players print reals with the user's decimal separator. Values that are not finite
// ("nan", "inf") are not a usable time and count as unreadable.
std::optional<double> replyNumber(const QStringList& fields, qsizetype index) {
    if (index >= fields.size()) {
        return std::nullopt;
    }
    QString field = trimmedBlanks(fields.at(index));
    // A reply of "215,5" becomes "215.5", the form a C number has.
    field.replace(u',', u'.');
    const auto value = parseCDouble(field.toStdString());
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

QString AppleScriptNowPlaying::scriptNumber(double value) {
    // 2.25 is scaled to 22.5, rounds to 23 and prints as "2.3".
    double rounded = std::isfinite(value) ? std::round(value * 10.0) / 10.0 : 0.0;
    if (!std::isfinite(rounded)) {
        // Only values near the double limit overflow when scaled; they need no tenths.
        rounded = value;
    }
    // -0.04 rounds to negative zero, which compares equal to 0.0 and is replaced here.
    if (rounded == 0.0) {
        rounded = 0.0;  // no "-0.0"
    }
    // QString::number writes a point whatever the user's locale, as script source needs.
    return QString::number(rounded, 'f', 1);
}

QString AppleScriptNowPlaying::statusScript(const QString& bundleID) {
    const bool spotify = bundleID == spotifyBundleID;
    // Spotify's figure is divided by 1000 so that both players answer in seconds: 215000 becomes
    // 215.
    const QString durationText = spotify ? QStringLiteral("((duration of current track) / 1000)")
                                         : QStringLiteral("(duration of current track)");
    // Adds a seventh field, which parse looks for at index 6.
    const QString artworkText =
        spotify ? QStringLiteral(" & sep & (artwork url of current track)") : QString();
    // The state is read before the try block, so an error while reading the track still returns
    // the state. parse gives none for that one-field reply, as it does for "stopped".
    const QStringList lines{
        QStringLiteral("set sep to (ASCII character 31)"),
        tellTarget(bundleID),
        QStringLiteral("    if player state is stopped then return \"stopped\""),
        QStringLiteral("    set st to (player state as string)"),
        QStringLiteral("    try"),
        QStringLiteral("        return st & sep & (name of current track) & sep & (artist of "
                       "current track) & sep & (album of current track) & sep & (") +
            durationText + QStringLiteral(" as string) & sep & (player position as string)") +
            artworkText,
        QStringLiteral("    on error"),
        QStringLiteral("        return st"),
        QStringLiteral("    end try"),
        QStringLiteral("end tell"),
    };
    return lines.join(u'\n');
}

QString AppleScriptNowPlaying::commandScript(const QString& bundleID,
                                             const NowPlayingCommand& command) {
    const QString target = tellTarget(bundleID);
    switch (command.kind) {
    case NowPlayingCommand::Kind::togglePlayPause:
        return target + QStringLiteral(" to playpause");
    case NowPlayingCommand::Kind::nextTrack:
        return target + QStringLiteral(" to next track");
    case NowPlayingCommand::Kind::previousTrack:
        return target + QStringLiteral(" to previous track");
    case NowPlayingCommand::Kind::setPosition: {
        // Negative positions become 0, and positive infinity passes this line but is printed as
        // "0.0" by scriptNumber.
        const double position =
            std::isnan(command.seconds) ? 0.0 : std::max(command.seconds, 0.0);
        return target + QStringLiteral(" to set player position to ") + scriptNumber(position);
    }
    // Seeking needs several lines, so it leaves the switch and is built below.
    case NowPlayingCommand::Kind::seek:
        break;
    }
    // The script adds the offset to the position it reads itself, so no earlier status reply is
    // needed. At 5 s an offset of -10 gives -5, which is then raised to 0. The parentheses keep
    // the sign of a negative offset apart from the plus. No upper limit is applied here.
    const QStringList lines{
        target,
        QStringLiteral("    set p to (player position) + (") + scriptNumber(command.seconds) +
            u')',
        QStringLiteral("    if p < 0 then set p to 0"),
        QStringLiteral("    set player position to p"),
        QStringLiteral("end tell"),
    };
    return lines.join(u'\n');
}

QString AppleScriptNowPlaying::artworkScript() {
    return tellTarget(musicBundleID) +
           QStringLiteral(" to get raw data of artwork 1 of current track");
}

QString AppleScriptNowPlaying::withTimeout(const QString& script, int seconds) {
    return QStringLiteral("with timeout of ") + QString::number(std::max(seconds, 1)) +
           QStringLiteral(" seconds\n") + script + QStringLiteral("\nend timeout");
}

std::optional<NowPlayingInfo> AppleScriptNowPlaying::parse(const QString& reply,
                                                           NowPlayingInfo::Source source) {
    const QStringList fields = reply.split(separator);
    if (fields.size() < 2) {
        return std::nullopt;
    }
    const QString state = text::lowercased(text::trimmed(fields.at(0)));
    if (state == u"stopped") {
        return std::nullopt;
    }
    const QString& title = fields.at(1);
    if (title.isEmpty()) {
        return std::nullopt;
    }

    std::optional<QUrl> artworkURL;
    // Six fields are a complete reply without artwork, so a missing address is not an error.
    if (fields.size() > 6) {
        // Strict parsing makes a malformed address an invalid QUrl, which secureArtworkURL then
        // drops; the tolerant mode would try to correct it.
        artworkURL = secureArtworkURL(QUrl(text::trimmed(fields.at(6)), QUrl::StrictMode));
    }

    // value() gives an empty string for a missing artist or album, so a short reply with a title
    // is still accepted. A state other than the two listed counts as not playing.
    return NowPlayingInfo(source, title, fields.value(2), fields.value(3),
                          state == u"playing" || state == u"kpsp", replyNumber(fields, 4),
                          replyNumber(fields, 5), artworkURL, std::nullopt,
                          NowPlayingInfo::defaultBundleID(source));
}

std::optional<QUrl> AppleScriptNowPlaying::secureArtworkURL(const std::optional<QUrl>& url) {
    if (!url || !url->isValid()) {
        return std::nullopt;
    }
    if (text::lowercased(url->scheme()) != u"https" || url->host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

}  // namespace orbly
