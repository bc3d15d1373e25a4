/*
 * Turns the state of the media, output, lyrics, settings and look services into plain values for
 * the card's view. Service signals come in, the cached track and the scrub and lyrics helpers are
 * brought up to date, and one changed() signal tells the view to read its properties again. Apart
 * from the track, the swipe, the open list and the hovered row, the getters work their values out
 * from the services on each read. Calls from the view go the other way, to the services or to the
 * open list and hover state kept here.
 */
#include "app/home/now_playing_card_model.h"

#include "app/home/audio_output_service.h"
#include "app/home/app_now_playing_service.h"
#include "app/home/lyrics_service.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/media/now_playing_settings.h"
#include "kit/media/waveform.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/observers/app_identity.h"

namespace orbly {

namespace {

// Icons are drawn at 16 to 20 pt; this many pixels stay sharp at twice that.
constexpr int kIconPixels = 64;

// A missing icon becomes a null QImage, which the callers test with isNull() to fill flags such as
// hasIcon and hasImage.
QImage imageOf(const std::optional<QIcon>& icon) {
    return icon ? icon->pixmap(kIconPixels).toImage() : QImage();
}


}  // namespace

// A session without a bundle identifier gets a localized placeholder, so the badge and the source
// rows have text to show.
QString appDisplayName(platform::InstalledApps& apps, const std::optional<QString>& bundleID) {
    if (!bundleID) {
        return L10n::string("Unknown App");
    }
    return apps.displayName(*bundleID);
}

std::optional<QIcon> appIcon(platform::InstalledApps& apps, const std::optional<QString>& bundleID) {
    if (!bundleID) {
        return std::nullopt;
    }
    return apps.icon(*bundleID);
}

// The model keeps references to the services, so they must outlive it; the destructor still uses
// the outputs. The scrub bar's callback reads s_ only when a command is sent.
NowPlayingCardModel::NowPlayingCardModel(Services services, QObject* parent)
    : QObject(parent),
      s_(services),
      scrub_(services.clock, [this](const NowPlayingCommand& command) { s_.service.send(command); }),
      lyricsLines_(services.clock) {
    auto& service = s_.service;
    // The track is the one service value cached here, so its signal goes through follow().
    // Artwork, tint and sessions are read live, and for them changed() is enough.
    connect(&service, &NowPlayingService::infoChanged, this, &NowPlayingCardModel::follow);
    for (auto signal : {&NowPlayingService::artworkChanged, &NowPlayingService::tintChanged}) {
        connect(&service, signal, this, &NowPlayingCardModel::changed);
    }
    connect(&service, &AppNowPlayingService::sessionsChanged, this, &NowPlayingCardModel::changed);
    // Playhead moves reach only the scrub bar and the lyric lines. They don't emit changed(),
    // which would make the view read every property of the card again.
    connect(&service, &AppNowPlayingService::positionChanged, this, &NowPlayingCardModel::syncScrubAndLines);
    // Whether lyrics match depends on both the lyrics and the identity they were loaded for, so
    // either signal leads to a new comparison.
    for (auto signal : {&LyricsService::lyricsChanged, &LyricsService::loadedIdentityChanged}) {
        connect(&service.lyrics(), signal, this, [this] {
            syncScrubAndLines();
            emit changed();
        });
    }
    for (auto signal : {&AudioOutputService::devicesChanged, &AudioOutputService::currentIDChanged,
                        &AudioOutputService::switchedToChanged}) {
        connect(&s_.outputs, signal, this, &NowPlayingCardModel::changed);
    }
    connect(&s_.settings, &SettingsStore::changed, this, [this](const QStringList& keys) {
        if (keys.contains(QString(OrblyDefaults::artworkTint)) || keys.contains(QString(nowPlayingLyricsShownKey))) {
            syncScrubAndLines();
            emit changed();
        }
    });
    auto& look = NotchLook::shared();
    connect(&look, &NotchLook::increaseContrastChanged, this, &NowPlayingCardModel::changed);
    // A snapshot date is also an input of observe(), so setting or clearing it can begin or end
    // the use of the outputs.
    connect(&look, &NotchLook::snapshotDateChanged, this, [this] {
        syncScrubAndLines();
        observe();
        emit changed();
    });
    // The signals report later changes only, so the first track is taken here. It must come before
    // syncScrubAndLines(), which needs info_ to match the lyrics. observe() can wait, as the card
    // starts off screen.
    info_ = service.info();
    syncScrubAndLines();
}

// Tells the observation that the card is off screen with no track; its answer says whether a use
// is still open, so endUse() isn't called without a matching beginUse().
NowPlayingCardModel::~NowPlayingCardModel() {
    // A use that was begun ends with the card.
    if (observation_.update(false, std::nullopt, false).endUse) {
        s_.outputs.endUse();
    }
}

// The order matters: info_ is replaced first because the three steps after it read it, and
// changed() comes last so that the view finds everything already updated.
void NowPlayingCardModel::follow() {
    info_ = s_.service.info();
    observe();
    syncScrubAndLines();
    describe();
    emit changed();
}

// One debug line each time what the card shows on screen changes.
void NowPlayingCardModel::describe() {
    if (!onScreen_) {
        // Forgetting the text when the card leaves the screen means that the same track is logged
        // again when the card returns.
        described_.clear();
        return;
    }
    // The arg() call with three strings fills all places in one pass, so a title that itself
    // contains "%3" is logged as it is.
    const QString description = info_ ? QStringLiteral("%1 \"%2\" %3")
                                            .arg(isPlaying() ? QStringLiteral("playing") : QStringLiteral("paused"),
                                                 title(), subtitle())
                                      : QStringLiteral("nothing playing");
    if (description != described_) {
        described_ = description;
        qCDebug(lcNotch).noquote() << "home card:" << description;
    }
}

// The observation remembers the earlier state and answers with what has to happen now; this method
// only carries that out. It must be called whenever one of its three inputs changes: screen, track
// or snapshot date.
void NowPlayingCardModel::observe() {
    const auto effects = observation_.update(onScreen_, info_, hasSnapshotDate());
    if (effects.beginUse) {
        s_.outputs.beginUse();
    }
    if (effects.requestLyrics) {
        s_.service.lyrics().request(s_.service.info());
    }
    if (effects.endUse) {
        s_.outputs.endUse();
    }
}

// Hands the present position, snapshot state and lyrics to the two helpers, which don't read the
// services themselves. Anything that changes one of these inputs has to call this, or the helpers
// keep the old value.
void NowPlayingCardModel::syncScrubAndLines() {
    const auto& look = NotchLook::shared();
    scrub_.setSnapshot(look.hasSnapshotDate());
    scrub_.setPosition(s_.service.position());
    std::optional<double> offset;
    if (look.hasSnapshotDate()) {
        // Seconds from the clock's present to the snapshot date. The conversion to double comes
        // before the division to keep the fraction: 1500 ms with the clock at 1.0 gives 1.5 - 1.0
        // = 0.5.
        offset = double(look.snapshotDate().toMSecsSinceEpoch()) / 1000 - s_.clock.now();
    }
    lyricsLines_.setSnapshotOffset(offset);
    lyricsLines_.setPosition(s_.service.position());
    // Lyrics that are switched off or belong to another track are handed over as none, so the
    // lines drop what they had.
    lyricsLines_.setLyrics(lyricsShowing() ? matchingLyrics() : std::nullopt);
}

// An empty command clears the feedback. An equal value returns early, so the view isn't made to
// read everything again for nothing.
void NowPlayingCardModel::setSwipeFeedback(const std::optional<NowPlayingCommand>& command) {
    if (command == swipeFeedback_) {
        return;
    }
    swipeFeedback_ = command;
    emit changed();
}

// Reads the current value first, since the signal covers later changes only. The captured
// reference stays valid while the lambda can run, because Qt drops the connection when either
// object is destroyed. Call it once per notch, as each call adds another connection.
void NowPlayingCardModel::followSwipeFeedback(const NotchViewModel& notch) {
    setSwipeFeedback(notch.swipeFeedback());
    connect(&notch, &NotchViewModel::swipeFeedbackChanged, this,
            [this, &notch] { setSwipeFeedback(notch.swipeFeedback()); });
}

// The flag is set first because both calls read it. No changed() is needed, as no property the
// view reads depends on it.
void NowPlayingCardModel::setOnScreen(bool onScreen) {
    onScreen_ = onScreen;
    observe();
    describe();
}

QString NowPlayingCardModel::title() const { return info_ ? info_->title : QString(); }
QString NowPlayingCardModel::subtitle() const { return info_ ? NowPlayingCard::subtitle(*info_) : QString(); }
bool NowPlayingCardModel::isPlaying() const { return info_ && info_->isPlaying; }
QImage NowPlayingCardModel::artwork() const { return s_.service.artwork().value_or(QImage()); }
bool NowPlayingCardModel::hasArtwork() const { return s_.service.artwork().has_value(); }

// Uses the same setting, with the same default of true, and the same service tint as tinted(), so
// the two must be changed together.
QColor NowPlayingCardModel::tintColor() const {
    return NowPlayingCard::tintColor(boolValue(s_.settings, OrblyDefaults::artworkTint, true), s_.service.tint());
}

bool NowPlayingCardModel::tinted() const {
    return NowPlayingCard::isTinted(boolValue(s_.settings, OrblyDefaults::artworkTint, true), s_.service.tint());
}

void NowPlayingCardModel::setEnvironmentContrast(bool value) {
    if (value != environmentContrast_) {
        environmentContrast_ = value;
        emit changed();
    }
}

bool NowPlayingCardModel::increaseContrast() const { return NotchLook::shared().increaseContrast(); }

// Only the surface uses this combination of the view's contrast and the look's. The opacities, the
// badge and the list go by increaseContrast() alone.
bool NowPlayingCardModel::highContrast() const {
    return NowPlayingCard::highContrast(environmentContrast_, increaseContrast());
}

QVariantMap NowPlayingCardModel::surface() const {
    const auto surface = NowPlayingCard::surface(tinted(), highContrast());
    return {{QStringLiteral("fill"), surface.fillOpacity},
            {QStringLiteral("border"), surface.borderOpacity},
            {QStringLiteral("borderWidth"), surface.borderWidth}};
}

QVariantMap NowPlayingCardModel::opacities() const {
    const bool contrast = increaseContrast();
    return {{QStringLiteral("secondary"), NowPlayingCard::secondaryOpacity(contrast)},
            {QStringLiteral("placeholderFill"), NowPlayingCard::placeholderFill(contrast)},
            {QStringLiteral("placeholderSymbol"), NowPlayingCard::placeholderSymbolOpacity(contrast)}};
}

bool NowPlayingCardModel::lyricsShown() const {
    return boolValue(s_.settings, nowPlayingLyricsShownKey, nowPlayingLyricsShownDefault);
}

// The loaded lyrics may still be those of an earlier track, so the identity they were loaded for
// is compared with the current track. Without a track nothing matches.
std::optional<Lyrics> NowPlayingCardModel::matchingLyrics() const {
    if (!info_) {
        return std::nullopt;
    }
    const auto& lyrics = s_.service.lyrics();
    return NowPlayingCard::matchingLyrics(lyrics.lyrics(), lyrics.loadedIdentity(), *info_);
}

QVariantMap NowPlayingCardModel::lyricsToggleMap() const {
    const auto toggle = NowPlayingCard::lyricsToggle(lyricsShown());
    return {{QStringLiteral("symbol"), toggle.symbol},
            {QStringLiteral("tooltip"), toggle.tooltip},
            {QStringLiteral("accent"), toggle.accent}};
}

NowPlayingCard::Glint NowPlayingCardModel::glint() const {
    return NowPlayingCard::glint(s_.outputs.switchedTo(), swipeFeedback_);
}

// The keys depend on the kind: "output" carries all four, "swipe" has no accessibleLabel, and an
// empty kind comes alone. The view has to look at the kind before it reads the others.
QVariantMap NowPlayingCardModel::glintMap() const {
    const auto value = glint();
    if (const auto* device = std::get_if<AudioOutputDevice>(&value)) {
        return {{QStringLiteral("kind"), QStringLiteral("output")},
                {QStringLiteral("symbol"), OutputButton::symbolFor(*device)},
                {QStringLiteral("label"), device->name},
                {QStringLiteral("accessibleLabel"), OutputGlint::accessibleLabel(*device)}};
    }
    if (const auto* command = std::get_if<NowPlayingCommand>(&value)) {
        return {{QStringLiteral("kind"), QStringLiteral("swipe")},
                {QStringLiteral("symbol"), SwipeGlint::symbolName(*command)},
                {QStringLiteral("label"), SwipeGlint::label(*command)}};
    }
    return {{QStringLiteral("kind"), QString()}};
}

// Without a track or its bundle identifier the map holds only "shown" as false, so the other keys
// exist only when the badge is shown.
QVariantMap NowPlayingCardModel::badge() const {
    if (!info_ || !info_->bundleID) {
        return {{QStringLiteral("shown"), false}};
    }
    auto& apps = s_.apps;
    const auto others = NowPlayingCard::others(s_.service.sessions(), *info_);
    const auto look = SourceBadge::look(appDisplayName(apps, info_->bundleID), !others.empty());
    const QImage icon = imageOf(appIcon(apps, info_->bundleID));
    // Only the first of the other sessions lends its icon. If that app has no icon, hasOther is
    // true while otherHasIcon is false.
    const QImage other = others.empty() ? QImage() : imageOf(appIcon(apps, others.front().bundleID));
    return {{QStringLiteral("shown"), true},
            {QStringLiteral("clickable"), look.clickable},
            {QStringLiteral("tooltip"), look.tooltip},
            {QStringLiteral("accessibleLabel"), look.accessibleLabel},
            {QStringLiteral("accessibleHint"), look.accessibleHint},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("hasIcon"), !icon.isNull()},
            {QStringLiteral("hasOther"), !others.empty()},
            {QStringLiteral("otherIcon"), other},
            {QStringLiteral("otherHasIcon"), !other.isNull()},
            {QStringLiteral("fallbackOpacity"), SourceBadge::fallbackOpacity(increaseContrast())}};
}

QVariantMap NowPlayingCardModel::outputButton() const {
    const auto current = OutputButton::current(s_.outputs.devices(), s_.outputs.currentID());
    return {{QStringLiteral("symbol"), OutputButton::symbol(current)},
            {QStringLiteral("tooltip"), OutputButton::tooltip(current)},
            {QStringLiteral("accessibleValue"), OutputButton::accessibleValue(current)},
            {QStringLiteral("open"), openList_ == NowPlayingCard::OpenList::outputs}};
}

// The order of this list is a contract: the view passes a button's position in it back to
// pressTransport().
QVariantList NowPlayingCardModel::transport() const {
    QVariantList buttons;
    for (const auto& button : NowPlayingCard::transportButtons(isPlaying())) {
        buttons.append(QVariantMap{{QStringLiteral("text"), button.text},
                                   {QStringLiteral("symbol"), button.symbol},
                                   {QStringLiteral("size"), button.symbolSize}});
    }
    return buttons;
}

QVariantList NowPlayingCardModel::waveBars() const {
    return Waveform::barHeights(Waveform::levels(5, isPlaying()), 3, 16);
}

QString NowPlayingCardModel::openListName() const {
    return openList_ ? NowPlayingCard::toString(*openList_) : QString();
}

QString NowPlayingCardModel::listLabel() const {
    if (!openList_) {
        return {};
    }
    return *openList_ == NowPlayingCard::OpenList::sources ? L10n::string("Source") : L10n::string("Audio Output");
}

// An open list has no rows while there is no track, yet openList_ stays set, so the rows come back
// with the next track unless the list was closed meanwhile.
std::vector<CardListRow> NowPlayingCardModel::rows() const {
    if (!openList_ || !info_) {
        return {};
    }
    if (*openList_ == NowPlayingCard::OpenList::outputs) {
        return NowPlayingCard::outputRows(s_.outputs.devices(), s_.outputs.currentID());
    }
    auto& apps = s_.apps;
    return NowPlayingCard::sourceRows(
        s_.service.sessions(), *info_, [&apps](const std::optional<QString>& id) { return appDisplayName(apps, id); },
        [&apps](const std::optional<QString>& id) { return appIcon(apps, id); });
}

// Missing symbols and details become empty strings for QML; hasDetail still tells a missing detail
// from an empty one.
QVariantList NowPlayingCardModel::listRows() const {
    const bool contrast = increaseContrast();
    QVariantList result;
    for (const CardListRow& row : rows()) {
        const QImage image = imageOf(row.image);
        result.append(QVariantMap{
            {QStringLiteral("id"), row.id},
            {QStringLiteral("symbol"), row.symbol.value_or(QString())},
            {QStringLiteral("image"), image},
            {QStringLiteral("hasImage"), !image.isNull()},
            {QStringLiteral("title"), row.title},
            {QStringLiteral("detail"), row.detail.value_or(QString())},
            {QStringLiteral("hasDetail"), row.detail.has_value()},
            {QStringLiteral("selected"), row.selected},
            {QStringLiteral("iconOpacity"), CardList::iconOpacity(row.selected, contrast)},
            {QStringLiteral("detailOpacity"), CardList::detailOpacity(contrast)},
            {QStringLiteral("tooltip"), CardList::tooltip(row)},
            {QStringLiteral("accessibleLabel"), CardList::accessibleLabel(row)},
        });
    }
    return result;
}

// Builds the rows anew just to count them, so the answer always agrees with what listRows() would
// give at that moment.
bool NowPlayingCardModel::listScrolls() const { return CardList::scrolls(int(rows().size())); }

QVariantMap NowPlayingCardModel::listLook() const {
    const bool contrast = increaseContrast();
    return {{QStringLiteral("borderOpacity"), CardList::borderOpacity(contrast)},
            {QStringLiteral("borderWidth"), CardList::borderWidth(contrast)},
            {QStringLiteral("viewportHeight"), CardList::viewportHeight},
            {QStringLiteral("width"), CardList::width}};
}

// These names are also the keys: performAccessibleAction() takes one of them back and looks up its
// command.
QStringList NowPlayingCardModel::accessibleActionNames() const {
    QStringList names;
    for (const auto& action : NowPlayingCard::accessibleActions()) {
        names.append(action.name);
    }
    return names;
}

bool NowPlayingCardModel::hasSnapshotDate() const { return NotchLook::shared().hasSnapshotDate(); }

// Builds the same list as transport() so that the index means the same button. With three buttons,
// 0 to 2 are accepted, and -1 or 3 does nothing. The range check must precede the cast, which
// would turn -1 into a huge index.
void NowPlayingCardModel::pressTransport(int index) {
    const auto buttons = NowPlayingCard::transportButtons(isPlaying());
    if (!info_ || index < 0 || index >= int(buttons.size())) {
        return;
    }
    s_.service.send(buttons[std::size_t(index)].command);
    (s_.look ? *s_.look : NotchLook::shared()).performHaptic(platform::HapticPattern::generic);
}

// An unknown name changes nothing. The hover is cleared because it holds the id of a row in the
// list that was open before.
void NowPlayingCardModel::toggleList(const QString& list) {
    if (const auto which = NowPlayingCard::openListFromString(list)) {
        openList_ = NowPlayingCard::toggleList(openList_, *which);
        hovered_.reset();
        emit changed();
    }
}

void NowPlayingCardModel::closeList() {
    if (openList_) {
        openList_.reset();
        hovered_.reset();
        emit changed();
    }
}

void NowPlayingCardModel::pickSource(const QString& id) {
    // The list ignores an id that no longer exists.
    s_.service.pin(id);
    closeList();
    (s_.look ? *s_.look : NotchLook::shared()).performHaptic(platform::HapticPattern::generic);
}

// The id is looked up in the present device list. If the device has gone since the list was drawn,
// nothing is selected, but the list still closes and the haptic still plays.
void NowPlayingCardModel::pickOutput(const QString& id) {
    if (const auto device = NowPlayingCard::pickedDevice(s_.outputs.devices(), id)) {
        s_.outputs.select(*device);
    }
    closeList();
    (s_.look ? *s_.look : NotchLook::shared()).performHaptic(platform::HapticPattern::generic);
}

// Only writes the setting; the handler for the store's changed signal then syncs the lyric lines
// and tells the view.
void NowPlayingCardModel::toggleLyrics() {
    s_.settings.setValue(QString(nowPlayingLyricsShownKey), !lyricsShown());
}

void NowPlayingCardModel::enterRow(const QString& id) {
    hovered_ = id;
    emit changed();
}

// The id of the row being left is passed along because the next row's enter can come before this
// exit: entering B and then leaving A should keep B hovered.
void NowPlayingCardModel::exitRow(const QString& id) {
    hovered_ = CardList::hoveredAfterExit(hovered_, id);
    emit changed();
}

// True means that the command was passed to the service, not that the player obeyed. Without a
// track even a known name gives false.
bool NowPlayingCardModel::performAccessibleAction(const QString& name) {
    const auto command = NowPlayingCard::accessibleCommand(name);
    if (!command || !info_) {
        return false;
    }
    s_.service.send(*command);
    return true;
}

}  // namespace orbly
