/*
 * Holds the notch's UI state and works out from it the rectangle, outline and content branch that
 * the views draw. Setters store a value and emit its signal, and the signals that affect the
 * surface are chained to surfaceChanged, so the derived properties are read again. Nothing derived
 * is cached: surfaceRect picks a rectangle from the geometry by presentation, and the outline and
 * side spaces are computed from that result on each call. Tab changes, the mirror and drops also
 * reach the services, whose pointers may be null.
 */
#include "app/shell/notch_view_model.h"

#include "app/shell/notch_look.h"
#include "app/shell/notch_root_layout.h"
#include "app/shell/notch_services.h"
#include "kit/foundation/l10n.h"

#include <algorithm>

namespace orbly {

QString title(NotchTab tab) {
    switch (tab) {
    case NotchTab::home:
        return L10n::string(QStringLiteral("Home"));
    case NotchTab::shelf:
        return L10n::string(QStringLiteral("Shelf"));
    case NotchTab::clipboard:
        return L10n::string(QStringLiteral("Clipboard"));
    case NotchTab::calendar:
        return L10n::string(QStringLiteral("Calendar"));
    case NotchTab::timers:
        return L10n::string(QStringLiteral("Timers"));
    case NotchTab::scratchpad:
        return L10n::string(QStringLiteral("Notes"));
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return {};
}

NotchLook& NotchViewModel::look() const {
    return services_.look ? *services_.look : NotchLook::shared();
}

NotchViewModel::NotchViewModel(Services services, QObject* parent) : QObject(parent), services_(services) {
    swipeFeedbackClear_.setSingleShot(true);
    swipeFeedbackClear_.setInterval(swipeFeedbackMilliseconds);
    connect(&swipeFeedbackClear_, &QTimer::timeout, this, [this] {
        if (swipeFeedback_) {
            swipeFeedback_.reset();
            Q_EMIT swipeFeedbackChanged();
        }
    });
    // A new field that surfaceRect or the root view's choices read needs its signal in this list,
    // or the QML properties notified by surfaceChanged keep their old values.
    for (auto signal : {&NotchViewModel::presentationChanged, &NotchViewModel::geometryChanged,
                        &NotchViewModel::earsVisibleChanged, &NotchViewModel::earFlashChanged,
                        &NotchViewModel::earsChanged}) {
        connect(this, signal, this, &NotchViewModel::surfaceChanged);
    }
}

void NotchViewModel::setPresentation(NotchPresentation value) {
    if (presentation_ != value) {
        presentation_ = value;
        Q_EMIT presentationChanged();
    }
}

QString NotchViewModel::presentationName() const {
    switch (presentation_) {
    case NotchPresentation::collapsed:
        return QStringLiteral("collapsed");
    case NotchPresentation::liveActivity:
        return QStringLiteral("liveActivity");
    case NotchPresentation::earPeek:
        return QStringLiteral("earPeek");
    case NotchPresentation::expanded:
        return QStringLiteral("expanded");
    }
    return {};
}

void NotchViewModel::setGeometry(const std::optional<NotchGeometry>& value) {
    if (geometry_ != value) {
        geometry_ = value;
        Q_EMIT geometryChanged();
    }
}

void NotchViewModel::assignTab(NotchTab value) {
    if (tab_ != value) {
        tab_ = value;
        Q_EMIT tabChanged();
    }
}

void NotchViewModel::setTabs(const TabPreferences& value) {
    if (tabs_ != value) {
        tabs_ = value;
        Q_EMIT tabsChanged();
    }
}

void NotchViewModel::setShowMirrorButton(bool value) {
    if (showMirrorButton_ != value) {
        showMirrorButton_ = value;
        Q_EMIT showMirrorButtonChanged();
    }
}

void NotchViewModel::setPeek(const std::optional<LiveActivity>& value) {
    // Every new value is published, an equal one too: a peek replaces an overlay message.
    peek_ = value;
    Q_EMIT peekChanged();
}

void NotchViewModel::setEars(const EarLayout& value) {
    if (!(ears_ == value)) {
        ears_ = value;
        Q_EMIT earsChanged();
    }
}

void NotchViewModel::setEarsVisible(bool value) {
    if (earsVisible_ != value) {
        earsVisible_ = value;
        Q_EMIT earsVisibleChanged();
    }
}

// The width has no signal of its own, so it emits surfaceChanged directly. It alters the rectangle
// only in the liveActivity presentation.
void NotchViewModel::setMessageWidth(double value) {
    if (messageWidth_ != value) {
        messageWidth_ = value;
        Q_EMIT surfaceChanged();
    }
}

void NotchViewModel::setEarFlash(const std::optional<NowPlayingInfo>& value) {
    if (earFlash_ != value) {
        earFlash_ = value;
        Q_EMIT earFlashChanged();
    }
}

void NotchViewModel::setJars(const JarLayout& value) {
    if (!(jars_ == value)) {
        jars_ = value;
        Q_EMIT jarsChanged();
    }
}

// Publishes an equal id too, so asking for the same item twice in a row notifies the views twice.
void NotchViewModel::setShelfFocus(const std::optional<QUuid>& value) {
    shelfFocus_ = value;
    Q_EMIT shelfFocusChanged();
}

// Compares the pointers, not the countdowns: another object with equal contents counts as a new
// alert.
void NotchViewModel::setTimerAlert(std::shared_ptr<const CountdownTimer> value) {
    if (timerAlert_ != value) {
        timerAlert_ = std::move(value);
        Q_EMIT timerAlertChanged();
    }
}

void NotchViewModel::setMirrorOn(bool value) {
    if (mirrorOn_ != value) {
        mirrorOn_ = value;
        Q_EMIT mirrorOnChanged();
    }
}

void NotchViewModel::setTab(NotchTab value) {
    tab_ = value;
    Q_EMIT tabChanged();
    // The old value must be read before setMirrorOn, which only flips the flag and emits. With the
    // mirror on, previous is true and the flag is now false, so the service is stopped; with it
    // off both are false and nothing is called.
    const bool previous = mirrorOn_;
    setMirrorOn(false);
    mirrorOnDidChange(previous);
}

void NotchViewModel::mirrorOnDidChange(bool previous) {
    if (mirrorOn_ == previous || !services_.mirror) {
        return;
    }
    if (mirrorOn_) {
        services_.mirror->start();
    } else {
        services_.mirror->stop();
    }
}

void NotchViewModel::showSwipeFeedback(const NowPlayingCommand& command) {
    swipeFeedback_ = command;
    Q_EMIT swipeFeedbackChanged();
    // Starting a running timer restarts it: a swipe at 0 ms and another at 500 ms leave the second
    // command showing until about 1400 ms.
    swipeFeedbackClear_.start();
}

// The flash stays stored while the other conditions fail, so it shows again if they hold once more
// before it is cleared.
bool NotchViewModel::showsEarFlash() const {
    return earFlash_ && earsVisible_ && presentation_ == NotchPresentation::collapsed &&
           ears_.primaryIsNowPlaying();
}

QRectF NotchViewModel::surfaceRect(double viewHeight) const {
    if (!geometry_) {
        return {};
    }
    const NotchGeometry& g = *geometry_;
    Rect r;
    switch (presentation_) {
    case NotchPresentation::liveActivity:
    case NotchPresentation::earPeek:
        r = g.liveActivityRect;
        // Only liveActivity widens for a message; earPeek keeps the plain rectangle.
        if (presentation_ == NotchPresentation::liveActivity && messageWidth_ > r.width) {
            const double width = std::min(messageWidth_, g.expandedRect.width);
            // Centres the widened surface on the notch, then shifts it to stay inside the open
            // panel. With a panel from 400 to 1000 and a width of 500, a notch centred at 700
            // gives x 450, while one centred at 600 gives 350, raised to 400. The min above also
            // keeps the clamp's upper bound from dropping below its lower one.
            r.x = std::clamp(g.notchRect.midX() - width / 2, g.expandedRect.minX(), g.expandedRect.maxX() - width);
            r.width = width;
        }
        break;
    case NotchPresentation::expanded:
        r = g.expandedRect;
        break;
    case NotchPresentation::collapsed:
        if (!earsVisible_) {
            r = g.notchRect;
        } else if (showsEarFlash()) {
            r = g.widenedEarsRect(earFlashExtraWidth);
        } else {
            r = g.earsRect;
        }
        break;
    }
    const Rect w = g.toWindow(r).standardized();
    // Flips from a bottom-left to a top-left origin: in a view 400 high, a rectangle with y 368
    // and height 32 has maxY 400 and lands at y 0.
    return {w.x, viewHeight - w.maxY(), w.width, w.height};
}

QRectF NotchViewModel::surface() const {
    return geometry_ ? surfaceRect(geometry_->windowFrame.height) : QRectF();
}

// MARK: the root view's choices

QRectF NotchViewModel::notch() const {
    return NotchRootLayout::notchInView(geometry_, geometry_ ? geometry_->windowFrame.height : 0);
}

double NotchViewModel::leftSpace() const {
    return NotchRootLayout::leftSpace(notch(), surface());
}

double NotchViewModel::rightSpace() const {
    return NotchRootLayout::rightSpace(notch(), surface());
}

MorphShape NotchViewModel::outline() const {
    return NotchRootLayout::outline(presentation_, isPill(), earsVisible_, surface().height());
}

bool NotchViewModel::showsHairline() const {
    return NotchRootLayout::showsHairline(presentation_, isPill());
}

double NotchViewModel::hairlineOpacity(bool highContrast) const {
    return NotchRootLayout::hairlineOpacity(highContrast, isPill());
}

double NotchViewModel::hairlineWidth(bool highContrast) const {
    return NotchRootLayout::hairlineWidth(highContrast);
}

QString NotchViewModel::contentBranchFor(bool hasMessage) const {
    return NotchRootLayout::toString(NotchRootLayout::content(presentation_, earsVisible_, hasMessage));
}

// Looks at the list of visible tabs, not at the selected one, so a drop is accepted while another
// tab is open.
bool NotchViewModel::acceptsDrops() const {
    return std::find(tabs_.visible.begin(), tabs_.visible.end(), NotchTab::shelf) != tabs_.visible.end();
}

bool NotchViewModel::canTakeDrops() const {
    return services_.shelf && acceptsDrops();
}

bool NotchViewModel::acceptDrop(const DropData& drop, const std::optional<QUuid>& anchor) {
    if (!acceptsDrops()) {
        return false;
    }
    // The tab switch, which also turns the mirror off, and the haptic come before the shelf is
    // asked, so they happen even when the result is false.
    setTab(NotchTab::shelf);
    look().performHaptic(platform::HapticPattern::levelChange);
    return services_.shelf && services_.shelf->acceptDrop(drop, anchor);
}

bool NotchViewModel::acceptDroppedData(const QStringList& formats, const QVariantList& bytes) {
    DropData drop;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        // A format without a matching entry gets empty bytes, and surplus byte entries are
        // ignored: three formats with two entries give three pairs, the last one empty.
        drop.formats.append({formats[i], i < bytes.size() ? bytes[i].toByteArray() : QByteArray()});
    }
    return acceptDrop(drop);
}

QString NotchViewModel::accessibilityLabel() const {
    return L10n::string(QStringLiteral("Orbly"));
}

QString NotchViewModel::primaryActionName() const {
    return presentation_ == NotchPresentation::expanded ? L10n::string(QStringLiteral("Close Panel"))
                                                        : L10n::string(QStringLiteral("Open Panel"));
}

// The presentation is not changed here; the callbacks do the work. They start as empty lambdas,
// and must not be set to an empty std::function, because calling one throws.
void NotchViewModel::performPrimaryAction() {
    if (presentation_ == NotchPresentation::expanded) {
        onClosePanelAction();
    } else {
        onOpenPanelAction();
    }
}

void NotchViewModel::performQuickPalette() {
    onQuickPaletteAction();
}

}  // namespace orbly
