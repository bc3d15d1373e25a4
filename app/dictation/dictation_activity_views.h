#pragma once

#include "kit/dictation/dictation_activity.h"
#include "kit/dictation/system_permission.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class QQmlEngine;

namespace orbly {

class DictationLiveState;

// Every choice of the dictation's ear and peek views, as maps the views lay out: the ear's
// bars, dot and clock, the collapsed glyph, the peek's icon, text and buttons. The views
// get the activity from the live-activity slot ("activity" of the slot map). One per QML
// engine (`DictationViews` in QML). Main thread only.
class DictationActivityViews : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* live READ liveObject CONSTANT)
public:
    struct Services {
        DictationLiveState* live = nullptr;
        // Wall time now, seconds since the reference date.
        std::function<double()> now;
        // The desktop's settings page for a permission; none where it has no such page.
        std::function<std::optional<QUrl>(SystemPermission)> settingsPage;
    };

    // The one of an engine, made on first use over the app's shared live state, the wall
    // clock and the permission centre's page look-up (which finds no page on this desktop).
    static DictationActivityViews& of(QQmlEngine& engine);
    void setServices(Services services);
    DictationLiveState* live() const { return services_.live; }
    QObject* liveObject() const;

    // The slot's payload as the live-activity views hand it on; none for anything else.
    static std::optional<DictationActivity> activityOf(const QVariant& value);
    static QVariant toVariant(const DictationActivity& activity);

    // {count, levels, wave (the ears' "wave" value), dot {latched, pulsing, dimmed},
    // animated, accessibleName, accessibleValue}.
    static QVariantMap earGlyph(const DictationActivity& activity, double size, const QList<double>& liveBars,
                                bool reduceMotion, bool snapshot);
    // {text, color, accessibleName} at `now` (reference seconds).
    static QVariantMap earValue(const DictationActivity& activity, double now, bool increaseContrast);
    static QVariantMap collapsedGlyph();
    // {symbol, color}.
    static QVariantMap peekIcon(const DictationActivity& activity, bool increaseContrast);
    // {text, buttons: [{symbol, label, zone, action}]}.
    QVariantMap peekDetail(const DictationActivity& activity, bool hasCorrection) const;

    // For QML, with the slot's payload.
    Q_INVOKABLE bool isDictation(const QVariant& activity) const { return activityOf(activity).has_value(); }
    Q_INVOKABLE QVariantMap earGlyphOf(const QVariant& activity, double size, const QList<double>& liveBars,
                                       bool reduceMotion, bool snapshot) const;
    Q_INVOKABLE QVariantMap earValueOf(const QVariant& activity, double now, bool increaseContrast) const;
    Q_INVOKABLE QVariantMap collapsedGlyphOf() const { return collapsedGlyph(); }
    Q_INVOKABLE QVariantMap peekIconOf(const QVariant& activity, bool increaseContrast) const;
    Q_INVOKABLE QVariantMap peekDetailOf(const QVariant& activity, bool hasCorrection) const;
    // Whether the ear's clock runs: only while listening with no snapshot.
    Q_INVOKABLE bool clockTicks(const QVariant& activity, bool snapshot) const;
    Q_INVOKABLE bool finishing(const QVariant& activity) const;
    Q_INVOKABLE double now() const;
    Q_INVOKABLE static double referenceSeconds(const QDateTime& date);
    // Milliseconds from `now` to the next whole second counted from `startedAt`.
    Q_INVOKABLE static int nextTick(double startedAt, double now);
    Q_INVOKABLE double startedAt(const QVariant& activity) const;
    // A text of the table "Dictation".
    Q_INVOKABLE static QString text(const QString& english);
    // The confirm card's subtitle, with or without the app that would receive the text.
    Q_INVOKABLE static QString confirmSubtitle(bool hasAppName, const QString& appName);
    // The live text's spoken value (never the ellipsis).
    Q_INVOKABLE static QString liveTextValue(const QString& final, const QString& volatileText);
    // A peek button's action ("copy", "correct", "settings") for the activity.
    Q_INVOKABLE void perform(const QString& action, const QVariant& activity) const;

private:
    explicit DictationActivityViews(QObject* parent);

    Services services_;
};

}  // namespace orbly
