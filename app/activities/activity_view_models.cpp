/*
 * Turns ear layouts and peek activities into variant maps, strings and flags that QML binds to.
 * Both models work the same way: a setter or a signal stores new input, rebuild recomputes all
 * derived fields in one pass, and a single changed signal tells the views. Time comes from the
 * models' clock unless the shared look holds a snapshot date, which freezes it. The ears re-arm a
 * timer at the end of each rebuild, so a firing leads to the next one; the peek has no timer.
 * Buttons go the other way, from the models to the actions object, and do nothing without one.
 */
#include "app/activities/activity_view_models.h"

#include "app/activities/activity_actions.h"
#include "app/shell/activity_hit_zones.h"
#include "app/activities/activity_ring_item.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "kit/activities/activity_text.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/media/now_playing_info.h"
#include "kit/notch/ear_strip.h"

#include <QQmlEngine>

#include <cmath>

namespace orbly {

namespace {

// Gives the same scale as snapshotSeconds, seconds since the reference date, so that either can
// stand in as the current time.
double nowFrom(const Clock& clock) {
    return secondsSinceReferenceDate(clock.now());
}

bool snapshotActive() {
    return NotchLook::shared().snapshotDate().isValid();
}

double snapshotSeconds() {
    return ActivityText::referenceSeconds(NotchLook::shared().snapshotDate());
}

// "hammer ring" for a glyph map: its symbol and kind, for the log.
QString describeGlyph(const QVariantMap& glyph) {
    // A missing key is skipped, so a glyph with only one of the two leaves no stray space in the
    // log.
    QStringList parts;
    for (const char* key : {"symbol", "kind"}) {
        const QString value = glyph.value(QString::fromLatin1(key)).toString();
        if (!value.isEmpty()) {
            parts.append(value);
        }
    }
    return parts.join(QLatin1Char(' '));
}

// Empty or missing text adds nothing, which keeps doubled commas out of the joined accessible
// labels.
void appendLabel(QStringList& labels, const QVariantMap& map, const char* key) {
    const QString text = map.value(QString::fromLatin1(key)).toString();
    if (!text.isEmpty()) {
        labels.append(text);
    }
}

}  // namespace

// The palette caches no colour: dim and collapsed are worked out on each read, so passing the
// signal on is enough to make bindings read them again.
ActivityPalette::ActivityPalette(QObject* parent) : QObject(parent) {
    connect(&NotchLook::shared(), &NotchLook::increaseContrastChanged, this, &ActivityPalette::contrastChanged);
}

ActivityGlyphs::Palette ActivityPalette::current() {
    return {NotchLook::shared().increaseContrast()};
}

// Ears

EarsModel::EarsModel(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    // A coarse timer may be off by 5 %, three seconds on a one-minute wait, which would show in a
    // chip that counts time.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &EarsModel::fire);
    connect(&NotchLook::shared(), &NotchLook::snapshotDateChanged, this, &EarsModel::rebuild);
    connect(&NotchLook::shared(), &NotchLook::increaseContrastChanged, this, &EarsModel::rebuild);
}

// The old object's connections go first, so only the current one triggers rebuilds. The rebuild at
// the end is needed because the privacy dots depend on whether muting is enabled.
void EarsModel::setActions(ActivityActions* actions) {
    if (actions_) {
        disconnect(actions_, nullptr, this, nullptr);
    }
    actions_ = actions;
    if (actions) {
        connect(actions, &ActivityActions::micMuteEnabledChanged, this, &EarsModel::rebuild);
    }
    rebuild();
}

void EarsModel::componentComplete() {
    // Actions set by hand before completion win over the engine's. Outside QML there is no engine
    // and the model stays without actions.
    if (QQmlEngine* engine = qmlEngine(this); engine && !actions_) {
        setActions(&ActivityActions::of(*engine));
    }
}

QObject* EarsModel::viewModel() const {
    return viewModel_.data();
}

void EarsModel::setViewModel(QObject* model) {
    // An object of another type casts to null and so acts like clearing the view model.
    auto* vm = qobject_cast<NotchViewModel*>(model);
    if (vm == viewModel_) {
        return;
    }
    if (viewModel_) {
        disconnect(viewModel_, nullptr, this, nullptr);
    }
    viewModel_ = vm;
    // The service is remembered apart from the view model so that its connections can be dropped
    // here without asking the old view model, which may be gone.
    if (nowPlaying_) {
        disconnect(nowPlaying_, nullptr, this, nullptr);
    }
    nowPlaying_ = vm ? vm->services().nowPlaying : nullptr;
    if (vm) {
        connect(vm, &NotchViewModel::earsChanged, this, &EarsModel::rebuild);
        connect(vm, &NotchViewModel::earFlashChanged, this, &EarsModel::rebuild);
        connect(vm, &NotchViewModel::surfaceChanged, this, &EarsModel::rebuild);
    }
    if (nowPlaying_) {
        connect(nowPlaying_, &NowPlayingService::artworkChanged, this, &EarsModel::rebuild);
        connect(nowPlaying_, &NowPlayingService::tintChanged, this, &EarsModel::rebuild);
    }
    Q_EMIT viewModelChanged();
    rebuild();
}

void EarsModel::setEarWidth(double value) {
    if (value == earWidth_) {
        return;
    }
    earWidth_ = value;
    rebuild();
}

// Stored at once but shown only while no view model is set, since rebuild asks the view model
// first.
void EarsModel::setLayout(const EarLayout& layout, const std::optional<NowPlayingInfo>& flash) {
    layout_ = layout;
    flash_ = flash;
    rebuild();
}

// The clock must not be null: now reads it without a check whenever no snapshot date is set.
void EarsModel::setClock(std::shared_ptr<const Clock> clock) {
    clock_ = std::move(clock);
    rebuild();
}

double EarsModel::now() const {
    return snapshotActive() ? snapshotSeconds() : nowFrom(*clock_);
}

void EarsModel::fire() {
    armedDate_.reset();
    rebuild();
}

void EarsModel::toggleMicMute() const {
    if (actions_) {
        actions_->perform(QStringLiteral("toggleMicMute"));
    }
}

// Every input change ends here. Nothing is patched in place: chips, labels, flash and timer are
// all derived again from the current layout.
void EarsModel::rebuild() {
    EarLayout layout;
    std::optional<NowPlayingInfo> flash;
    if (viewModel_) {
        layout = viewModel_->ears();
        if (viewModel_->showsEarFlash()) {
            flash = viewModel_->earFlash();
        }
    } else if (layout_) {
        layout = *layout_;
        flash = flash_;
    }
    // Read once, so that all chips and the timer's wait are measured from the same moment.
    const double t = now();
    const ActivityGlyphs::Palette palette = ActivityPalette::current();
    const std::optional<QImage> artwork = nowPlaying_ ? nowPlaying_->artwork() : std::nullopt;
    const std::optional<RGBColor> tint = nowPlaying_ ? nowPlaying_->tint() : std::nullopt;
    artwork_ = artwork && !artwork->isNull() ? *artwork : QImage();
    const std::vector<LiveActivity> items = layout.activities();
    // The added half is slack for fractional widths: 91.6 becomes 92.1, which covers two chips of
    // 46 (92), while 91.6 alone would not.
    const EarStrip strip = EarStrip::fit(int(items.size()), chipWidth, earWidth_ + 0.5);

    QVariantList chips;
    QVariantList collapsed;
    QStringList labels;
    std::optional<double> next;
    for (size_t i = 0; i < items.size(); ++i) {
        const LiveActivity& a = items[i];
        // Activities keep the layout's order: the first ones get full chips and the rest shrink to
        // a symbol. The very first is drawn larger, 18 against 15.
        if (int(i) < strip.fullChips) {
            const QVariantMap glyph = ActivityGlyphs::earGlyph(a, i == 0, t, palette, !artwork_.isNull());
            const QVariantMap value = ActivityGlyphs::chipValue(a, t, tint, palette);
            chips.append(QVariantMap{{QStringLiteral("glyph"), glyph},
                                     {QStringLiteral("value"), value},
                                     {QStringLiteral("size"), i == 0 ? 18.0 : 15.0}});
            appendLabel(labels, glyph, "accessible");
            appendLabel(labels, value, "text");
            // Keeps the earliest coming change: with chips changing at 40, 12 and 30, the timer is
            // armed for 12. Collapsed symbols show no value and take no part.
            if (const auto cadence = ActivityGlyphs::cadence(a)) {
                if (const auto date = cadence->nextDate(t); date && (!next || *date < *next)) {
                    next = date;
                }
            }
        } else {
            QVariantMap glyph = ActivityGlyphs::collapsedGlyph(a);
            // An activity without a collapsed symbol is left out rather than given an empty slot.
            if (!glyph.isEmpty()) {
                glyph[QStringLiteral("color")] = palette.collapsed();
                collapsed.append(glyph);
            }
        }
    }
    privacy_ = ActivityGlyphs::privacyDots(layout.privacy, actions_ && actions_->micMuteEnabled());
    appendLabel(labels, privacy_, "label");
    chips_ = chips;
    collapsed_ = collapsed;
    // A flash shows only while now playing is the primary activity; otherwise its key and line are
    // emptied too.
    showsFlash_ = flash.has_value() && layout.primaryIsNowPlaying();
    flashKey_ = showsFlash_ ? flash->trackKey() : QString();
    flashLine_ = showsFlash_ ? peekLine(*flash) : QString();
    accessibleLabel_ = labels.join(QStringLiteral(", "));

    QStringList shown;
    for (const QVariant& chip : chips_) {
        const QVariantMap map = chip.toMap();
        const QVariantMap value = map.value(QStringLiteral("value")).toMap();
        shown.append(describeGlyph(map.value(QStringLiteral("glyph")).toMap()) + QStringLiteral(" \"") +
                     value.value(QStringLiteral("text")).toString() + QStringLiteral("\""));
    }
    const QString description = shown.join(QStringLiteral(", "));
    // Many signals cause a rebuild, so the log gets a line only when a glyph or value text differs
    // from the last one logged.
    if (description != described_) {
        described_ = description;
        qCDebug(lcActivities).noquote() << "ears view:" << description;
    }

    // Stopped even when nothing follows, so a wait armed for an earlier layout cannot fire into
    // this one.
    timer_.stop();
    armedDate_.reset();
    if (next && !snapshotActive()) {
        armedDate_ = next;
        // Rounded up, because waking early would show the old value again: a change 2.3456 s away
        // waits 2346 ms, not 2345.
        const double ms = std::ceil((*next - t) * 1000);
        // A change already due waits 1 ms instead of a negative time. One more than a day away is
        // met in steps, as each firing rebuilds and arms again.
        timer_.start(int(std::clamp(ms, 1.0, 86400000.0)));
    }
    Q_EMIT changed();
}

// Peek

PeekModel::PeekModel(QObject* parent) : QObject(parent) {
    connect(&NotchLook::shared(), &NotchLook::increaseContrastChanged, this, &PeekModel::rebuild);
    connect(&NotchLook::shared(), &NotchLook::snapshotDateChanged, this, &PeekModel::rebuild);
}

void PeekModel::setActions(ActivityActions* actions) {
    if (actions_) {
        disconnect(actions_, nullptr, this, nullptr);
    }
    actions_ = actions;
    if (actions) {
        connect(actions, &ActivityActions::canAddToShelfChanged, this, &PeekModel::canAddToShelfChanged);
    }
    // Only the shelf button depends on the actions, so no rebuild is needed here.
    Q_EMIT canAddToShelfChanged();
}

void PeekModel::componentComplete() {
    if (QQmlEngine* engine = qmlEngine(this); engine && !actions_) {
        setActions(&ActivityActions::of(*engine));
    }
}

QObject* PeekModel::viewModel() const {
    return viewModel_.data();
}

void PeekModel::setViewModel(QObject* model) {
    auto* vm = qobject_cast<NotchViewModel*>(model);
    if (vm == viewModel_) {
        return;
    }
    if (viewModel_) {
        disconnect(viewModel_, nullptr, this, nullptr);
    }
    viewModel_ = vm;
    if (vm) {
        connect(vm, &NotchViewModel::peekChanged, this, [this] { setActivity(viewModel_->peek()); });
        // Assigned directly, not through setActivity, so that attaching a view model rebuilds
        // once, after viewModelChanged.
        activity_ = vm->peek();
    }
    Q_EMIT viewModelChanged();
    rebuild();
}

void PeekModel::setActivity(const std::optional<LiveActivity>& activity) {
    activity_ = activity;
    rebuild();
}

void PeekModel::setClock(std::shared_ptr<const Clock> clock) {
    clock_ = std::move(clock);
    rebuild();
}

bool PeekModel::canAddToShelf() const {
    // Without actions the answer is yes; the button's press then simply goes nowhere.
    return !actions_ || actions_->canAddToShelf();
}

void PeekModel::perform(const QString& action, const QString& path) const {
    // Only these three names pass; any other string from QML is dropped. Adding to the shelf has
    // its own method, which also knows whether the file was added.
    if (actions_ &&
        (action == QLatin1String("reveal") || action == QLatin1String("open") || action == QLatin1String("eject"))) {
        actions_->perform(action, path);
    }
}

bool PeekModel::addToShelf(const QString& path, bool added) const {
    // A button that already added its file does not send the action a second time.
    if (!added && actions_) {
        actions_->perform(QStringLiteral("addToShelf"), path);
    }
    return true;
}

QString PeekModel::addToShelfSymbol(bool added) {
    return added ? QStringLiteral("checkmark") : QStringLiteral("tray.and.arrow.down");
}

QString PeekModel::addToShelfLabel(bool added) {
    return L10n::string(added ? QStringLiteral("Added to Shelf") : QStringLiteral("Add to Shelf"));
}

void PeekModel::rebuild() {
    // The time is taken at this moment only, so the value stands still until the activity, clock,
    // snapshot date or contrast changes.
    const double t = snapshotActive() ? snapshotSeconds() : nowFrom(*clock_);
    const ActivityGlyphs::Palette palette = ActivityPalette::current();
    icon_ = activity_ ? ActivityGlyphs::peekIcon(*activity_, palette) : QVariantMap();
    value_ = ActivityGlyphs::peekValue(activity_, t);
    detail_ = activity_ ? ActivityGlyphs::peekDetail(*activity_, palette) : QVariantMap();
    QStringList labels;
    if (!value_.isEmpty()) {
        labels.append(value_);
    }
    // The order of the keys is the order in the accessible label, after the value. Keys the detail
    // row lacks are skipped.
    for (const char* key : {"text", "name", "status", "title", "detail", "label", "value"}) {
        appendLabel(labels, detail_, key);
    }
    accessibleLabel_ = labels.join(QStringLiteral(", "));
    if (activity_) {
        qCDebug(lcActivities).noquote() << "peek view:" << describeGlyph(icon_) << QStringLiteral("\"%1\"").arg(value_)
                                        << accessibleLabel_;
    }
    Q_EMIT changed();
}

void registerActivityQmlTypes() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const char* uri = "Orbly.Activities";
    qmlRegisterType<EarsModel>(uri, 1, 0, "EarsModel");
    qmlRegisterType<PeekModel>(uri, 1, 0, "PeekModel");
    qmlRegisterType<ActivityRingItem>(uri, 1, 0, "ActivityRing");
    qmlRegisterType<FileIconItem>(uri, 1, 0, "FileIcon");
    qmlRegisterType<ArtworkImageItem>(uri, 1, 0, "ArtworkImage");
    qmlRegisterUncreatableType<HitZoneModifier>(uri, 1, 0, "HitZone",
                                                QStringLiteral("HitZone is an attached property"));
    // The engine calls this when the singleton is first needed and then owns the object, so each
    // engine has its own palette.
    qmlRegisterSingletonType<ActivityPalette>(uri, 1, 0, "ActivityPalette",
                                              [](QQmlEngine*, QJSEngine*) -> QObject* { return new ActivityPalette; });
}

}  // namespace orbly
