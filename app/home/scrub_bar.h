#pragma once

#include "kit/media/now_playing_command.h"
#include "kit/media/playback_position.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace orbly {

class Clock;

// The scrub bar's arithmetic: where the playhead is, what the texts say, where a drag
// lands and what its release sends.
namespace ScrubBar {
// The played part, 0...1, extrapolated while playing; none without a duration (the
// placeholder track).
std::optional<double> playedFraction(const std::optional<PlaybackPosition>& position, double now);
// The dragged-to fraction of a pointer at x in a strip of `width`; a strip narrower than
// 1 pt takes x itself. Held to 0...1.
double dragFraction(double x, double width);
struct Texts {
    QString elapsed;
    // After the minus sign U+2212.
    QString remaining;
    bool operator==(const Texts&) const = default;
};
Texts texts(double fraction, double duration);
// setPosition(fraction × duration) when both are usable; nothing otherwise.
std::optional<NowPlayingCommand> release(double fraction, const std::optional<double>& duration);
// "0:42 of 3:20".
QString accessibleValue(double fraction, double duration);
}  // namespace ScrubBar

// The scrub bar of the now-playing card: the shown fraction and texts, the drag and the
// accessibility steps. It redraws once a second only while the track plays and no
// snapshot is drawn. Main thread only.
class ScrubBarModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasDuration READ hasDuration NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY changed)
public:
    using Send = std::function<void(const NowPlayingCommand&)>;

    ScrubBarModel(const Clock& clock, Send send, QObject* parent = nullptr);

    static constexpr int tickMilliseconds = 1000;

    // The service's position, and whether a snapshot is drawn (no ticking then).
    void setPosition(const std::optional<PlaybackPosition>& position);
    void setSnapshot(bool snapshot);

    bool hasDuration() const;
    double fraction() const;
    bool dragging() const { return dragFraction_.has_value(); }
    QString elapsedText() const;
    // Without the minus sign.
    QString remainingText() const;
    QString accessibleValue() const;

    Q_INVOKABLE void dragTo(double x, double width);
    Q_INVOKABLE void release(double x, double width);
    // A drag the system took away: nothing is sent.
    Q_INVOKABLE void cancelDrag();
    Q_INVOKABLE void increment();
    Q_INVOKABLE void decrement();

    // For tests: the one-second redraw, and what it does.
    const QTimer& tickTimer() const { return tick_; }
    void tick() { emit changed(); }

Q_SIGNALS:
    void changed();

private:
    void updateTimer();
    std::optional<ScrubBar::Texts> shownTexts() const;

    const Clock& clock_;
    Send send_;
    std::optional<PlaybackPosition> position_;
    std::optional<double> dragFraction_;
    bool snapshot_ = false;
    QTimer tick_;
};

}  // namespace orbly
