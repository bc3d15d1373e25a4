#pragma once

#include "app/settings/permission_status.h"
#include "kit/dictation/system_permission.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include "kit/foundation/main_thread.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orbly {

class SerialQueue;
namespace platform {
struct PermissionProbes;
}

// The one place that knows whether the features' system permissions are granted. Linux
// prompts for none of them: each status is read from what the feature needs on this
// desktop (one probe per permission), and there is no settings page to open. The
// dictation, clipboard, mail-code and call features read it. Main thread only; the
// probes, which may wait on the desktop's services, run on a serial queue of the
// centre's own, and their results are published on the main thread (a read overtaken
// by a newer one is dropped).
class PermissionCenter : public QObject {
    Q_OBJECT
    // Case name of each permission → case name of its status, for the views.
    Q_PROPERTY(QVariantMap statuses READ statusesForView NOTIFY statusesChanged)
public:
    using Statuses = std::map<SystemPermission, PermissionStatus>;
    // Runs a read of the probes away from the main thread. A task run on the main thread
    // (tests running the work by hand) publishes at once.
    using Background = std::function<void(std::function<void()> work)>;

    // Starts reading every permission, then again each time the application becomes
    // active; nothing waits for the reads. The probes must outlive the centre. By default
    // the reads run on a serial queue of the centre's own.
    explicit PermissionCenter(platform::PermissionProbes& probes, QObject* parent = nullptr,
                              Background background = {});
    ~PermissionCenter() override;

    // The last statuses read: empty until the first read lands, then one per permission.
    const Statuses& statuses() const { return statuses_; }

    // What is known of system audio: unknown until the call capture receives sound from
    // a call and sets granted (and then calls refresh()).
    PermissionStatus systemAudioResult() const { return systemAudioResult_; }
    void setSystemAudioResult(PermissionStatus status) { systemAudioResult_ = status; }
    // The same by the status's case name ("granted"), for areas that reach the centre as a
    // QObject; an unknown name changes nothing.
    Q_INVOKABLE void setSystemAudioResult(const QString& status) {
        if (const auto known = permissionStatusFromString(status)) {
            systemAudioResult_ = *known;
        }
    }

    // The stored status; before the first read has landed, what is known of system
    // audio for it and "unknown" for the others (a read on this thread could stall it).
    PermissionStatus status(SystemPermission permission) const;
    // Starts reading all five; the result is published only when it differs.
    Q_INVOKABLE void refresh();
    // Asks for the permission where something can be asked, then calls done (on the main
    // thread) with the status afterwards: at once when nothing is asked, else once the
    // asking and a fresh read are done. Nothing here waits for the user's answer.
    void request(SystemPermission permission, std::function<void(PermissionStatus)> done = {});
    // Linux has no privacy page for these permissions: does nothing.
    void openSettings(SystemPermission permission);
    // None on Linux (see openSettings).
    static std::optional<QUrl> settingsURL(SystemPermission permission);

    // The title of the row's button, only where pressing it can change something:
    // "Allow…" for a permission not asked yet. Denied or unknown permissions would open
    // the settings page, which Linux does not have.
    std::optional<QString> buttonTitle(SystemPermission permission) const;

    QVariantMap statusesForView() const;
    // What a permission row shows: {title, symbol, status, statusText, statusSecondary,
    // buttonTitle ("" for no button)}; empty for a name that is no permission.
    Q_INVOKABLE QVariantMap row(const QString& permission) const;
    // The row's button.
    Q_INVOKABLE void requestFromRow(const QString& permission);

Q_SIGNALS:
    void statusesChanged();

private:
    // Runs before (may be empty) and a read of every permission in the background, then
    // publishes the read unless a newer one was started, then runs after.
    void read(std::function<void(platform::PermissionProbes&)> before, std::function<void()> after);
    void land(Generation::Token token, Statuses fresh);

    platform::PermissionProbes& probes_;
    Statuses statuses_;
    PermissionStatus systemAudioResult_ = PermissionStatus::unknown;
    Generation generation_;
    Background background_;
    // Last: it finishes its due reads before the rest goes.
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace orbly
