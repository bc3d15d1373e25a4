/*
 * Holds the card's decisions as functions that turn sessions, output devices, commands and
 * contrast flags into texts, symbols, opacities and list rows. Rows carry string ids, which is how
 * a picked output finds its way back to a device, and accessibility actions are matched by their
 * displayed name. Nearly everything is stateless; Observation is the exception, remembering what
 * was shown last so that each update yields only the effects that are due.
 */
#include "app/home/now_playing_card.h"

#include "kit/foundation/l10n.h"

#include <cmath>
#include <limits>

namespace orbly {

namespace {

// Whole seconds toward zero, held to the 64-bit range (a non-finite value is 0).
long long wholeSeconds(double seconds) {
    // Converting a NaN, an infinity or a value outside the range to an integer is undefined in
    // C++, so these are dealt with before the cast.
    if (!std::isfinite(seconds)) {
        return 0;
    }
    const double truncated = std::trunc(seconds);
    // The limit lies just under 2^63, about 9.223e18, so whatever passes it fits. Only the upper
    // end is checked because label() passes magnitudes, not negative numbers.
    if (truncated >= 9.2e18) {
        return std::numeric_limits<long long>::max();
    }
    return static_cast<long long>(truncated);
}

}  // namespace

namespace CardList {

bool scrolls(int rowCount) { return rowCount >= scrollingRows; }

std::optional<QString> hoveredAfterExit(const std::optional<QString>& hovered, const QString& id) {
    // An empty optional never equals an id, so with nothing hovered the result stays empty.
    return hovered == id ? std::nullopt : hovered;
}

double borderOpacity(bool increaseContrast) { return increaseContrast ? 0.40 : 0.09; }
double borderWidth(bool increaseContrast) { return increaseContrast ? 1 : 0.5; }

double iconOpacity(bool selected, bool increaseContrast) {
    // A selected row's icon is fully opaque whatever the contrast setting.
    if (selected) {
        return 1;
    }
    return increaseContrast ? 0.80 : 0.56;
}

double detailOpacity(bool increaseContrast) { return increaseContrast ? 0.60 : 0.32; }

QString tooltip(const CardListRow& row) {
    return row.detail ? row.title + QStringLiteral(" \u2014 ") + *row.detail : row.title;
}

QString accessibleLabel(const CardListRow& row) {
    return row.detail ? row.title + QStringLiteral(", ") + *row.detail : row.title;
}

}  // namespace CardList

namespace SwipeGlint {

QString symbolName(const NowPlayingCommand& command) {
    using Kind = NowPlayingCommand::Kind;
    switch (command.kind) {
    case Kind::nextTrack: return QStringLiteral("forward.end.fill");
    case Kind::previousTrack: return QStringLiteral("backward.end.fill");
    // Zero counts as forward here and in label(), so the symbol and the "+0s" text agree.
    case Kind::seek: return command.seconds >= 0 ? QStringLiteral("goforward") : QStringLiteral("gobackward");
    case Kind::togglePlayPause:
    case Kind::setPosition: break;
    }
    return QStringLiteral("circle.fill");
}

QString label(const NowPlayingCommand& command) {
    using Kind = NowPlayingCommand::Kind;
    switch (command.kind) {
    case Kind::nextTrack: return L10n::string("NEXT");
    case Kind::previousTrack: return L10n::string("PREV");
    case Kind::seek:
        if (command.seconds >= 0) {
            return QStringLiteral("+%1s").arg(wholeSeconds(command.seconds));
        }
        // The value is negated and the minus sign written by hand: -12.7 becomes 12.7, then 12,
        // and shows as "−12s". Formatting the negative number itself would add a second sign.
        return QStringLiteral("\u2212%1s").arg(wholeSeconds(-command.seconds));
    case Kind::togglePlayPause:
    case Kind::setPosition: break;
    }
    return {};
}

}  // namespace SwipeGlint

namespace SourceBadge {

Look look(const QString& followedName, bool hasOthers) {
    const QString playing = L10n::format(QStringLiteral("Playing from %@"), {followedName});
    // With a single player there is nothing to choose, so the tooltip is just its name and the
    // hint stays empty. The accessible label is the full phrase in both cases.
    if (!hasOthers) {
        return Look{false, followedName, playing, {}};
    }
    return Look{true, L10n::format(QStringLiteral("Playing from %@. Click to choose the source."), {followedName}),
                playing, L10n::string("Choose which app Orbly follows")};
}

double fallbackOpacity(bool increaseContrast) { return increaseContrast ? 0.60 : 0.32; }

}  // namespace SourceBadge

namespace OutputButton {

// Gives nothing both when no output is known and when the current id is missing from the list;
// symbol() and tooltip() then use the generic speaker and "Audio Output".
std::optional<AudioOutputDevice> current(const std::vector<AudioOutputDevice>& devices,
                                         const std::optional<std::uint32_t>& currentID) {
    if (!currentID) {
        return std::nullopt;
    }
    for (const AudioOutputDevice& device : devices) {
        if (device.id == *currentID) {
            return device;
        }
    }
    return std::nullopt;
}

QString symbolFor(const AudioOutputDevice& device) {
    return symbolName(AudioOutputList::classify(device.name, device.transport));
}

QString symbol(const std::optional<AudioOutputDevice>& current) {
    return current ? symbolFor(*current) : QStringLiteral("speaker.wave.2.fill");
}

QString tooltip(const std::optional<AudioOutputDevice>& current) {
    return current ? L10n::format(QStringLiteral("Output: %@"), {current->name}) : L10n::string("Audio Output");
}

QString accessibleValue(const std::optional<AudioOutputDevice>& current) { return current ? current->name : QString(); }

}  // namespace OutputButton

namespace OutputGlint {

QString accessibleLabel(const AudioOutputDevice& device) {
    return L10n::format(QStringLiteral("Output switched to %@"), {device.name});
}

}  // namespace OutputGlint

namespace NowPlayingCard {

QString toString(OpenList list) {
    return list == OpenList::outputs ? QStringLiteral("outputs") : QStringLiteral("sources");
}

std::optional<OpenList> openListFromString(const QString& text) {
    // Parsing goes through toString(), so the two directions cannot drift apart. A new list kind
    // needs its own text there, since whatever is not outputs reads as "sources", and a place in
    // this loop.
    for (const OpenList list : {OpenList::outputs, OpenList::sources}) {
        if (text == toString(list)) {
            return list;
        }
    }
    return std::nullopt;
}

// One optional holds the open list, so two can never be open together. With outputs open, toggling
// outputs closes it, while toggling sources switches straight over.
std::optional<OpenList> toggleList(const std::optional<OpenList>& open, OpenList list) {
    if (open == list) {
        return std::nullopt;
    }
    return list;
}

QColor tintColor(bool tintEnabled, const std::optional<RGBColor>& tint) {
    // Passing this test also guarantees that the tint holds a value, which the dereferences below
    // rely on.
    if (!isTinted(tintEnabled, tint)) {
        return QColor(255, 255, 255);
    }
    return QColor::fromRgbF(float(tint->red), float(tint->green), float(tint->blue));
}

bool isTinted(bool tintEnabled, const std::optional<RGBColor>& tint) { return tintEnabled && tint.has_value(); }

bool highContrast(bool environmentIncreased, bool increaseContrast) { return environmentIncreased || increaseContrast; }

Surface surface(bool tinted, bool highContrast) {
    if (tinted) {
        // The numbers are fill opacity, border opacity and border width. The border depends on
        // contrast alone; a tint only strengthens the fill, from 0.04 to 0.12 normally and from
        // 0.08 to 0.20 in high contrast.
        return highContrast ? Surface{0.20, 0.45, 1} : Surface{0.12, 0.20, 0.5};
    }
    return highContrast ? Surface{0.08, 0.45, 1} : Surface{0.04, 0.20, 0.5};
}

std::optional<Lyrics> matchingLyrics(const std::optional<Lyrics>& lyrics, const std::optional<QString>& loadedIdentity,
                                     const NowPlayingInfo& shown) {
    // Lyrics can outlast their track while the next ones load. Comparing keys hides them as soon
    // as the shown track changes, and an absent identity counts as no match.
    if (!loadedIdentity || *loadedIdentity != shown.trackKey()) {
        return std::nullopt;
    }
    return lyrics;
}

QString subtitle(const NowPlayingInfo& info) { return info.artist.isEmpty() ? info.album : info.artist; }

double secondaryOpacity(bool increaseContrast) { return increaseContrast ? 0.80 : 0.56; }
double placeholderFill(bool increaseContrast) { return increaseContrast ? 0.10 : 0.045; }
double placeholderSymbolOpacity(bool increaseContrast) { return increaseContrast ? 0.60 : 0.32; }

Glint glint(const std::optional<AudioOutputDevice>& switchedTo, const std::optional<NowPlayingCommand>& swipeFeedback) {
    if (switchedTo) {
        return *switchedTo;
    }
    if (swipeFeedback) {
        return *swipeFeedback;
    }
    return std::monostate{};
}

// The middle button sends the same toggle command in both states; isPlaying changes only its text
// and symbol.
std::array<TransportButton, 3> transportButtons(bool isPlaying) {
    return {{
        {L10n::string("Previous Track"), QStringLiteral("backward.fill"), 13, NowPlayingCommand::previousTrack()},
        isPlaying ? TransportButton{L10n::string("Pause"), QStringLiteral("pause.fill"), 17, NowPlayingCommand::togglePlayPause()}
                  : TransportButton{L10n::string("Play"), QStringLiteral("play.fill"), 17, NowPlayingCommand::togglePlayPause()},
        {L10n::string("Next Track"), QStringLiteral("forward.fill"), 13, NowPlayingCommand::nextTrack()},
    }};
}

LyricsToggle lyricsToggle(bool lyricsShown) {
    if (lyricsShown) {
        return {QStringLiteral("quote.bubble.fill"), L10n::string("Hide Lyrics"), true};
    }
    return {QStringLiteral("quote.bubble"), L10n::string("Show Lyrics"), false};
}

std::vector<NowPlayingInfo> others(const std::vector<NowPlayingInfo>& sessions, const NowPlayingInfo& shown) {
    std::vector<NowPlayingInfo> result;
    for (const NowPlayingInfo& session : sessions) {
        // Without a bundle identifier the shown track cannot be tied to a session, so every
        // session is kept, even one whose id() equals the shown one.
        if (!shown.bundleID || session.id() != shown.id()) {
            result.push_back(session);
        }
    }
    return result;
}

// Unlike others(), this keeps the followed session and marks it as selected, so the list offers
// every player. A session with title "Song" and artist "Band" gets the detail "Song — Band", and
// one without an artist just "Song".
std::vector<CardListRow> sourceRows(const std::vector<NowPlayingInfo>& sessions, const NowPlayingInfo& shown,
                                    const NameLookup& name, const IconLookup& icon) {
    std::vector<CardListRow> rows;
    rows.reserve(sessions.size());
    for (const NowPlayingInfo& session : sessions) {
        CardListRow row;
        row.id = session.id();
        row.image = icon(session.bundleID);
        row.title = name(session.bundleID);
        row.detail = session.artist.isEmpty() ? session.title : session.title + QStringLiteral(" \u2014 ") + session.artist;
        row.selected = row.id == shown.id();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<CardListRow> outputRows(const std::vector<AudioOutputDevice>& devices,
                                    const std::optional<std::uint32_t>& currentID) {
    std::vector<CardListRow> rows;
    rows.reserve(devices.size());
    for (const AudioOutputDevice& device : devices) {
        CardListRow row;
        // pickedDevice() compares against this same decimal text, so both must format the id
        // alike.
        row.id = QString::number(device.id);
        row.symbol = OutputButton::symbolFor(device);
        row.title = device.name;
        // With no current output no row is selected.
        row.selected = currentID && *currentID == device.id;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<AudioOutputDevice> pickedDevice(const std::vector<AudioOutputDevice>& devices, const QString& id) {
    for (const AudioOutputDevice& device : devices) {
        // The ids are compared as text instead of parsing the picked one, so text that is not a
        // number simply matches nothing, and "07" does not match device 7.
        if (QString::number(device.id) == id) {
            return device;
        }
    }
    return std::nullopt;
}

const std::array<AccessibleAction, 4>& accessibleActions() {
    // Built on the first call and kept for the whole run, so the names stay in the language that
    // was active then. accessibleCommand() searches this same array, so a name handed out earlier
    // still finds its command.
    static const std::array<AccessibleAction, 4> actions{{
        {L10n::string("Next Track"), NowPlayingCommand::nextTrack()},
        {L10n::string("Previous Track"), NowPlayingCommand::previousTrack()},
        {L10n::string("Skip Forward 10 Seconds"), NowPlayingCommand::seek(10)},
        {L10n::string("Skip Back 10 Seconds"), NowPlayingCommand::seek(-10)},
    }};
    return actions;
}

std::optional<NowPlayingCommand> accessibleCommand(const QString& name) {
    for (const AccessibleAction& action : accessibleActions()) {
        if (action.name == name) {
            return action.command;
        }
    }
    return std::nullopt;
}

// Call this on every change of visibility, track or snapshot mode and carry out the returned
// effects, since each is reported once. For example, a track coming on screen gives beginUse and
// requestLyrics, the same track again gives nothing, a new track gives requestLyrics, and leaving
// gives endUse.
Observation::Effects Observation::update(bool onScreen, const std::optional<NowPlayingInfo>& info, bool snapshot) {
    Effects effects;
    const bool shows = onScreen && info.has_value();
    if (!shows) {
        // using_ is kept apart from showing because a card shown as a snapshot never began a use
        // and so has none to end. The snapshot flag is not consulted here, or a use begun earlier
        // could stay open.
        if (using_) {
            effects.endUse = true;
            using_ = false;
        }
        showing = false;
        trackKey.reset();
        bundleID.reset();
        return effects;
    }
    if (!showing) {
        showing = true;
        if (!snapshot) {
            effects.beginUse = !using_;
            using_ = true;
            effects.requestLyrics = true;
        }
    } else if ((info->trackKey() != trackKey || info->bundleID != bundleID) && !snapshot) {
        effects.requestLyrics = true;
    }
    // Recorded in snapshot mode too, so leaving that mode with the same track still showing does
    // not count as a track change.
    trackKey = info->trackKey();
    bundleID = info->bundleID;
    return effects;
}

}  // namespace NowPlayingCard

}  // namespace orbly
