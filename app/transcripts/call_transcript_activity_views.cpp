/*
 * Turns a call transcript activity into the small maps and strings that QML draws, and passes
 * clicks on to the model's controller. The invokable methods take the activity as a QVariant,
 * unpack it with activityOf and call the typed method beside them; a value of another type gives
 * an empty result. What is drawn follows from the activity's state alone, except in the peek's
 * detail, which also looks up the ended call in the model. The model is held weakly, so each use
 * checks it first.
 */
#include "app/transcripts/call_transcript_activity_views.h"

#include "app/shell/notch_look.h"
#include "app/shell/qml_ownership.h"
#include "app/transcripts/call_transcript_model.h"
#include "kit/activities/activity_text.h"
#include "kit/activities/live_activity.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"

#include <QMetaObject>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

using State = CallTranscriptActivity::State;

// Converts reference seconds to a UTC date. The clamp keeps the cast to a 64-bit integer within
// range, and a NaN or infinite input becomes the Unix epoch.
QDateTime dateAt(double referenceSeconds) {
    const double ms = (referenceSeconds + kReferenceDateOffset) * 1000.0;
    const double held = std::isfinite(ms) ? std::clamp(ms, -8.64e15, 8.64e15) : 0.0;
    return QDateTime::fromMSecsSinceEpoch(qint64(held), Qt::UTC);
}

}  // namespace

CallTranscriptActivityViews::CallTranscriptActivityViews(QObject* parent) : QObject(parent) {
    now_ = [] { return secondsSinceReferenceDate(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0); };
}

// The object is a child of the engine, found again by its object name. It therefore lives as long
// as the engine, and a second call for the same engine returns the same object.
CallTranscriptActivityViews& CallTranscriptActivityViews::of(QQmlEngine& engine) {
    static const QString name = QStringLiteral("orbly.callTranscriptViews");
    if (auto* views = engine.findChild<CallTranscriptActivityViews*>(name, Qt::FindDirectChildrenOnly)) {
        return *views;
    }
    auto* views = new CallTranscriptActivityViews(&engine);
    views->setObjectName(name);
    return *views;
}

void CallTranscriptActivityViews::setModel(CallTranscriptModel* model) {
    if (model_ == model) {
        return;
    }
    // The old model's connections go first, or its later changes would still refresh views that
    // now show another model.
    disconnect(savedConnection_);
    disconnect(unsavedConnection_);
    model_ = model;
    if (model) {
        savedConnection_ = connect(model, &CallTranscriptModel::lastSavedChanged, this,
                                   &CallTranscriptActivityViews::lastSavedChanged);
        // Both signals feed the same one, because peekDetail reads both maps and the views need a
        // single reason to read it again.
        unsavedConnection_ = connect(model, &CallTranscriptModel::unsavedChanged, this,
                                     &CallTranscriptActivityViews::lastSavedChanged);
    }
    Q_EMIT modelChanged();
    // Another model has its own transcripts, so the detail must be read again even though neither
    // map changed.
    Q_EMIT lastSavedChanged();
}

CallTranscriptModel* CallTranscriptActivityViews::model() const {
    // The cast holds because setModel is the only place that fills the pointer. It gives null once
    // the model is destroyed.
    return static_cast<CallTranscriptModel*>(model_.data());
}

QObject* CallTranscriptActivityViews::modelObject() const { return cppOwned(model_.data()); }

std::optional<CallTranscriptActivity> CallTranscriptActivityViews::activityOf(const QVariant& value) {
    // Compares the exact type rather than asking for a conversion, so an empty or foreign value
    // yields nothing instead of a default activity that would look real.
    if (value.metaType() != QMetaType::fromType<CallTranscriptActivity>()) {
        return std::nullopt;
    }
    return value.value<CallTranscriptActivity>();
}

QVariant CallTranscriptActivityViews::toVariant(const CallTranscriptActivity& activity) {
    return QVariant::fromValue(activity);
}

QString CallTranscriptActivityViews::stateText(const CallTranscriptActivity& activity) {
    return ActivityText::peekDetail(LiveActivity(activity));
}

QVariantMap CallTranscriptActivityViews::earGlyph(const CallTranscriptActivity& activity, bool snapshot) {
    return {{QStringLiteral("hollow"), activity.state == State::paused},
            {QStringLiteral("zoneEnabled"), activity.isOngoing() && !snapshot},
            {QStringLiteral("accessibleName"), stateText(activity)},
            {QStringLiteral("accessibleHint"), text(QStringLiteral("Shows the transcript with pause, stop and delete"))},
            {QStringLiteral("tooltip"), text(QStringLiteral("Show the transcript: pause, stop or delete"))}};
}

QString CallTranscriptActivityViews::earValue(const CallTranscriptActivity& activity, double now) {
    return ActivityText::earValue(LiveActivity(activity), dateAt(now));
}

QVariantMap CallTranscriptActivityViews::collapsedGlyph(const CallTranscriptActivity& activity) {
    return {{QStringLiteral("hollow"), activity.state == State::paused},
            {QStringLiteral("accessibleName"), stateText(activity)}};
}

QVariantMap CallTranscriptActivityViews::peekIcon(const CallTranscriptActivity& activity) {
    const bool ended = activity.state == State::ended;
    // Running and paused share the red record mark; only the end switches to the check mark in the
    // accent colour.
    return {{QStringLiteral("symbol"), ended ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("record.circle")},
            {QStringLiteral("color"), ended ? NotchLook::accent() : transcriptRed()}};
}

// Looks up the transcript by the activity's call, and only after the end. A saved id wins. If
// there is none but the unsaved map holds "T1", the result has the id "T1", the text "Transcript
// not saved" and no shelf button. If both are empty, the id is empty, the usual state text stays,
// and perform ignores a click with that id.
QVariantMap CallTranscriptActivityViews::peekDetail(const CallTranscriptActivity& activity) const {
    QString saved;
    bool kept = false;
    if (activity.state == State::ended) {
        if (const CallTranscriptModel* m = model()) {
            saved = m->lastSaved().value(activity.callID);
            if (saved.isEmpty()) {
                // Refused by the store: in memory only, so Copy alone (the shelf wants a file).
                saved = m->unsaved().value(activity.callID);
                kept = !saved.isEmpty();
            }
        }
    }
    return {{QStringLiteral("text"), kept ? text(QStringLiteral("Transcript not saved")) : stateText(activity)},
            {QStringLiteral("transcriptID"), saved},
            {QStringLiteral("showsShelf"), !kept},
            {QStringLiteral("copyLabel"), text(QStringLiteral("Copy transcript"))},
            {QStringLiteral("shelfLabel"), text(QStringLiteral("Add transcript to Shelf"))}};
}

QVariantMap CallTranscriptActivityViews::earGlyphOf(const QVariant& activity, bool snapshot) const {
    const auto a = activityOf(activity);
    return a ? earGlyph(*a, snapshot) : QVariantMap();
}

QString CallTranscriptActivityViews::earValueOf(const QVariant& activity, double now) const {
    const auto a = activityOf(activity);
    return a ? earValue(*a, now) : QString();
}

QVariantMap CallTranscriptActivityViews::collapsedGlyphOf(const QVariant& activity) const {
    const auto a = activityOf(activity);
    return a ? collapsedGlyph(*a) : QVariantMap();
}

QVariantMap CallTranscriptActivityViews::peekIconOf(const QVariant& activity) const {
    const auto a = activityOf(activity);
    return a ? peekIcon(*a) : QVariantMap();
}

QVariantMap CallTranscriptActivityViews::peekDetailOf(const QVariant& activity, int) const {
    const auto a = activityOf(activity);
    return a ? peekDetail(*a) : QVariantMap();
}

// The same condition as the ear glyph's click zone: an ongoing activity that is not drawn as a
// snapshot.
bool CallTranscriptActivityViews::clockTicks(const QVariant& activity, bool snapshot) {
    const auto a = activityOf(activity);
    return a && a->isOngoing() && !snapshot;
}

double CallTranscriptActivityViews::referenceSeconds(const QDateTime& date) {
    return ActivityText::referenceSeconds(date);
}

// Zero stands for a value that is no activity.
double CallTranscriptActivityViews::startedAt(const QVariant& activity) {
    const auto a = activityOf(activity);
    return a ? a->startedAt : 0;
}

// With a start of 100 and now at 102.25, 0.75 s remain, which gives 751 ms. Exactly on a second
// the wait is a full one, 1001 ms. At 0.4 s before the start it is 401 ms, and a start further off
// than a second is approached in steps of 1001 ms. The result is at least 1, so a timer set from
// it cannot spin at zero.
int CallTranscriptActivityViews::nextTick(double startedAt, double now) {
    const double elapsed = now - startedAt;
    // NaN or infinity would make the cast to int below undefined, so a plain second is used.
    if (!std::isfinite(elapsed)) {
        return 1000;
    }
    // Before the start the first tick is the start itself.
    const double toNext = elapsed < 0 ? -elapsed : 1.0 - std::fmod(elapsed, 1.0);
    // Rounded up to whole milliseconds past the subtraction's noise, and one more, so the
    // tick never lands just short of the second.
    return int(std::ceil(std::clamp(toNext, 0.0, 1.0) * 1000.0 - 1e-6)) + 1;
}

QString CallTranscriptActivityViews::text(const QString& english) {
    return L10n::string(QStringLiteral("CallTranscript"), english);
}

void CallTranscriptActivityViews::togglePanel() const {
    if (CallTranscriptModel* m = model(); m && m->controller()) {
        // Called by name through the meta-object, so this code needs no controller type. The
        // method must stay invokable under exactly this name, since a mismatch shows only at run
        // time.
        QMetaObject::invokeMethod(m->controller(), "togglePanel");
    }
}

void CallTranscriptActivityViews::perform(const QString& action, const QString& transcriptID) const {
    CallTranscriptModel* m = model();
    if (!m || !m->controller() || transcriptID.isEmpty()) {
        return;
    }
    // Maps the two known actions to the controller's invokable methods; any other action does
    // nothing.
    const char* method = action == u"copy" ? "copyTranscript" : action == u"shelf" ? "addToShelf" : nullptr;
    if (!method) {
        return;
    }
    // Held weakly: a controller gone before the queued call runs gets no call.
    QMetaObject::invokeMethod(m->controller(), method, Qt::QueuedConnection, Q_ARG(QString, transcriptID));
}

}  // namespace orbly
