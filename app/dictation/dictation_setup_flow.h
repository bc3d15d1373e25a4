#pragma once

#include "kit/dictation/dictation_permission_plan.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace orbly {

class SettingsStore;

// A permission centre's published status (its case name) as a set-up step reads it:
// "notDetermined" and "unknown" are not asked yet, anything unrecognised too.
DictationPermissionState setupPermissionState(const QString& status);

// The set-up plan for a trigger from the centre's published statuses ("statuses": case name
// of each permission → case name of its status); a permission the map lacks is not asked.
DictationPermissionPlan makeDictationPermissionPlan(DictationTriggerKey trigger, bool needsSpeechRecognition,
                                                    const QVariantMap& statuses);

// What the "Set Up Dictation" window shows and does: one card per step of the plan the
// centre's statuses and the stored trigger give, the current one marked, and Done or Later.
// The centre is reached through its published face (statuses, statusesChanged, row,
// requestFromRow, refresh), since a feature includes no other area. Main thread only.
class DictationSetupFlowModel : public QObject {
    Q_OBJECT
    // "Step 1 of 2"; with no step left, "Everything's ready. Hold your shortcut and talk."
    // only when every step is granted, else what keeps a restricted one (a missing package).
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // [{permission, title, reason, symbol, state, required, current}] in plan order.
    Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)
    Q_PROPERTY(bool allGranted READ allGranted NOTIFY changed)
public:
    struct Environment {
        SettingsStore& settings;
        // The app's permission centre; null: every step reads as not asked.
        QPointer<QObject> centre;
        // Whether the run's recogniser is the on-device one, which needs speech recognition.
        std::function<bool()> needsSpeechRecognition = [] { return false; };
    };

    explicit DictationSetupFlowModel(Environment environment, QObject* parent = nullptr);

    // The plan for the stored trigger ("fn", "rightOption", anything else the shortcut).
    DictationPermissionPlan plan() const;
    QString subtitle() const;
    QVariantList steps() const;
    bool allGranted() const { return plan().allGranted(); }

    // The window was shown: the centre reads every status again.
    Q_INVOKABLE void refresh();
    // A card's button: the centre asks for the permission (or opens its settings page).
    Q_INVOKABLE void fix(const QString& permission);
    // Done (every step granted) or Later: Done and a Later with every required step
    // granted complete the set-up; both close the window.
    Q_INVOKABLE void finish();

    // A text of the window, by its English form.
    Q_INVOKABLE static QString text(const QString& english);
    // What the user lacks for a permission nothing here can grant.
    static QString restrictedReason(SystemPermission permission);

signals:
    void changed();
    void closeRequested();

private Q_SLOTS:
    void update();

private:
    Environment env_;
    bool allGranted_ = false;
};

}  // namespace orbly
