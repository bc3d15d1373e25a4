/*
 * Turns a moment into the home tab's time and date texts and keeps them current. Each refresh
 * formats either the snapshot date or the current time, and only in the second case arms the timer
 * for the next minute, whose timeout calls refresh again. Wake-ups and clock changes reach the
 * same refresh through the engine's ClockShifts, which a model joins once QML has completed it.
 * Every refresh ends in changed(), which tells bindings to read the texts again.
 */
#include "app/home/clock_view_model.h"

#include "app/shell/notch_look.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/log_categories.h"
#include "platform/observers/clock_changes.h"
#include "platform/observers/system_events.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include <cstdlib>

namespace orbly {

ClockStrings ClockStrings::of(const QDateTime& moment, const QLocale& locale) {
    const QDateTime local = moment.toLocalTime();
    return {IcuFormat::formatWallTime(local.date(), local.time(), locale, u"jmm"),
            IcuFormat::formatWallTime(local.date(), local.time(), locale, u"EEEEMMMd")};
}

// Subtracts the part of the minute already spent: 12:34:56.250 gives 60000 - 56250 = 3750. Exactly
// on the minute it gives 60000 rather than 0, so the timer that refresh arms cannot fire again at
// once.
int ClockStrings::millisecondsToNextMinute(const QDateTime& now) {
    const QTime time = now.toLocalTime().time();
    const int intoMinute = time.second() * 1000 + time.msec();
    return 60000 - intoMinute;
}

QLocale ClockStrings::timeLocale() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const QByteArray value = qgetenv(name);
        // An empty variable counts as unset, so the next name in the order is tried.
        if (value.isEmpty()) {
            continue;
        }
        // "de_DE.UTF-8@euro" → "de_DE"; "C" and "POSIX" are the C locale.
        QString code = QString::fromLatin1(value).section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        if (code == QLatin1String("C") || code == QLatin1String("POSIX")) {
            return QLocale::c();
        }
        return QLocale(code);
    }
    return QLocale::system();
}

ClockShifts& ClockShifts::of(QQmlEngine& engine) {
    static const QString name = QStringLiteral("orbly.clockShifts");
    if (auto* shifts = engine.findChild<ClockShifts*>(name, Qt::FindDirectChildrenOnly)) {
        return *shifts;
    }
    auto* shifts = new ClockShifts(&engine);
    shifts->setObjectName(name);
    return *shifts;
}

// Old connections go first, so following the same service again does not deliver a shift twice. A
// null argument leaves that source unfollowed.
void ClockShifts::follow(platform::SystemEvents* events, platform::ClockChanges* changes) {
    disconnect(wake_);
    disconnect(change_);
    if (events) {
        wake_ = connect(events, &platform::SystemEvents::didWake, this, &ClockShifts::shifted);
    }
    if (changes) {
        change_ = connect(changes, &platform::ClockChanges::clockDidChange, this, &ClockShifts::shifted);
    }
}

ClockModel::ClockModel(QObject* parent) : QObject(parent) {
    // Must be set before the refresh() below, which calls it when there is no snapshot date.
    now_ = [] { return QDateTime::currentDateTime(); };
    timer_.setSingleShot(true);
    // A minute boundary is a deadline: the coarse timer could be a few seconds late.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ClockModel::refresh);
    connect(&NotchLook::shared(), &NotchLook::snapshotDateChanged, this, &ClockModel::refresh);
    refresh();
}

void ClockModel::followShifts(ClockShifts* shifts) {
    disconnect(shifted_);
    if (shifts) {
        shifted_ = connect(shifts, &ClockShifts::shifted, this, &ClockModel::refresh);
    }
}

void ClockModel::componentComplete() {
    if (QQmlEngine* engine = qmlEngine(this)) {
        followShifts(&ClockShifts::of(*engine));
    }
}

void ClockModel::setNow(Now now) {
    now_ = std::move(now);
    refresh();
}

void ClockModel::setLocale(std::optional<QLocale> locale) {
    locale_ = std::move(locale);
    refresh();
}

QString ClockModel::accessibleText() const {
    return strings_.time + QStringLiteral(", ") + strings_.date;
}

void ClockModel::refresh() {
    const QLocale locale = locale_.value_or(ClockStrings::timeLocale());
    const QDateTime snapshot = NotchLook::shared().snapshotDate();
    if (snapshot.isValid()) {
        // A run armed by an earlier live refresh has to end here, as the shown moment is fixed.
        timer_.stop();
        strings_ = ClockStrings::of(snapshot, locale);
    } else {
        const QDateTime now = now_();
        strings_ = ClockStrings::of(now, locale);
        timer_.start(ClockStrings::millisecondsToNextMinute(now));
    }
    qCDebug(lcNotch).noquote() << "home clock:" << accessibleText();
    Q_EMIT changed();
}

}  // namespace orbly
