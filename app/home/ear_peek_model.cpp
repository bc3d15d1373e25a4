/*
 * Feeds the ear peek from the now-playing service and drives the scrolling of a line of text.
 * EarPeekModel stores no track data: its getters ask the service on each read, and the service's
 * signals are passed on as one changed(). Its transport buttons go the other way, through send to
 * the service. MarqueeModel holds measurements and a scrolling flag that setOnScreen switches; a
 * new text drops the flag and raises it again on a later turn, with a generation counter to
 * discard restarts that have been overtaken.
 */
#include "app/home/ear_peek_model.h"

#include "app/shell/notch_look.h"
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/media/waveform.h"

#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace orbly {

EarPeekModel::EarPeekModel(QObject* parent) : QObject(parent) {
    haptic = [] { NotchLook::shared().performHaptic(platform::HapticPattern::generic); };
    // Artwork and tint changes also arrive here, so the last description is kept and a line is
    // logged only when the state or text differs.
    connect(this, &EarPeekModel::changed, this, [this] {
        const QString description =
            hasInfo() ? playPauseText() + QStringLiteral(" \"") + line() + QLatin1Char('"') : QStringLiteral("no track");
        if (description != described_) {
            described_ = description;
            qCDebug(lcNotch).noquote() << "ear peek:" << description;
        }
    });
}

QObject* EarPeekModel::viewModelObject() const {
    return model_.data();
}

void EarPeekModel::setViewModelObject(QObject* object) {
    auto* model = qobject_cast<NotchViewModel*>(object);
    if (model == model_) {
        return;
    }
    model_ = model;
    setService(model ? model->services().nowPlaying : nullptr);
    Q_EMIT viewModelChanged();
}

// Connections to the former service are dropped first, so its signals no longer reach this model.
// Null is accepted: the getters then report no track, and changed() still goes out to clear the
// view.
void EarPeekModel::setService(NowPlayingService* service) {
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    service_ = service;
    if (service) {
        for (auto signal : {&NowPlayingService::infoChanged, &NowPlayingService::artworkChanged,
                            &NowPlayingService::tintChanged}) {
            connections_.push_back(connect(service, signal, this, &EarPeekModel::changed));
        }
    }
    Q_EMIT changed();
}

bool EarPeekModel::hasInfo() const {
    return service_ && service_->info().has_value();
}

QString EarPeekModel::line() const {
    const auto info = service_ ? service_->info() : std::nullopt;
    return info ? peekLine(*info) : QString();
}

bool EarPeekModel::isPlaying() const {
    const auto info = service_ ? service_->info() : std::nullopt;
    return info && info->isPlaying;
}

QString EarPeekModel::playPauseText() const {
    return L10n::string(isPlaying() ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

QString EarPeekModel::playPauseSymbol() const {
    return isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QVariantList EarPeekModel::levels() const {
    QVariantList list;
    for (const double level : Waveform::levels(4, isPlaying())) {
        list.append(level);
    }
    return list;
}

QColor EarPeekModel::barColor() const {
    if (const auto tint = service_ ? service_->tint() : std::nullopt) {
        return QColor::fromRgbF(float(tint->red), float(tint->green), float(tint->blue), 1.0f);
    }
    return NotchLook::accent();
}

bool EarPeekModel::hasArtwork() const {
    const auto image = service_ ? service_->artwork() : std::nullopt;
    return image && !image->isNull();
}

QImage EarPeekModel::artwork() const {
    const auto image = service_ ? service_->artwork() : std::nullopt;
    return image.value_or(QImage());
}

QString EarPeekModel::flashAccessibleLabel() const {
    return L10n::format(QStringLiteral("Now playing %@"), {line()});
}

// Without a service neither the command nor the haptic tick goes out.
void EarPeekModel::send(const NowPlayingCommand& command) {
    if (!service_) {
        return;
    }
    service_->perform(command);
    if (haptic) {
        haptic();
    }
}

void EarPeekModel::previousTrack() {
    send(NowPlayingCommand::previousTrack());
}

void EarPeekModel::togglePlayPause() {
    send(NowPlayingCommand::togglePlayPause());
}

void EarPeekModel::nextTrack() {
    send(NowPlayingCommand::nextTrack());
}

double MarqueeModel::cycleSeconds(double textWidth, double gap, double speed) {
    // Written as a negation so that a NaN speed is refused along with zero and negative ones. A
    // 100-point text with a gap of 28 at speed 28 takes 128 / 28, about 4.571 seconds.
    if (!(speed > 0) || !std::isfinite(textWidth + gap)) {
        return 0;
    }
    return std::max(0.0, textWidth + gap) / speed;
}

MarqueeModel::MarqueeModel(QObject* parent) : QObject(parent) {
    // With this model as the timer's context, a task still waiting when the model is destroyed is
    // dropped; the task in setText captures the bare pointer and relies on that.
    scheduler_ = [this](std::function<void()> task) { QTimer::singleShot(0, this, std::move(task)); };
}

void MarqueeModel::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    Q_EMIT textChanged();
    // The cycle starts again from the start position with the new text.
    if (scrolling_) {
        // Scrolling goes off now and on again in a later turn, so listeners see two separate
        // changes. The task starts it only if setOnScreen has not been called since and the
        // content is still on screen.
        setScrolling(false);
        const int generation = ++generation_;
        scheduler_([this, generation] {
            if (generation == generation_ && onScreen_) {
                setScrolling(true);
            }
        });
    }
}

void MarqueeModel::setTextWidth(double value) {
    if (value != textWidth_) {
        textWidth_ = value;
        Q_EMIT changed();
    }
}

void MarqueeModel::setAvailableWidth(double value) {
    if (value != availableWidth_) {
        availableWidth_ = value;
        Q_EMIT changed();
    }
}

void MarqueeModel::setReduceMotion(bool value) {
    if (value != reduceMotion_) {
        reduceMotion_ = value;
        Q_EMIT changed();
    }
}

void MarqueeModel::setGap(double value) {
    if (value != gap_) {
        gap_ = value;
        Q_EMIT changed();
    }
}

void MarqueeModel::setSpeed(double value) {
    if (value != speed_) {
        speed_ = value;
        Q_EMIT changed();
    }
}

int MarqueeModel::cycleMilliseconds() const {
    // The clamp comes before the cast because converting a double beyond int's range is undefined;
    // a tiny speed can produce one.
    const double ms = std::round(cycleSeconds(textWidth_, gap_, speed_) * 1000);
    return int(std::clamp(ms, 0.0, double(INT_MAX)));
}

// Raising the generation cancels a restart still waiting from setText, so it cannot act on an
// older on-screen state.
void MarqueeModel::setOnScreen(bool onScreen) {
    onScreen_ = onScreen;
    ++generation_;
    setScrolling(onScreen);
}

void MarqueeModel::setScrolling(bool value) {
    if (value != scrolling_) {
        scrolling_ = value;
        Q_EMIT scrollingChanged();
    }
}

}  // namespace orbly
