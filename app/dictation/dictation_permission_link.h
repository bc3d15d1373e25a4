#pragma once

#include "app/dictation/dictation_controller.h"

#include <QObject>

#include <functional>

namespace orbly {

// Calls a function on a signal named by its signature, of an object whose class is not
// known here.
class DictationSignalRelay : public QObject {
    Q_OBJECT
public:
    DictationSignalRelay(QObject* sender, const char* signal, std::function<void()> call);

public Q_SLOTS:
    void fire();

private:
    std::function<void()> call_;
};

// The app's permission centre read through its published statuses ("statuses": case name
// of each permission → case name of its status), its "statusesChanged" signal and its
// "requestFromRow" — what any view reads — since a feature includes no other area.
// A request is done with the next change of the statuses, or after `requestBound`
// seconds when nothing changed. Null centre: everything granted.
DictationPermissions dictationPermissionsOf(QObject* centre, MainThreadScheduler scheduler,
                                            double requestBound = 3.0);

// A status's case name as dictation reads it: unknown (and anything else) as restricted.
DictationPermissionState dictationPermissionState(const QString& status);

}  // namespace orbly
