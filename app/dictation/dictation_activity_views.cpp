/*
 * Turns a dictation activity into plain maps that QML can lay out, and carries a peek button's
 * action back to the live state. The map builders take the activity itself; the QML-facing
 * wrappers first unwrap the slot's payload with activityOf and give an empty or neutral result
 * when it holds something else. Clock, live state and settings look-up sit in one shared set of
 * services, filled at construction and replaceable through setServices. A button's map names an
 * action, and QML hands that name to perform together with the activity.
 */
#include "app/dictation/dictation_activity_views.h"

#include "app/dictation/dictation_texts.h"
#include "app/dictation/dictation_live_state.h"
#include "app/dictation/dictation_live_text_fit.h"
#include "app/shell/notch_look.h"
#include "kit/activities/activity_text.h"
#include "kit/activities/live_activity.h"
#include "kit/dictation/dictation_waveform.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"
#include "kit/media/waveform.h"
#include "kit/notch/jar.h"

#include <QQmlEngine>

#include <cmath>

namespace orbly {

namespace {

using PhaseKind = DictationActivity::Phase::Kind;

QColor whiteAt(double opacity) {
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}

// Secondary white: increased contrast raises the opacity from 0.56 to 0.8. Failure icons and the
// finishing clock share it.
QColor dim(bool increaseContrast) {
    return whiteAt(increaseContrast ? 0.8 : 0.56);
}


// The finite check has to come before the cast: NaN passes through std::clamp unchanged, and
// casting it to an integer is undefined. NaN and infinity therefore become 0, the Unix epoch. The
// bound of 8.64e15 ms is 100 million days either side of the epoch, well inside qint64.
QDateTime dateAt(double referenceSeconds) {
    const double ms = (referenceSeconds + kReferenceDateOffset) * 1000.0;
    const double held = std::isfinite(ms) ? std::clamp(ms, -8.64e15, 8.64e15) : 0.0;
    return QDateTime::fromMSecsSinceEpoch(qint64(held), Qt::UTC);
}

// The action string must be one that perform compares against, since an unknown one is ignored
// there without notice.
QVariantMap button(const QString& symbol, const QString& label, const QString& zone, const QString& action) {
    return {{QStringLiteral("symbol"), symbol},
            {QStringLiteral("label"), label},
            {QStringLiteral("zone"), zone},
            {QStringLiteral("action"), action}};
}

}  // namespace

DictationActivityViews::DictationActivityViews(QObject* parent) : QObject(parent) {
    // Dividing by 1000.0 keeps the fraction of the second, which nextTick needs to find the next
    // boundary.
    services_.now = [] { return secondsSinceReferenceDate(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0); };
    // The permission centre offers no settings page for any permission here.
    services_.settingsPage = [](SystemPermission) { return std::optional<QUrl>(); };
}

// The instance is found again by object name among the engine's direct children, so no separate
// registry is kept and two engines never share one.
DictationActivityViews& DictationActivityViews::of(QQmlEngine& engine) {
    static const QString name = QStringLiteral("orbly.dictationViews");
    if (auto* views = engine.findChild<DictationActivityViews*>(name, Qt::FindDirectChildrenOnly)) {
        return *views;
    }
    // The engine is the parent, so it owns the object and deletes it. Callers must not keep the
    // reference beyond the engine's life.
    auto* views = new DictationActivityViews(&engine);
    // Without this name the look-up above would miss, and the next call would create a second
    // instance with its own services.
    views->setObjectName(name);
    views->services_.live = &DictationLiveState::of(engine);
    return *views;
}

// Merges rather than replaces: an empty member leaves the current service in place. A test can
// swap the clock alone, but nothing can be cleared this way. That is why now and peekDetail call
// their functions without checking them first.
void DictationActivityViews::setServices(Services services) {
    if (services.live) {
        services_.live = services.live;
    }
    if (services.now) {
        services_.now = std::move(services.now);
    }
    if (services.settingsPage) {
        services_.settingsPage = std::move(services.settingsPage);
    }
}

// Defined here because the header only forward-declares DictationLiveState, and converting its
// pointer to QObject* needs the full type.
QObject* DictationActivityViews::liveObject() const {
    return services_.live;
}

// Compares the exact meta type, so a value that could merely be converted is refused, and so is an
// invalid QVariant.
std::optional<DictationActivity> DictationActivityViews::activityOf(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<DictationActivity>()) {
        return std::nullopt;
    }
    return value.value<DictationActivity>();
}

QVariant DictationActivityViews::toVariant(const DictationActivity& activity) {
    return QVariant::fromValue(activity);
}

QVariantMap DictationActivityViews::earGlyph(const DictationActivity& activity, double size,
                                             const QList<double>& liveBars, bool reduceMotion, bool snapshot) {
    const bool large = size >= 18;
    const int count = large ? 8 : 4;
    const bool finishing = activity.phase.kind == PhaseKind::finishing;
    QList<double> levels;
    // Finishing comes first, so the bars lie flat at the resting level whatever liveBars holds, in
    // a snapshot too.
    if (finishing) {
        levels = QList<double>(count, DictationWaveform::restingLevel);
    } else {
        DictationWaveform source;
        // A snapshot draws fixed sample bars, so its picture does not depend on the sound of the
        // moment. Either source is then resampled to the bar count chosen above.
        source.bars = snapshot ? DictationWaveform::sampleBars() : liveBars;
        levels = source.resampled(count);
    }
    const double barWidth = large ? 2 : 1.75;
    const double spacing = large ? 1.5 : 1.25;
    const double height = 0.72 * size;
    const QVariantMap wave{
        {QStringLiteral("kind"), QStringLiteral("wave")},
        {QStringLiteral("heights"), Waveform::barHeights(std::vector<double>(levels.begin(), levels.end()), barWidth, height)},
        {QStringLiteral("barWidth"), barWidth},
        {QStringLiteral("spacing"), spacing},
        {QStringLiteral("height"), height},
        {QStringLiteral("color"), whiteAt(finishing ? 0.45 : 0.92)}};
    QVariantList levelList;
    for (const double level : levels) {
        levelList.append(level);
    }
    // Finishing outranks latched in the spoken value: a hands-free dictation that is ending reads
    // "Finishing", although the dot's map still reports it as latched.
    const QString value = finishing         ? dictationText("Finishing")
                          : activity.latched ? dictationText("Listening, hands-free")
                                             : dictationText("Listening");
    // Reduced motion and snapshots stop both the pulse and the animation. The dot's dimmed flag
    // ignores them, so the finishing state still shows when nothing moves.
    return {{QStringLiteral("count"), count},
            {QStringLiteral("levels"), levelList},
            {QStringLiteral("wave"), wave},
            {QStringLiteral("dot"),
             QVariantMap{{QStringLiteral("latched"), activity.latched},
                         {QStringLiteral("pulsing"), finishing && !reduceMotion && !snapshot},
                         {QStringLiteral("dimmed"), finishing}}},
            {QStringLiteral("animated"), !reduceMotion && !snapshot},
            {QStringLiteral("accessibleName"), title(Jar::dictation)},
            {QStringLiteral("accessibleValue"), value}};
}

// The clock stays on show while finishing but drops to the secondary white; in any other phase it
// is fully opaque.
QVariantMap DictationActivityViews::earValue(const DictationActivity& activity, double now, bool increaseContrast) {
    const bool finishing = activity.phase.kind == PhaseKind::finishing;
    return {{QStringLiteral("text"), ActivityText::earValue(LiveActivity(activity), dateAt(now))},
            {QStringLiteral("color"), finishing ? dim(increaseContrast) : whiteAt(1)},
            {QStringLiteral("accessibleName"), dictationText("Dictation time")}};
}

QVariantMap DictationActivityViews::collapsedGlyph() {
    return {{QStringLiteral("symbol"), QStringLiteral("waveform")},
            {QStringLiteral("color"), NotchLook::accent()},
            {QStringLiteral("accessibleName"), title(Jar::dictation)}};
}

// Chooses in two steps: the phase decides first, and only a failure goes on to its error. Colour
// follows the same split, with the accent for phases that did not fail and the faded white for
// failures.
QVariantMap DictationActivityViews::peekIcon(const DictationActivity& activity, bool increaseContrast) {
    const auto icon = [](const char* symbol, const QColor& color) {
        return QVariantMap{{QStringLiteral("symbol"), QString::fromLatin1(symbol)}, {QStringLiteral("color"), color}};
    };
    const QColor faded = dim(increaseContrast);
    switch (activity.phase.kind) {
    case PhaseKind::listening:
    case PhaseKind::finishing:
        return icon("waveform", NotchLook::accent());
    case PhaseKind::inserted:
        return icon("checkmark.circle.fill", NotchLook::accent());
    case PhaseKind::sent:
        return icon("checkmark.circle", NotchLook::accent());
    // Leaves the switch so that the error below picks the icon; the other phases have already
    // returned.
    case PhaseKind::failed:
        break;
    }
    using ErrorKind = DictationError::Kind;
    const DictationError& error = activity.phase.error;
    switch (error.kind) {
    case ErrorKind::permissionDenied:
        switch (error.permission) {
        case SystemPermission::accessibility:
            return icon("accessibility", faded);
        case SystemPermission::inputMonitoring:
            return icon("keyboard", faded);
        // Any permission other than the two above gets the crossed-out microphone.
        default:
            return icon("mic.slash.fill", faded);
        }
    case ErrorKind::microphoneBusy:
        return icon("mic.badge.xmark", faded);
    case ErrorKind::noSpeech:
        return icon("waveform.slash", faded);
    case ErrorKind::secureField:
        return icon("lock.fill", faded);
    case ErrorKind::localeUnavailable:
    case ErrorKind::assetsMissing:
    case ErrorKind::unsupportedSystem:
        return icon("globe", faded);
    case ErrorKind::timeLimit:
    case ErrorKind::engineTookTooLong:
        return icon("timer", faded);
    case ErrorKind::targetLost:
        return icon("doc.on.clipboard", faded);
    // These kinds share the general icon at the end. They are listed without a default so that a
    // compiler can warn when a new kind is added and not handled here.
    case ErrorKind::engine:
    case ErrorKind::engineRefused:
    case ErrorKind::insertionFailed:
    case ErrorKind::cancelled:
        break;
    }
    return icon("exclamationmark.circle", faded);
}

// Button order follows the order of the appends. An accessibility failure puts Copy first and
// then, if a settings page exists, Settings; with the default look-up only Copy appears.
QVariantMap DictationActivityViews::peekDetail(const DictationActivity& activity, bool hasCorrection) const {
    QVariantList buttons;
    const auto copyButton = [&buttons] {
        buttons.append(button(QStringLiteral("doc.on.doc"), dictationText("Copy dictated text"), QStringLiteral("dictation.copy"),
                              QStringLiteral("copy")));
    };
    // The error matters only in the failed phase, so each use below is paired with a check for it.
    const DictationError& error = activity.phase.error;
    const bool failed = activity.phase.kind == PhaseKind::failed;
    // The text waits on the clipboard: the peek says so and offers it again.
    const bool copied = failed && (error.kind == DictationError::Kind::targetLost ||
                                   error == DictationError::permissionDenied(SystemPermission::accessibility));
    QString text = ActivityText::peekDetail(LiveActivity(activity));
    if (failed && error.kind == DictationError::Kind::permissionDenied &&
        error.permission == SystemPermission::accessibility) {
        // Only the accessibility failure gets the "Copied" prefix around its usual text; a lost
        // target keeps its text as it came.
        text = L10n::format(QStringLiteral("Dictation"), QStringLiteral("Copied \u00B7 %@"), {text});
    }
    // copied implies a failed phase, so this can't add a second Copy button beside the one for
    // inserted or sent text.
    if (copied) {
        copyButton();
    }
    if (activity.phase.kind == PhaseKind::inserted || activity.phase.kind == PhaseKind::sent) {
        copyButton();
        // Correcting is offered only next to inserted or sent text. The caller decides whether
        // there is something to correct, while perform asks the live state again when the button
        // is pressed.
        if (hasCorrection) {
            buttons.append(button(QStringLiteral("character.book.closed"), dictationText("Add correction"),
                                  QStringLiteral("dictation.correct"), QStringLiteral("correct")));
        }
    } else if (activity.phase.kind == PhaseKind::failed &&
               activity.phase.error.kind == DictationError::Kind::permissionDenied &&
               services_.settingsPage(activity.phase.error.permission)) {
        // Offered only where the desktop has a page to open.
        buttons.append(button(QStringLiteral("gearshape"), dictationText("Open system settings"),
                              QStringLiteral("dictation.settings"), QStringLiteral("settings")));
    }
    return {{QStringLiteral("text"), text}, {QStringLiteral("buttons"), buttons}};
}

// An empty map tells the view that the payload is not a dictation; the three wrappers below do the
// same.
QVariantMap DictationActivityViews::earGlyphOf(const QVariant& activity, double size, const QList<double>& liveBars,
                                               bool reduceMotion, bool snapshot) const {
    const auto a = activityOf(activity);
    return a ? earGlyph(*a, size, liveBars, reduceMotion, snapshot) : QVariantMap();
}

QVariantMap DictationActivityViews::earValueOf(const QVariant& activity, double now, bool increaseContrast) const {
    const auto a = activityOf(activity);
    return a ? earValue(*a, now, increaseContrast) : QVariantMap();
}

QVariantMap DictationActivityViews::peekIconOf(const QVariant& activity, bool increaseContrast) const {
    const auto a = activityOf(activity);
    return a ? peekIcon(*a, increaseContrast) : QVariantMap();
}

QVariantMap DictationActivityViews::peekDetailOf(const QVariant& activity, bool hasCorrection) const {
    const auto a = activityOf(activity);
    return a ? peekDetail(*a, hasCorrection) : QVariantMap();
}

bool DictationActivityViews::clockTicks(const QVariant& activity, bool snapshot) const {
    const auto a = activityOf(activity);
    return a && !snapshot && a->phase.kind == PhaseKind::listening;
}

bool DictationActivityViews::finishing(const QVariant& activity) const {
    const auto a = activityOf(activity);
    return a && a->phase.kind == PhaseKind::finishing;
}

double DictationActivityViews::now() const {
    return services_.now();
}

double DictationActivityViews::referenceSeconds(const QDateTime& date) {
    return ActivityText::referenceSeconds(date);
}

// Started at 100 with now at 103.25, 3.25 s have passed, so 0.75 s remain and the result is 750 +
// 1 = 751 ms. Exactly on a second it waits a whole one, 1001 ms. Finite input gives 1 to 1001, so
// a timer is never set to zero and can't spin.
int DictationActivityViews::nextTick(double startedAt, double now) {
    const double elapsed = now - startedAt;
    // NaN or infinity would make the integer cast below undefined, so the clock falls back to a
    // plain one-second beat.
    if (!std::isfinite(elapsed)) {
        return 1000;
    }
    // A start in the future needs its own branch because fmod keeps the sign: at -0.4 s the second
    // formula would give 1.4 instead of the 0.4 s left. A start more than a second ahead is
    // clamped to one second, so the clock is looked at again soon.
    const double untilNext = elapsed < 0 ? -elapsed : 1.0 - std::fmod(elapsed, 1.0);
    // A tick a hair early would show the same second again.
    // Rounded up to whole milliseconds, past the noise of the subtraction.
    return int(std::ceil(std::clamp(untilNext, 0.0, 1.0) * 1000.0 - 1e-6)) + 1;
}

// A foreign payload gives 0, which is also a valid time (the reference date), so a caller that
// must tell them apart asks isDictation.
double DictationActivityViews::startedAt(const QVariant& activity) const {
    const auto a = activityOf(activity);
    return a ? a->startedAt : 0.0;
}

QString DictationActivityViews::text(const QString& english) {
    return L10n::string(QStringLiteral("Dictation"), english);
}

// The flag alone decides: appName is ignored when it is false, and an empty name is not checked
// for when it is true.
QString DictationActivityViews::confirmSubtitle(bool hasAppName, const QString& appName) {
    return hasAppName ? L10n::format(QStringLiteral("Dictation"), QStringLiteral("A link asked to dictate into %@."), {appName})
                      : text(QStringLiteral("A link asked to start dictation."));
}

QString DictationActivityViews::liveTextValue(const QString& final, const QString& volatileText) {
    DictationLiveText live;
    live.final = final;
    live.volatileText = volatileText;
    return dictationLiveTextAccessibleValue(live);
}

// Does nothing without a live state or for an unknown action. Only "settings" reads the activity;
// the other two work on what the live state holds at the moment of the press.
void DictationActivityViews::perform(const QString& action, const QVariant& activity) const {
    DictationLiveState* live = services_.live;
    if (!live) {
        return;
    }
    if (action == u"copy") {
        live->copyLast();
    } else if (action == u"correct") {
        // The entry can be gone by the time the button is pressed, so its id is fetched and tested
        // here.
        if (const auto& id = live->correctionEntryID()) {
            live->addCorrection(*id);
        }
    } else if (action == u"settings") {
        // Checks the failure again because the permission is only meaningful for a denied one.
        // openSettings is an optional callback and is tested before the call.
        const auto a = activityOf(activity);
        if (a && a->phase.kind == PhaseKind::failed && a->phase.error.kind == DictationError::Kind::permissionDenied &&
            live->openSettings) {
            live->openSettings(a->phase.error.permission);
        }
    }
}

}  // namespace orbly
