#pragma once

#include "kit/media/now_playing_command.h"
#include "kit/media/now_playing_info.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

namespace orbly {

class NotchViewModel;
class NowPlayingService;

// The ear peek's model over the notch's now-playing service: the artwork, the bars, the
// line and the quick controls.
class EarPeekModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* viewModel READ viewModelObject WRITE setViewModelObject NOTIFY viewModelChanged)
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(QString playPauseText READ playPauseText NOTIFY changed)
    Q_PROPERTY(QString playPauseSymbol READ playPauseSymbol NOTIFY changed)
    Q_PROPERTY(QVariantList levels READ levels NOTIFY changed)
    Q_PROPERTY(QColor barColor READ barColor NOTIFY changed)
    Q_PROPERTY(bool hasArtwork READ hasArtwork NOTIFY changed)
    Q_PROPERTY(QImage artwork READ artwork NOTIFY changed)
    Q_PROPERTY(QString flashAccessibleLabel READ flashAccessibleLabel NOTIFY changed)
public:
    explicit EarPeekModel(QObject* parent = nullptr);

    QObject* viewModelObject() const;
    void setViewModelObject(QObject* object);
    // Tests and other hosts may follow a service directly.
    void setService(NowPlayingService* service);

    bool hasInfo() const;
    QString line() const;
    bool isPlaying() const;
    QString playPauseText() const;
    QString playPauseSymbol() const;
    QVariantList levels() const;
    QColor barColor() const;
    bool hasArtwork() const;
    QImage artwork() const;
    // "Now playing " and the line, for the track flash.
    QString flashAccessibleLabel() const;

    // The transport buttons: the command goes out, then the haptic tick plays.
    Q_INVOKABLE void previousTrack();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void nextTrack();

    // The control style: the label's opacity while pressed, the hover fill.
    Q_INVOKABLE static double pressedOpacity(bool highContrast) { return highContrast ? 0.8 : 0.56; }
    Q_INVOKABLE static double hoverFill(bool hovering) { return hovering ? 0.1 : 0; }

    // Plays the tick (NotchLook's by default).
    std::function<void()> haptic;

Q_SIGNALS:
    void viewModelChanged();
    void changed();

private:
    void send(const NowPlayingCommand& command);

    QPointer<NotchViewModel> model_;
    QPointer<NowPlayingService> service_;
    std::vector<QMetaObject::Connection> connections_;
    QString described_;
};

// One line of text that scrolls sideways when it does not fit: the decision between the
// still and the scrolling form, the cycle and its restart on a new text.
class MarqueeModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(double textWidth READ textWidth WRITE setTextWidth NOTIFY changed)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY changed)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY changed)
    Q_PROPERTY(bool scrolls READ scrolls NOTIFY changed)
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY scrollingChanged)
    Q_PROPERTY(double distance READ distance NOTIFY changed)
    Q_PROPERTY(int cycleMilliseconds READ cycleMilliseconds NOTIFY changed)
    Q_PROPERTY(int holdMilliseconds READ holdMilliseconds CONSTANT)
public:
    using Scheduler = std::function<void(std::function<void()> task)>;
    static constexpr double tolerance = 0.5;
    static constexpr int hold = 1200;

    static bool overflows(double textWidth, double availableWidth) { return textWidth > availableWidth + tolerance; }
    // Seconds to slide one text and gap at the speed (points per second); 0 without speed.
    static double cycleSeconds(double textWidth, double gap, double speed);

    explicit MarqueeModel(QObject* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    double textWidth() const { return textWidth_; }
    void setTextWidth(double value);
    double availableWidth() const { return availableWidth_; }
    void setAvailableWidth(double value);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool value);
    double gap() const { return gap_; }
    void setGap(double value);
    double speed() const { return speed_; }
    void setSpeed(double value);

    // The scrolling form shows: the text overflows and motion is not reduced.
    bool scrolls() const { return overflows(textWidth_, availableWidth_) && !reduceMotion_; }
    bool scrolling() const { return scrolling_; }
    double distance() const { return textWidth_ + gap_; }
    int cycleMilliseconds() const;
    int holdMilliseconds() const { return hold; }

    // The scrolling content came on or left the screen.
    Q_INVOKABLE void setOnScreen(bool onScreen);
    // Tests replace the next main-queue turn.
    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }

Q_SIGNALS:
    void textChanged();
    void changed();
    void scrollingChanged();

private:
    void setScrolling(bool value);

    QString text_;
    double textWidth_ = 0;
    double availableWidth_ = 0;
    bool reduceMotion_ = false;
    double gap_ = 28;
    double speed_ = 28;
    bool onScreen_ = false;
    bool scrolling_ = false;
    int generation_ = 0;
    Scheduler scheduler_;
};

}  // namespace orbly
