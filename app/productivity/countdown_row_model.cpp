/*
 * Turns a countdown timer and a moment into the texts, symbol and tints one row draws. look()
 * decides all of that without touching the row; the constructor and update() store its result, and
 * the accessors translate or colour what is stored. The two buttons only pass the timer's id to
 * the service, so a press shows in the row once update() is called with the changed timer.
 */
#include "app/productivity/countdown_row_model.h"

#include "app/productivity/timer_service.h"
#include "app/productivity/timers_tints.h"
#include "app/shell/notch_look.h"
#include "kit/foundation/l10n.h"
#include "kit/timers/timer_format.h"

namespace orbly {

double CountdownRowModel::arcFraction(const CountdownTimer& timer, double now) {
    return 1 - timer.progress(now);
}

CountdownRowModel::Look CountdownRowModel::look(const CountdownTimer& timer, double now) {
    Look look;
    look.arcFraction = arcFraction(timer, now);
    // Finished is tested before paused, and returns early, so a timer that has ended offers
    // Restart whatever isPaused() says. Its arc fraction is already set above.
    if (timer.isFinished()) {
        look.state = QStringLiteral("finished");
        // The row's own word, shown as it is.
        look.time = QStringLiteral("Done");
        look.finished = true;
        look.arcTint = Tint::orange;
        look.symbol = QStringLiteral("arrow.counterclockwise");
        look.title = QStringLiteral("Restart");
        return look;
    }
    look.time = TimerFormat::countdown(timer.remaining(now));
    if (timer.isPaused()) {
        look.state = QStringLiteral("paused");
        look.arcTint = Tint::faint;
        look.symbol = QStringLiteral("play.fill");
        look.title = QStringLiteral("Resume");
    } else {
        look.state = QStringLiteral("running");
        look.arcTint = Tint::accent;
        look.symbol = QStringLiteral("pause.fill");
        look.title = QStringLiteral("Pause");
    }
    return look;
}

// The service is kept by reference and must outlive the row. No signal is sent here; the first
// look is simply there to be read.
CountdownRowModel::CountdownRowModel(AppTimerService& service, const CountdownTimer& timer, double now,
                                     bool highContrast, QObject* parent)
    : QObject(parent),
      service_(service),
      id_(timer.id),
      label_(timer.label),
      look_(look(timer, now)),
      highContrast_(highContrast) {}

QColor CountdownRowModel::timeColor() const {
    return look_.finished ? NotchLook::amber() : NotchLook::white();
}

QColor CountdownRowModel::arcColor() const {
    switch (look_.arcTint) {
    case Tint::accent:
        return NotchLook::accent();
    case Tint::faint:
        // The one tint that depends on contrast, which is why update() also compares highContrast.
        return TimersTints::white(TimersTints::faint(highContrast_));
    case Tint::orange:
        return NotchLook::amber();
    }
    return NotchLook::accent();
}

QString CountdownRowModel::primaryTitle() const {
    return L10n::string(look_.title);
}

QString CountdownRowModel::primaryAccessibleName() const {
    return primaryTitle() + QStringLiteral(", ") + label_;
}

QString CountdownRowModel::removeTitle() {
    return L10n::string(QStringLiteral("Remove"));
}

QString CountdownRowModel::removeAccessibleName() const {
    return removeTitle() + QStringLiteral(", ") + label_;
}

void CountdownRowModel::update(const CountdownTimer& timer, double now, bool highContrast) {
    Look next = look(timer, now);
    // The id is not compared or copied, so the caller must pass the timer this row was made for.
    // Leaving early keeps frequent calls with an unchanged look from making every binding read
    // again.
    if (next == look_ && timer.label == label_ && highContrast == highContrast_) {
        return;
    }
    // All three fields are stored before the signal, because its receivers read them straight back
    // through the accessors.
    look_ = std::move(next);
    label_ = timer.label;
    highContrast_ = highContrast;
    Q_EMIT changed();
}

void CountdownRowModel::toggle() {
    service_.toggle(id_);
}

void CountdownRowModel::remove() {
    service_.remove(id_);
}

}  // namespace orbly
