#pragma once

#include "kit/calls/call_transcript_activity.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class QQmlEngine;

namespace orbly {

class CallTranscriptModel;

// Every choice of the call transcript's ear and peek views: the dot, the clock, the peek's
// icon, text and buttons, and what the glyph and the buttons do. The views get the activity
// from the live-activity slot ("activity" of the slot map). One per QML engine
// (`CallTranscriptViews` in QML), given the app's model by the feature's install.
// Main thread only.
class CallTranscriptActivityViews : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ modelObject NOTIFY modelChanged)
    Q_PROPERTY(QColor transcriptRed READ transcriptRed CONSTANT)
public:
    // The red of every recording mark of the feature.
    static QColor transcriptRed() { return QColor::fromRgbF(1.0f, 0.27f, 0.23f); }

    static CallTranscriptActivityViews& of(QQmlEngine& engine);
    void setModel(CallTranscriptModel* model);
    CallTranscriptModel* model() const;
    // Wall time now, seconds since the reference date (tests give their own).
    void setNow(std::function<double()> now) { now_ = std::move(now); }

    static std::optional<CallTranscriptActivity> activityOf(const QVariant& value);
    static QVariant toVariant(const CallTranscriptActivity& activity);

    // "Transcribing", "Transcript paused", "Transcript saved".
    static QString stateText(const CallTranscriptActivity& activity);
    // {hollow, zoneEnabled, accessibleName, accessibleHint, tooltip}.
    static QVariantMap earGlyph(const CallTranscriptActivity& activity, bool snapshot);
    // The elapsed time at `now` (reference seconds); empty once ended.
    static QString earValue(const CallTranscriptActivity& activity, double now);
    // {hollow, accessibleName}.
    static QVariantMap collapsedGlyph(const CallTranscriptActivity& activity);
    // {symbol, color}.
    static QVariantMap peekIcon(const CallTranscriptActivity& activity);
    // {text, transcriptID, showsShelf}: the id only for an ended transcript the model has
    // saved for its call, or kept in memory when the store refused it ("Transcript not
    // saved", Copy without Add to Shelf).
    QVariantMap peekDetail(const CallTranscriptActivity& activity) const;

    Q_INVOKABLE QVariantMap earGlyphOf(const QVariant& activity, bool snapshot) const;
    Q_INVOKABLE QString earValueOf(const QVariant& activity, double now) const;
    Q_INVOKABLE QVariantMap collapsedGlyphOf(const QVariant& activity) const;
    Q_INVOKABLE QVariantMap peekIconOf(const QVariant& activity) const;
    // Read again whenever the model's `lastSaved` changes (`revision` is only for the binding).
    Q_INVOKABLE QVariantMap peekDetailOf(const QVariant& activity, int revision) const;
    // Whether the clock runs: while the transcript goes on and no snapshot is drawn.
    Q_INVOKABLE static bool clockTicks(const QVariant& activity, bool snapshot);
    Q_INVOKABLE double now() const { return now_(); }
    Q_INVOKABLE static double referenceSeconds(const QDateTime& date);
    Q_INVOKABLE static double startedAt(const QVariant& activity);
    // Milliseconds from `now` to the next whole second counted from `startedAt`.
    Q_INVOKABLE static int nextTick(double startedAt, double now);
    // A text of the table "CallTranscript".
    Q_INVOKABLE static QString text(const QString& english);

    // The ear glyph's click: shows or hides the transcript panel through the controller.
    Q_INVOKABLE void togglePanel() const;
    // "copy" or "shelf" for the saved transcript, run after the click returns; nothing
    // without a controller.
    Q_INVOKABLE void perform(const QString& action, const QString& transcriptID) const;

Q_SIGNALS:
    void modelChanged();
    // The model's `lastSaved` or `unsaved` changed.
    void lastSavedChanged();

private:
    explicit CallTranscriptActivityViews(QObject* parent);
    QObject* modelObject() const;

    QPointer<QObject> model_;
    QMetaObject::Connection savedConnection_;
    QMetaObject::Connection unsavedConnection_;
    std::function<double()> now_;
};

}  // namespace orbly
