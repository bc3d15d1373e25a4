#pragma once

#include "kit/activities/countdown_schedule.h"
#include "kit/activities/ear_layout.h"
#include "kit/activities/live_activity.h"
#include "kit/media/rgb_color.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace orbly {

// Every choice the ears and peeks make about what to draw: symbols, colours, sizes,
// rings, values and spoken labels, as maps the views only lay out. Times are seconds
// since the reference date. An empty map draws nothing.
namespace ActivityGlyphs {

// The colours of the notch's activity views; the dimmed ones follow Increase Contrast.
struct Palette {
    bool increaseContrast = false;
    static QColor accent();
    static QColor white();
    static QColor red();
    static QColor orange();
    static QColor green();
    static QColor breakTint();
    QColor dim() const;
    QColor collapsed() const;
    static QColor faint();
    static QColor placeholder();
    static QColor ringTrack();
};

// The custom activity's own symbol when the catalogue knows it, else "terminal".
QString validSymbol(const CustomActivity& activity);
// A ring's drawn fraction: 0.001...1; a value that is not a number draws a full ring.
double ringProgress(double progress);
// 1 − max(0, endsAt − now) / max(1, duration): the countdown ring of timers and focus.
double countdownProgress(double endsAt, double duration, double now);
QDateTime dateAt(double referenceSeconds);

// Ears: the glyph of a full chip (the first at 18 points, the rest at 15), the symbol of
// a collapsed one, and the value in the right ear. A track's glyph is its artwork when the
// now-playing service has one, else the note on a faint square; its bars take the tint.
QVariantMap earGlyph(const LiveActivity& activity, bool first, double now, const Palette& palette,
                     bool hasArtwork = false);
QVariantMap collapsedGlyph(const LiveActivity& activity);
QVariantMap chipValue(const LiveActivity& activity, double now, const std::optional<RGBColor>& tint,
                      const Palette& palette);
QVariantMap meetingGlyph(const LiveActivity::Meeting& meeting, double now);
QVariantMap focusGlyph(const LiveActivity::Focus& focus, double now);
QVariantMap reminderGlyph(double due, double now);
// The two texts of a meeting, focus or reminder value, the second for a narrow ear.
QVariantMap earValue(const LiveActivity& activity, double now);
// The first text when it fits the offered width, else the second.
bool fitsFirst(double firstWidth, double offeredWidth);
// When the chip's glyph and value next change, or none when they never do by time alone.
std::optional<ClockCadence> cadence(const LiveActivity& activity);

// Privacy dots.
QString privacyLabel(const PrivacyState& state);
QVariantMap privacyDots(const PrivacyState& state, bool micMuteEnabled);

// Peeks: the icon left of the cut-out, the value right of it, the detail row.
QVariantMap peekIcon(const LiveActivity& activity, const Palette& palette);
QString peekValue(const std::optional<LiveActivity>& activity, double now);
QVariantMap peekDetail(const LiveActivity& activity, const Palette& palette);
// The volume bar: 16 segment colours, the lit count and the spoken value.
QVariantMap volumeSegments(double level);
QString bluetoothSymbol(BluetoothKind kind);

}  // namespace ActivityGlyphs

}  // namespace orbly
