#pragma once

#include "kit/media/audio_output_device.h"
#include "kit/media/lyrics.h"
#include "kit/media/now_playing_command.h"
#include "kit/media/now_playing_info.h"
#include "kit/media/rgb_color.h"

#include <QColor>
#include <QIcon>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace orbly {

// One row of the card's pop-up lists (players or outputs).
struct CardListRow {
    QString id;
    std::optional<QString> symbol;
    // Wins over the symbol.
    std::optional<QIcon> image;
    QString title;
    std::optional<QString> detail;
    bool selected = false;

    // Images count only by their presence.
    bool operator==(const CardListRow& other) const {
        return id == other.id && symbol == other.symbol && title == other.title && detail == other.detail &&
               selected == other.selected && image.has_value() == other.image.has_value();
    }
};

// The dark pop-up list's choices.
namespace CardList {
inline constexpr int scrollingRows = 5;
inline constexpr double viewportHeight = 104;
inline constexpr double width = 228;
bool scrolls(int rowCount);
// The hovered row after the pointer left row `id`: cleared only when it still names that
// row, so a late exit never clears the row entered next.
std::optional<QString> hoveredAfterExit(const std::optional<QString>& hovered, const QString& id);
double borderOpacity(bool increaseContrast);
double borderWidth(bool increaseContrast);
double iconOpacity(bool selected, bool increaseContrast);
double detailOpacity(bool increaseContrast);
// "Title — Detail" (U+2014) or the title.
QString tooltip(const CardListRow& row);
// "Title, Detail" or the title.
QString accessibleLabel(const CardListRow& row);
}  // namespace CardList

// The short confirmation of a swipe's command.
namespace SwipeGlint {
QString symbolName(const NowPlayingCommand& command);
// Seeks count whole seconds toward zero: "+15s", "−10s" (U+2212); not localised.
QString label(const NowPlayingCommand& command);
}  // namespace SwipeGlint

// The app icon on the artwork, and the other players peeking out behind it.
namespace SourceBadge {
struct Look {
    bool clickable = false;
    QString tooltip;
    QString accessibleLabel;
    // Empty when not clickable.
    QString accessibleHint;
    bool operator==(const Look&) const = default;
};
Look look(const QString& followedName, bool hasOthers);
// The "app.fill" stand-in's opacity when an app has no icon.
double fallbackOpacity(bool increaseContrast);
}  // namespace SourceBadge

// The speaker button of the output list.
namespace OutputButton {
std::optional<AudioOutputDevice> current(const std::vector<AudioOutputDevice>& devices,
                                         const std::optional<std::uint32_t>& currentID);
QString symbolFor(const AudioOutputDevice& device);
QString symbol(const std::optional<AudioOutputDevice>& current);
QString tooltip(const std::optional<AudioOutputDevice>& current);
QString accessibleValue(const std::optional<AudioOutputDevice>& current);
}  // namespace OutputButton

namespace OutputGlint {
QString accessibleLabel(const AudioOutputDevice& device);
}

// Every choice the now-playing card makes, as pure functions of what it observes.
namespace NowPlayingCard {

enum class OpenList { outputs, sources };
QString toString(OpenList list);
std::optional<OpenList> openListFromString(const QString& text);
std::optional<OpenList> toggleList(const std::optional<OpenList>& open, OpenList list);

// Opaque sRGB of the tint when tinting is on and there is one; white otherwise.
QColor tintColor(bool tintEnabled, const std::optional<RGBColor>& tint);
bool isTinted(bool tintEnabled, const std::optional<RGBColor>& tint);
// For the card surface only: the environment's contrast or the system's flag.
bool highContrast(bool environmentIncreased, bool increaseContrast);

struct Surface {
    double fillOpacity = 0;
    double borderOpacity = 0;
    double borderWidth = 0;
    bool operator==(const Surface&) const = default;
};
Surface surface(bool tinted, bool highContrast);

// The loaded lyrics when they belong to the shown track; none otherwise.
std::optional<Lyrics> matchingLyrics(const std::optional<Lyrics>& lyrics, const std::optional<QString>& loadedIdentity,
                                     const NowPlayingInfo& shown);
// The artist, or the album when the artist is empty.
QString subtitle(const NowPlayingInfo& info);
// White text and placeholders that strengthen with Increase Contrast.
double secondaryOpacity(bool increaseContrast);
double placeholderFill(bool increaseContrast);
double placeholderSymbolOpacity(bool increaseContrast);

// At most one glint: the output just switched to, else the swipe's command.
using Glint = std::variant<std::monostate, AudioOutputDevice, NowPlayingCommand>;
Glint glint(const std::optional<AudioOutputDevice>& switchedTo, const std::optional<NowPlayingCommand>& swipeFeedback);

struct TransportButton {
    QString text;
    QString symbol;
    double symbolSize = 0;
    NowPlayingCommand command;
    bool operator==(const TransportButton&) const = default;
};
// Previous, play/pause, next.
std::array<TransportButton, 3> transportButtons(bool isPlaying);

struct LyricsToggle {
    QString symbol;
    QString tooltip;
    bool accent = false;
    bool operator==(const LyricsToggle&) const = default;
};
LyricsToggle lyricsToggle(bool lyricsShown);

// The other players: every session whose id differs from the shown track's bundle
// identifier, in order.
std::vector<NowPlayingInfo> others(const std::vector<NowPlayingInfo>& sessions, const NowPlayingInfo& shown);

using NameLookup = std::function<QString(const std::optional<QString>& bundleID)>;
using IconLookup = std::function<std::optional<QIcon>(const std::optional<QString>& bundleID)>;
std::vector<CardListRow> sourceRows(const std::vector<NowPlayingInfo>& sessions, const NowPlayingInfo& shown,
                                    const NameLookup& name, const IconLookup& icon);
std::vector<CardListRow> outputRows(const std::vector<AudioOutputDevice>& devices,
                                    const std::optional<std::uint32_t>& currentID);
// The first device whose decimal id is the picked one.
std::optional<AudioOutputDevice> pickedDevice(const std::vector<AudioOutputDevice>& devices, const QString& id);

// The card's named accessibility actions and what each sends.
struct AccessibleAction {
    QString name;
    NowPlayingCommand command;
};
const std::array<AccessibleAction, 4>& accessibleActions();
std::optional<NowPlayingCommand> accessibleCommand(const QString& name);

// When the card starts and stops observing outputs and asks for lyrics: the playing
// content coming on screen begins the output use and asks for the track's lyrics; a new
// track key or player while it shows asks again (the first value does not); leaving ends
// the use. With a snapshot date nothing is started or asked; a use that was begun is
// always ended, so the shared service's count stays balanced.
struct Observation {
    struct Effects {
        bool beginUse = false;
        bool endUse = false;
        bool requestLyrics = false;
        bool operator==(const Effects&) const = default;
    };
    bool showing = false;
    bool using_ = false;
    std::optional<QString> trackKey;
    std::optional<QString> bundleID;

    Effects update(bool onScreen, const std::optional<NowPlayingInfo>& info, bool snapshot);
};

}  // namespace NowPlayingCard

}  // namespace orbly
