/*
 * Drives a set-up window that leads the user through the permissions dictation needs. Each query
 * builds a fresh plan from the stored trigger, the engine's need for speech recognition and the
 * permission centre's statuses, so the steps, the subtitle and the completion check follow one set
 * of rules. The centre is reached only by property, signal and method names. Its status changes
 * and a new trigger lead to update, which emits changed and records completion. The one state kept
 * between calls is whether everything was granted last time.
 */
#include "app/dictation/dictation_setup_flow.h"

#include "app/dictation/dictation_texts.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/settings_store.h"

#include <QMetaObject>

namespace orbly {

namespace {

// An unset or unknown trigger counts as the shortcut, the same fallback as in the settings
// section, so both judge the permissions for the same trigger.
DictationTriggerKey storedTrigger(const SettingsStore& settings) {
    return dictationTriggerKeyFromString(settings.stringValue(DictationSettings::Keys::trigger).value_or(QString()))
        .value_or(DictationTriggerKey::shortcut);
}

}  // namespace

DictationPermissionState setupPermissionState(const QString& status) {
    if (status == u"granted") {
        return DictationPermissionState::granted;
    }
    if (status == u"denied") {
        return DictationPermissionState::denied;
    }
    if (status == u"restricted") {
        return DictationPermissionState::restricted;
    }
    // Any other text, an empty one included, counts as not asked yet, so an unfamiliar status
    // leads to a request and not to a refusal.
    return DictationPermissionState::notAsked;
}

DictationPermissionPlan makeDictationPermissionPlan(DictationTriggerKey trigger, bool needsSpeechRecognition,
                                                    const QVariantMap& statuses) {
    std::map<SystemPermission, DictationPermissionState> states;
    for (const SystemPermission permission : allSystemPermissions) {
        const auto found = statuses.find(toString(permission));
        // A permission the centre does not report is left out of the map instead of being given a
        // state here; the plan decides what a missing entry means.
        if (found != statuses.end()) {
            states[permission] = setupPermissionState(found->toString());
        }
    }
    return DictationPermissionPlan(trigger, needsSpeechRecognition, states);
}

DictationSetupFlowModel::DictationSetupFlowModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    // Connected by name because the centre is only a QObject here. This form needs update to be
    // declared as a slot.
    if (QObject* centre = env_.centre) {
        connect(centre, SIGNAL(statusesChanged()), this, SLOT(update()));
    }
    // Only the trigger key matters. update itself writes the completion flag to this store, and
    // the filter keeps that write from calling update again before allGranted_ has been brought up
    // to date.
    connect(&env_.settings, &SettingsStore::changed, this, [this](const QStringList& keys) {
        if (keys.contains(DictationSettings::Keys::trigger)) {
            update();
        }
    });
    // Takes the starting state without emitting or storing anything. Were it left false, the first
    // status report in a window opened with everything granted would look like a turn and complete
    // the set-up.
    allGranted_ = plan().allGranted();
}

DictationPermissionPlan DictationSetupFlowModel::plan() const {
    QVariantMap statuses;
    if (const QObject* centre = env_.centre) {
        // Without a centre, or with one that lacks this property, the map is empty and the plan is
        // made with no known states.
        statuses = centre->property("statuses").toMap();
    }
    return makeDictationPermissionPlan(storedTrigger(env_.settings), env_.needsSpeechRecognition(), statuses);
}

void DictationSetupFlowModel::update() {
    const bool all = plan().allGranted();
    // Only the turn to all granted completes the set-up, not a window opened that way.
    if (all && !allGranted_) {
        env_.settings.setValue(DictationSettings::Keys::setupCompleted, true);
    }
    // Stored only after the comparison above, which needs the previous value. False to true writes
    // the flag, true to true does not, and a permission that is lost and then granted again writes
    // it once more.
    allGranted_ = all;
    emit changed();
}

QString DictationSetupFlowModel::subtitle() const {
    const DictationPermissionPlan current = plan();
    // Progress comes first: a pair of 2 and 3 reads "Step 2 of 3". Only without progress does the
    // text turn to a restricted step or, failing that, to the ready message.
    if (const auto progress = current.progress()) {
        return L10n::format(QStringLiteral("DictationLibrary"), QStringLiteral("Step %lld of %lld"),
                            {static_cast<qint64>(progress->first), static_cast<qint64>(progress->second)});
    }
    // A restricted step is no step the user can take here, and nothing is ready while it is.
    for (const DictationPermissionStep& step : current.steps) {
        if (step.state == DictationPermissionState::restricted) {
            return restrictedReason(step.permission);
        }
    }
    return libraryText(QStringLiteral("Everything's ready. Hold your shortcut and talk."));
}

QString DictationSetupFlowModel::restrictedReason(SystemPermission permission) {
    switch (permission) {
    case SystemPermission::speechRecognition:
        // The on-device recogniser's model comes in its own Debian package.
        return libraryText(QStringLiteral("Speech recognition needs the package pocketsphinx-en-us. Install it, then "
                                          "open this window again."));
    case SystemPermission::accessibility:
        return libraryText(QStringLiteral("Inserting text needs an X server that offers XTEST."));
    case SystemPermission::microphone:
        return libraryText(QStringLiteral("No microphone was found."));
    case SystemPermission::inputMonitoring:
        return libraryText(QStringLiteral("Holding a key to dictate needs an X server that offers RECORD; choose a "
                                          "shortcut instead."));
    // Has no text of its own and takes the general sentence below, which names the permission by
    // its identifier.
    case SystemPermission::systemAudioRecording:
        break;
    }
    return L10n::format(QStringLiteral("DictationLibrary"), QStringLiteral("%@ isn't available on this computer."),
                        {toString(permission)});
}

QVariantList DictationSetupFlowModel::steps() const {
    const DictationPermissionPlan current = plan();
    // Taken from the same plan as the rows, so at most the row for this permission is marked
    // current. When no step is left to take, no row is marked.
    const auto step = current.currentStep();
    QVariantList steps;
    for (const DictationPermissionStep& each : current.steps) {
        const QString name = toString(each.permission);
        QString title = name;
        if (QObject* centre = env_.centre) {
            QVariantMap row;
            // A returned value needs a direct call, so the centre has to live on this thread. If
            // the call fails, the map stays empty and the title falls back to the permission's
            // name.
            QMetaObject::invokeMethod(centre, "row", Q_RETURN_ARG(QVariantMap, row), Q_ARG(QString, name));
            title = row.value(QStringLiteral("title"), name).toString();
        }
        steps.append(QVariantMap{
            {QStringLiteral("permission"), name},
            {QStringLiteral("title"), title},
            {QStringLiteral("reason"), each.state == DictationPermissionState::restricted
                                           ? restrictedReason(each.permission)
                                           : DictationPermissionPlan::reason(each.permission)},
            {QStringLiteral("symbol"), symbolName(each.permission)},
            {QStringLiteral("state"), toString(each.state)},
            {QStringLiteral("required"), each.isRequired},
            {QStringLiteral("current"), step && step->permission == each.permission},
        });
    }
    return steps;
}

// Only asks the centre to look again. The window moves on when the centre emits statusesChanged.
void DictationSetupFlowModel::refresh() {
    if (QObject* centre = env_.centre) {
        QMetaObject::invokeMethod(centre, "refresh");
    }
}

void DictationSetupFlowModel::fix(const QString& permission) {
    if (QObject* centre = env_.centre) {
        // The centre's method is found by name and argument type at run time, so it has to be
        // invokable and take a QString. The name passed is the "permission" entry of a row from
        // steps.
        QMetaObject::invokeMethod(centre, "requestFromRow", Q_ARG(QString, permission));
    }
}

void DictationSetupFlowModel::finish() {
    const DictationPermissionPlan current = plan();
    // Missing optional permissions do not hold up completion. With a required one missing, the
    // window still closes, but the flag stays as it was.
    if (current.allGranted() || current.requiredGranted()) {
        env_.settings.setValue(DictationSettings::Keys::setupCompleted, true);
    }
    emit closeRequested();
}

QString DictationSetupFlowModel::text(const QString& english) {
    return libraryText(english);
}

}  // namespace orbly
