/*
 * Describes how live activities look, as QVariantMaps that QML can draw without knowing the C++
 * types. The "kind" entry in a map says how to draw it (symbol, ring, text, slot and so on) and
 * the other entries are its parameters; an empty map means there is nothing to draw. Separate
 * functions cover the ears, the collapsed notch, the chips and the peeks, and each picks its
 * result by the activity's kind. Times are seconds from a common reference date, and the caller
 * passes in the current one, so no function here reads a clock or keeps state between calls.
 */
#include "app/activities/activity_glyphs.h"

#include "app/shell/notch_look.h"
#include "corvana/ui/symbol_catalogue.h"
#include "kit/activities/activity_text.h"
#include "kit/activities/volume_change_filter.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"
#include "kit/media/waveform.h"
#include "kit/reminders/reminder_soon.h"
#include "kit/timers/focus_phase.h"

#include <algorithm>
#include <cmath>

namespace orbly::ActivityGlyphs {

namespace {

constexpr double ringLineWidth = 2.2;
constexpr double ringFrame = 13;
// Five minutes: a running meeting changes colour once this much time or less is left.
constexpr double breakWarningSeconds = 300;

QColor whiteAt(double opacity) {
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}

// Builds the map for an icon. Callers add further entries afterwards, such as "accessible" or
// "frame", so the view must accept optional keys.
QVariantMap symbol(const QString& name, double size, const QColor& color, const QString& weight = QStringLiteral("semibold")) {
    return {{QStringLiteral("kind"), QStringLiteral("symbol")},
            {QStringLiteral("symbol"), name},
            {QStringLiteral("size"), size},
            {QStringLiteral("weight"), weight},
            {QStringLiteral("color"), color}};
}

// Progress passes through ringProgress here, so callers may hand in values outside 0 to 1.
QVariantMap ring(double progress, const QColor& tint, double frame) {
    return {{QStringLiteral("kind"), QStringLiteral("ring")},
            {QStringLiteral("progress"), ringProgress(progress)},
            {QStringLiteral("tint"), tint},
            {QStringLiteral("lineWidth"), ringLineWidth},
            {QStringLiteral("frame"), frame}};
}

// Text for a plain label or a running value. earValue reuses this map and then replaces its
// "kind", so the keys set here reach the "fit" view as well.
QVariantMap text(const QString& value, bool monospaced, const QColor& color = Palette::white()) {
    return {{QStringLiteral("kind"), QStringLiteral("text")},
            {QStringLiteral("text"), value},
            {QStringLiteral("monospaced"), monospaced},
            {QStringLiteral("color"), color}};
}

// A later feature's own view sits in this slot.
QVariantMap slot(const QString& feature) {
    return {{QStringLiteral("kind"), QStringLiteral("slot")}, {QStringLiteral("feature"), feature}};
}

// The dictation's views draw its slot from the activity itself.
QVariantMap dictationSlot(const LiveActivity& activity, std::optional<double> size = std::nullopt) {
    QVariantMap map = slot(QStringLiteral("dictation"));
    // The pointer is dereferenced unchecked, so this may be called only for an activity whose kind
    // is dictation; the switches below ensure that.
    map[QStringLiteral("activity")] = QVariant::fromValue(*activity.get<DictationActivity>());
    // Without a size the key is left out entirely, which lets the view tell "not given" from a
    // number.
    if (size) {
        map[QStringLiteral("size")] = *size;
    }
    return map;
}

// The call transcript's views draw its slot from the activity, as the dictation's do.
QVariantMap callTranscriptSlot(const LiveActivity& activity, std::optional<double> size = std::nullopt) {
    QVariantMap map = slot(QStringLiteral("callTranscript"));
    // The same precondition as for the dictation slot: the activity must hold a call transcript.
    map[QStringLiteral("activity")] = QVariant::fromValue(*activity.get<CallTranscriptActivity>());
    if (size) {
        map[QStringLiteral("size")] = *size;
    }
    return map;
}

bool meetingRunning(const LiveActivity::Meeting& m, double now) {
    // The start counts and the end does not. A meeting from 1000 to 4600 runs at 1000 and no
    // longer runs at 4600, so of two back-to-back meetings just one is running at the changeover.
    return ActivityText::referenceSeconds(m.start) <= now && now < ActivityText::referenceSeconds(m.end);
}

bool meetingEnding(const LiveActivity::Meeting& m, double now) {
    // For a meeting that ends at 4600 this turns true at 4300, where exactly 300 seconds remain,
    // and false again at 4600. A meeting of five minutes or less counts as ending from its start.
    return meetingRunning(m, now) && ActivityText::referenceSeconds(m.end) - now <= breakWarningSeconds;
}

}  // namespace

QColor Palette::accent() { return NotchLook::accent(); }
QColor Palette::white() { return NotchLook::white(); }
QColor Palette::red() { return NotchLook::red(); }
QColor Palette::orange() { return NotchLook::amber(); }
QColor Palette::green() { return NotchLook::green(); }
QColor Palette::breakTint() { return NotchLook::lightAmber(); }
// Only this shade and the collapsed one depend on the contrast setting, which is why they need a
// Palette object while the other colours are static. Higher contrast means a more opaque white.
QColor Palette::dim() const { return whiteAt(increaseContrast ? 0.8 : 0.56); }
QColor Palette::collapsed() const { return whiteAt(increaseContrast ? 0.6 : 0.32); }
QColor Palette::faint() { return whiteAt(0.14); }
QColor Palette::placeholder() { return whiteAt(0.12); }
QColor Palette::ringTrack() { return whiteAt(0.16); }

// A custom activity can name a symbol that the catalogue does not have; the default symbol then
// stands in, so the view is given a name it can draw.
QString validSymbol(const CustomActivity& activity) {
    return corvana::SymbolCatalogue::contains(activity.symbol) ? activity.symbol : CustomActivity::defaultSymbol;
}

double ringProgress(double progress) {
    if (std::isnan(progress)) {
        return 1;
    }
    return std::clamp(progress, 0.001, 1.0);
}

// The share of a countdown that has passed. With an end at 1000, a duration of 600 and now at 700,
// 300 seconds remain and the result is 1 - 300/600 = 0.5. After the end it stays at 1, and the
// divisor is at least 1, so a zero duration does not divide by zero. If more time remains than the
// duration says, the result is negative, which ring later raises to its minimum.
double countdownProgress(double endsAt, double duration, double now) {
    return 1 - std::max(0.0, endsAt - now) / std::max(1.0, duration);
}

// Converts reference seconds to a UTC date for the ActivityText calls.
QDateTime dateAt(double referenceSeconds) {
    const double ms = (referenceSeconds + kReferenceDateOffset) * 1000.0;
    // Converting a floating-point number that does not fit into qint64 is undefined in C++, so the
    // value is limited before the cast. Infinity and NaN become 0, the start of the Unix epoch.
    const double held = std::isfinite(ms) ? std::clamp(ms, -8.64e15, 8.64e15) : 0.0;
    return QDateTime::fromMSecsSinceEpoch(qint64(held), Qt::UTC);
}

// A ring while the meeting runs, an icon before and after it. The icon tells whether there is a
// link to join, and the tooltip and accessible text say so in either state.
QVariantMap meetingGlyph(const LiveActivity::Meeting& meeting, double now) {
    const double start = ActivityText::referenceSeconds(meeting.start);
    const double end = ActivityText::referenceSeconds(meeting.end);
    QVariantMap glyph;
    // The same half-open range as meetingRunning, so the ring and its warning colour agree on when
    // the meeting is on.
    if (start <= now && now < end) {
        const double length = end - start;
        // For a meeting from 0 to 3600, now at 900 gives 900/3600 = 0.25. The warning colour
        // starts at 3300, when progress is about 0.92.
        const double progress = length > 0 ? std::clamp((now - start) / length, 0.0, 1.0) : 0.0;
        glyph = ring(progress, meetingEnding(meeting, now) ? Palette::breakTint() : Palette::accent(), ringFrame);
    } else {
        glyph = symbol(meeting.hasLink ? QStringLiteral("video.fill") : QStringLiteral("calendar"), 11,
                       meeting.hasLink ? Palette::accent() : Palette::white());
    }
    // The tooltip key is present even without a link, but holds an empty string.
    glyph[QStringLiteral("tooltip")] = meeting.hasLink ? L10n::string(QStringLiteral("Click to join")) : QString();
    glyph[QStringLiteral("accessible")] = meeting.hasLink ? L10n::string(QStringLiteral("Meeting, click to join"))
                                                          : L10n::string(QStringLiteral("Meeting"));
    return glyph;
}

// The ring fills as the phase runs down. Work has the accent colour and any other phase the break
// colour, and the phase's title is what a screen reader gets.
QVariantMap focusGlyph(const LiveActivity::Focus& focus, double now) {
    QVariantMap glyph = ring(countdownProgress(focus.endsAt, focus.duration, now),
                             focus.phase == FocusPhase::work ? Palette::accent() : Palette::breakTint(), ringFrame);
    glyph[QStringLiteral("accessible")] = title(focus.phase);
    return glyph;
}

QVariantMap reminderGlyph(double due, double now) {
    // The moment the reminder falls due already counts as due and switches from the checklist to
    // the bell.
    QVariantMap glyph = now >= due ? symbol(QStringLiteral("bell.fill"), 11, Palette::breakTint())
                                   : symbol(QStringLiteral("checklist"), 11, Palette::white());
    glyph[QStringLiteral("accessible")] = L10n::string(QStringLiteral("Reminder"));
    return glyph;
}

// The glyph for an activity shown in an ear. Kinds that appear as peeks only, such as volume or
// charging, get an empty map.
QVariantMap earGlyph(const LiveActivity& activity, bool first, double now, const Palette& palette,
                     bool hasArtwork) {
    Q_UNUSED(palette);
    // The first activity is drawn larger, which affects the artwork and the two slots. Rings and
    // symbols have fixed sizes.
    const double size = first ? 18 : 15;
    switch (activity.kind()) {
    case LiveActivity::Kind::timer: {
        const auto* t = activity.get<LiveActivity::Timer>();
        return ring(countdownProgress(t->endsAt, t->duration, now), Palette::accent(), ringFrame);
    }
    case LiveActivity::Kind::nowPlaying: {
        // The view is told whether there is artwork but not given the image. Without artwork the
        // map also carries a note symbol and a background to draw in its place.
        QVariantMap glyph{{QStringLiteral("kind"), QStringLiteral("artwork")},
                          {QStringLiteral("size"), size},
                          {QStringLiteral("artwork"), hasArtwork},
                          {QStringLiteral("accessible"), L10n::string(QStringLiteral("Now playing"))}};
        if (!hasArtwork) {
            glyph[QStringLiteral("symbol")] = QStringLiteral("music.note");
            glyph[QStringLiteral("background")] = Palette::placeholder();
        }
        return glyph;
    }
    case LiveActivity::Kind::meeting:
        return meetingGlyph(*activity.get<LiveActivity::Meeting>(), now);
    case LiveActivity::Kind::focus:
        return focusGlyph(*activity.get<LiveActivity::Focus>(), now);
    case LiveActivity::Kind::reminder:
        return reminderGlyph(ActivityText::referenceSeconds(activity.get<LiveActivity::Reminder>()->due), now);
    case LiveActivity::Kind::download: {
        const auto* d = activity.get<DownloadActivity>();
        // A download without a fraction has no known progress, so it shows an arrow instead of a
        // ring that would suggest one.
        QVariantMap glyph = d->fraction ? ring(*d->fraction, Palette::accent(), ringFrame)
                                        : symbol(QStringLiteral("arrow.down.circle"), 12, Palette::white());
        glyph[QStringLiteral("accessible")] = L10n::format(QStringLiteral("Downloading %@"), {d->name});
        return glyph;
    }
    case LiveActivity::Kind::custom: {
        const auto* c = activity.get<CustomActivity>();
        QVariantMap glyph;
        // With progress, the symbol sits small inside a ring of 15; without it, the symbol stands
        // alone in a frame of 15. Both take the same space, so the ear does not shift when an
        // activity starts or stops reporting progress.
        if (c->progress) {
            glyph = ring(*c->progress, Palette::accent(), 15);
            glyph[QStringLiteral("symbol")] = validSymbol(*c);
            glyph[QStringLiteral("symbolSize")] = 7.0;
            glyph[QStringLiteral("symbolColor")] = Palette::white();
        } else {
            glyph = symbol(validSymbol(*c), 11, Palette::accent());
            glyph[QStringLiteral("frame")] = 15.0;
        }
        glyph[QStringLiteral("accessible")] = c->title;
        return glyph;
    }
    case LiveActivity::Kind::dictation:
        return dictationSlot(activity, size);
    case LiveActivity::Kind::callTranscript:
        return callTranscriptSlot(activity, size);
    default:
        return {};
    }
}

// The collapsed form names just the symbol and leaves size and colour to the view. Progress plays
// no part here, so the result stays the same while a timer or download advances.
QVariantMap collapsedGlyph(const LiveActivity& activity) {
    QString name;
    switch (activity.kind()) {
    case LiveActivity::Kind::timer:
        name = QStringLiteral("timer");
        break;
    case LiveActivity::Kind::nowPlaying:
        name = QStringLiteral("music.note");
        break;
    case LiveActivity::Kind::meeting:
        name = QStringLiteral("calendar");
        break;
    case LiveActivity::Kind::focus:
        name = QStringLiteral("brain.head.profile");
        break;
    case LiveActivity::Kind::reminder:
        name = QStringLiteral("checklist");
        break;
    case LiveActivity::Kind::download:
        name = QStringLiteral("arrow.down");
        break;
    case LiveActivity::Kind::custom:
        // Custom activities bring their own symbol, so the name is checked against the catalogue,
        // as in the ear.
        name = validSymbol(*activity.get<CustomActivity>());
        break;
    case LiveActivity::Kind::dictation:
        return dictationSlot(activity);
    case LiveActivity::Kind::callTranscript:
        return callTranscriptSlot(activity);
    default:
        return {};
    }
    return {{QStringLiteral("kind"), QStringLiteral("symbol")}, {QStringLiteral("symbol"), name}};
}

// Delivers two wordings of the same value, the ear text and the remaining time as an alternative,
// under the kind "fit". Which one is shown depends on the width, which is not known here;
// fitsFirst holds the rule for that.
QVariantMap earValue(const LiveActivity& activity, double now) {
    const QString first = ActivityText::earValue(activity, dateAt(now));
    const QString second = ReminderSoonText::remainingText(activity, now);
    const auto* meeting = activity.get<LiveActivity::Meeting>();
    QVariantMap value = text(first, true,
                             meeting && meetingEnding(*meeting, now) ? Palette::breakTint() : Palette::white());
    value[QStringLiteral("kind")] = QStringLiteral("fit");
    value[QStringLiteral("alternative")] = second;
    return value;
}

bool fitsFirst(double firstWidth, double offeredWidth) {
    // An exact fit counts as fitting: a text 40 wide goes into 40.
    return firstWidth <= offeredWidth;
}

// The value beside the glyph in a chip: a running text, a small waveform, a title or a feature's
// own slot, depending on the kind.
QVariantMap chipValue(const LiveActivity& activity, double now, const std::optional<RGBColor>& tint,
                      const Palette& palette) {
    Q_UNUSED(palette);
    switch (activity.kind()) {
    case LiveActivity::Kind::timer:
    case LiveActivity::Kind::download:
        return text(ActivityText::earValue(activity, dateAt(now)), true);
    case LiveActivity::Kind::nowPlaying: {
        const QColor color =
            tint ? QColor::fromRgbF(float(tint->red), float(tint->green), float(tint->blue)) : Palette::accent();
        return {{QStringLiteral("kind"), QStringLiteral("wave")},
                {QStringLiteral("heights"),
                 Waveform::barHeights(Waveform::levels(4, activity.get<LiveActivity::NowPlaying>()->isPlaying), 2.5, 12)},
                {QStringLiteral("barWidth"), 2.5},
                {QStringLiteral("spacing"), 2.0},
                {QStringLiteral("height"), 12.0},
                {QStringLiteral("color"), color}};
    }
    case LiveActivity::Kind::meeting:
    case LiveActivity::Kind::focus:
    case LiveActivity::Kind::reminder:
        // These three share the ear's value, including its alternative wording and the colour of a
        // meeting about to end.
        return earValue(activity, now);
    case LiveActivity::Kind::custom: {
        const auto* c = activity.get<CustomActivity>();
        // With progress the chip shows the value text. Otherwise it shows the title, held to a
        // width of 64, and the tooltip carries the title in full for when it is cut off.
        if (c->progress) {
            return text(ActivityText::earValue(activity, dateAt(now)), true);
        }
        QVariantMap value = text(c->title, false);
        value[QStringLiteral("maxWidth")] = 64.0;
        value[QStringLiteral("tooltip")] = c->title;
        return value;
    }
    case LiveActivity::Kind::dictation:
        return dictationSlot(activity);
    case LiveActivity::Kind::callTranscript:
        return callTranscriptSlot(activity);
    default:
        return {};
    }
}

// Says how often the activity's view has to be refreshed by the clock. Kinds with one target time
// count down to it, and a meeting gets by with a tick per minute. No value means that time alone
// does not call for a redraw.
std::optional<ClockCadence> cadence(const LiveActivity& activity) {
    switch (activity.kind()) {
    case LiveActivity::Kind::timer:
        return ClockCadence::countdown(activity.get<LiveActivity::Timer>()->endsAt);
    case LiveActivity::Kind::focus:
        return ClockCadence::countdown(activity.get<LiveActivity::Focus>()->endsAt);
    case LiveActivity::Kind::reminder:
        return ClockCadence::countdown(ActivityText::referenceSeconds(activity.get<LiveActivity::Reminder>()->due));
    case LiveActivity::Kind::meeting:
        return ClockCadence::everyMinute();
    default:
        return std::nullopt;
    }
}

QString privacyLabel(const PrivacyState& state) {
    const char* label = "";
    // The order decides the wording: a muted microphone is tested before one in use, so when both
    // flags are set the label says muted. The camera is named alone only if neither microphone
    // flag is set.
    if (state.microphoneMuted) {
        label = state.camera ? "Microphone muted, camera in use" : "Microphone muted";
    } else if (state.microphone) {
        label = state.camera ? "Microphone and camera in use" : "Microphone in use";
    } else if (state.camera) {
        label = "Camera in use";
    }
    // With nothing in use the label is still the empty literal and returns as an empty string,
    // without asking for a translation.
    return *label ? L10n::string(QString::fromLatin1(label)) : QString();
}

// Collects what the privacy indicator needs. The mute symbol is empty unless the microphone is
// muted, and the tooltip is empty when the mute button is off, since there is then no action to
// describe.
QVariantMap privacyDots(const PrivacyState& state, bool micMuteEnabled) {
    return {{QStringLiteral("shown"), state.isActive()},
            {QStringLiteral("microphone"), state.showsMicrophone()},
            {QStringLiteral("camera"), state.camera},
            {QStringLiteral("micSymbol"), state.microphoneMuted ? QStringLiteral("mic.slash.fill") : QString()},
            {QStringLiteral("micButton"), micMuteEnabled},
            {QStringLiteral("micTooltip"), micMuteEnabled ? L10n::string(state.microphoneMuted
                                                                             ? QStringLiteral("Unmute Microphone")
                                                                             : QStringLiteral("Mute Microphone"))
                                                          : QString()},
            {QStringLiteral("label"), privacyLabel(state)}};
}

// There is no default label on purpose of coverage: compilers that check switches over enums can
// then point out a kind that was added but not handled. Generic devices leave the switch and get
// the radio waves symbol.
QString bluetoothSymbol(BluetoothKind kind) {
    switch (kind) {
    case BluetoothKind::headphones:
        return QStringLiteral("headphones");
    case BluetoothKind::speaker:
        return QStringLiteral("hifispeaker.fill");
    case BluetoothKind::keyboard:
        return QStringLiteral("keyboard");
    case BluetoothKind::mouse:
        return QStringLiteral("computermouse.fill");
    case BluetoothKind::trackpad:
        return QStringLiteral("rectangle.and.hand.point.up.left.fill");
    case BluetoothKind::controller:
        return QStringLiteral("gamecontroller.fill");
    case BluetoothKind::generic:
        break;
    }
    return QStringLiteral("dot.radiowaves.left.and.right");
}

// The icon on the leading side of a peek, a short notice about something that has just happened.
// Kinds that live in the ears alone, such as timer, meeting or a running download, get an empty
// map.
QVariantMap peekIcon(const LiveActivity& activity, const Palette& palette) {
    constexpr double size = 13;
    // The lambda may use size without capturing it because size is constexpr and is read by value.
    const auto check = [] { return symbol(QStringLiteral("checkmark.circle.fill"), size, Palette::accent()); };
    switch (activity.kind()) {
    case LiveActivity::Kind::charging:
        return activity.get<LiveActivity::Charging>()->isCharging
                   ? symbol(QStringLiteral("bolt.fill"), size, Palette::accent())
                   : symbol(QStringLiteral("powerplug.fill"), size, Palette::white());
    case LiveActivity::Kind::bluetooth: {
        const auto* b = activity.get<LiveActivity::Bluetooth>();
        // A disconnected device keeps its symbol and differs by the dimmed colour alone, which
        // follows the contrast setting.
        return symbol(bluetoothSymbol(b->kind), size, b->connected ? Palette::accent() : palette.dim());
    }
    case LiveActivity::Kind::volume: {
        const auto* v = activity.get<LiveActivity::Volume>();
        QVariantMap icon = symbol(VolumeChangeFilter::symbolName(v->muted, v->level), size, Palette::white());
        // The symbol changes with level and mute, so the icon is given a fixed slot of 22 rather
        // than its own changing extent.
        icon[QStringLiteral("slot")] = 22.0;
        return icon;
    }
    case LiveActivity::Kind::reminder:
        return symbol(QStringLiteral("bell.fill"), size, Palette::breakTint());
    case LiveActivity::Kind::downloadFinished:
        return check();
    case LiveActivity::Kind::drive:
        // Ejected is the one phase that drops the drive symbol for the check mark. Busy and failed
        // share the dimmed drive; the text from peekDetail tells them apart.
        switch (activity.get<DriveActivity>()->phase.kind) {
        case DriveActivity::Phase::Kind::mounted:
        case DriveActivity::Phase::Kind::ejecting:
            return symbol(QStringLiteral("externaldrive.fill"), size, Palette::white());
        case DriveActivity::Phase::Kind::ejected:
            return check();
        case DriveActivity::Phase::Kind::busy:
        case DriveActivity::Phase::Kind::failed:
            return symbol(QStringLiteral("externaldrive.fill"), size, palette.dim());
        }
        // Reached only if the phase holds a value not listed above. The inner switches without a
        // default need such a return, or control would run on into the next kind.
        return {};
    case LiveActivity::Kind::batteryAlert:
        switch (activity.get<LiveActivity::BatteryAlert>()->kind) {
        case BatteryAlertKind::full:
            return symbol(QStringLiteral("battery.100percent.bolt"), size, Palette::accent());
        case BatteryAlertKind::low:
            return symbol(QStringLiteral("battery.25percent"), size, Palette::white());
        case BatteryAlertKind::critical:
            return symbol(QStringLiteral("battery.0percent"), size, Palette::red());
        }
        return {};
    case LiveActivity::Kind::capsLock:
        return activity.get<LiveActivity::CapsLock>()->on
                   ? symbol(QStringLiteral("capslock.fill"), size, Palette::accent())
                   : symbol(QStringLiteral("capslock"), size, Palette::white());
    case LiveActivity::Kind::custom: {
        const auto* c = activity.get<CustomActivity>();
        // The activity's own symbol shows while it runs; the outcome replaces it with a check mark
        // or a red cross.
        switch (c->state) {
        case CustomActivity::State::running:
            return symbol(validSymbol(*c), size, Palette::white());
        case CustomActivity::State::succeeded:
            return check();
        case CustomActivity::State::failed:
            return symbol(QStringLiteral("xmark.circle.fill"), size, Palette::red());
        }
        return {};
    }
    case LiveActivity::Kind::dictation:
        return dictationSlot(activity);
    case LiveActivity::Kind::callTranscript:
        return callTranscriptSlot(activity);
    default:
        return {};
    }
}

// The caller may have no activity to show, which gives an empty string instead of a value.
QString peekValue(const std::optional<LiveActivity>& activity, double now) {
    return activity ? ActivityText::earValue(*activity, dateAt(now)) : QString();
}

// Draws a level as 16 segments and adds the label and value that a screen reader speaks.
QVariantMap volumeSegments(double level) {
    constexpr int count = 16;
    const int lit = VolumeChangeFilter::filledBars(count, level);
    QVariantList colors;
    for (int i = 0; i < count; ++i) {
        // The order of the tests matters. With 8 segments lit, indices 0 to 6 are white, 7 is the
        // accent and 8 to 15 are faint. With none lit, the first test catches every index, so no
        // segment takes the accent.
        colors.append(i >= lit ? Palette::faint() : i == lit - 1 ? Palette::accent() : Palette::white());
    }
    // A level that is not finite lights nothing and is spoken as nothing.
    const double percent = std::isfinite(level) ? std::round(level * 100) : 0.0;
    // A level of 0.426 is spoken as 43 percent. A huge finite level can overflow to infinity when
    // multiplied by 100, so the limit is applied before the cast, which would otherwise be
    // undefined.
    const auto spoken = static_cast<long long>(std::clamp(percent, -1e15, 1e15));
    return {{QStringLiteral("kind"), QStringLiteral("volume")},
            {QStringLiteral("lit"), lit},
            {QStringLiteral("colors"), colors},
            {QStringLiteral("label"), L10n::string(QStringLiteral("Volume"))},
            {QStringLiteral("value"), L10n::format(QStringLiteral("%lld percent"), {spoken})}};
}

// The main part of a peek, matching the icon from peekIcon: the two switches handle the same
// kinds, so a new peek kind has to be added to both.
QVariantMap peekDetail(const LiveActivity& activity, const Palette& palette) {
    // Unlike the text helper above, this map has no "monospaced" entry, so the view has to cope
    // without it.
    const auto plain = [](const QString& value, const QColor& color) {
        return QVariantMap{{QStringLiteral("kind"), QStringLiteral("text")},
                           {QStringLiteral("text"), value},
                           {QStringLiteral("color"), color}};
    };
    switch (activity.kind()) {
    case LiveActivity::Kind::charging:
        return plain(L10n::string(activity.get<LiveActivity::Charging>()->isCharging ? QStringLiteral("Charging")
                                                                                     : QStringLiteral("On battery")),
                     Palette::white());
    case LiveActivity::Kind::bluetooth: {
        const auto* b = activity.get<LiveActivity::Bluetooth>();
        return {{QStringLiteral("kind"), QStringLiteral("bluetooth")},
                {QStringLiteral("name"), b->name},
                {QStringLiteral("status"),
                 L10n::string(b->connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected"))},
                {QStringLiteral("statusColor"), palette.dim()}};
    }
    case LiveActivity::Kind::volume: {
        const auto* v = activity.get<LiveActivity::Volume>();
        // Mute is shown as level 0, so no segment is lit and "0 percent" is spoken, whatever level
        // the device keeps for later.
        return volumeSegments(v->muted ? 0.0 : v->level);
    }
    case LiveActivity::Kind::reminder: {
        const auto* r = activity.get<LiveActivity::Reminder>();
        return {{QStringLiteral("kind"), QStringLiteral("reminder")},
                {QStringLiteral("title"), r->title},
                {QStringLiteral("label"), L10n::string(QStringLiteral("Reminder"))},
                {QStringLiteral("labelColor"), palette.dim()}};
    }
    case LiveActivity::Kind::downloadFinished: {
        const auto* d = activity.get<LiveActivity::DownloadFinished>();
        // The path goes along with the name because the reveal and open actions take a path. The
        // name appears on its own and again inside the spoken label.
        return {{QStringLiteral("kind"), QStringLiteral("download")},
                {QStringLiteral("name"), d->name},
                {QStringLiteral("path"), d->path},
                {QStringLiteral("label"), L10n::format(QStringLiteral("Downloaded %@"), {d->name})},
                {QStringLiteral("revealLabel"), L10n::string(QStringLiteral("Show in File Manager"))},
                {QStringLiteral("openLabel"), L10n::string(QStringLiteral("Open"))}};
    }
    case LiveActivity::Kind::drive: {
        const auto* d = activity.get<DriveActivity>();
        // Ejecting is offered in the mounted phase alone, so the button is gone while an eject is
        // running and after it has ended. The eject labels are filled in regardless, and the view
        // goes by "showsEject".
        const bool mounted = d->phase.kind == DriveActivity::Phase::Kind::mounted;
        return {{QStringLiteral("kind"), QStringLiteral("drive")},
                {QStringLiteral("name"), d->name},
                {QStringLiteral("path"), d->path},
                {QStringLiteral("detail"), ActivityText::peekDetail(activity)},
                {QStringLiteral("detailColor"), palette.dim()},
                {QStringLiteral("showsEject"), mounted},
                {QStringLiteral("ejectLabel"), L10n::format(QStringLiteral("Eject %@"), {d->name})},
                {QStringLiteral("ejectTitle"), L10n::string(QStringLiteral("Eject"))}};
    }
    case LiveActivity::Kind::batteryAlert:
    case LiveActivity::Kind::capsLock:
        // The wording comes from ActivityText, so these two kinds need no fields of their own
        // here.
        return plain(ActivityText::peekDetail(activity), Palette::white());
    case LiveActivity::Kind::custom: {
        const auto* c = activity.get<CustomActivity>();
        return {{QStringLiteral("kind"), QStringLiteral("custom")},
                {QStringLiteral("title"), c->title},
                {QStringLiteral("detail"), ActivityText::peekDetail(activity)},
                {QStringLiteral("detailColor"),
                 c->state == CustomActivity::State::failed ? Palette::red() : palette.dim()}};
    }
    case LiveActivity::Kind::dictation:
        return dictationSlot(activity);
    case LiveActivity::Kind::callTranscript:
        return callTranscriptSlot(activity);
    default:
        return {};
    }
}

}  // namespace orbly::ActivityGlyphs
