#pragma once

#include "app/settings/permission_status.h"
#include "kit/dictation/system_permission.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <map>
#include <optional>

namespace orbly {

namespace platform {
struct PermissionProbes;
}

// The one place that knows whether the features' system permissions are granted. Linux
// prompts for none of them: each status is read from what the feature needs on this
// desktop (one probe per permission), and there is no settings page to open. The
// dictation, clipboard, mail-code and call features read it. Main thread only.
class PermissionCenter : public QObject {
    Q_OBJECT
    // Case name of each permission → case name of its status, for the views.
    Q_PROPERTY(QVariantMap statuses READ statusesForView NOTIFY statusesChanged)
public:
    using Statuses = std::map<SystemPermission, PermissionStatus>;

    // Reads every permission, then again each time the application becomes active.
    explicit PermissionCenter(platform::PermissionProbes& probes, QObject* parent = nullptr);
    ~PermissionCenter() override;

    // The app's one centre, or null before the app installed it.
    static PermissionCenter* shared();
    static void installShared(PermissionCenter* center);

    // The last statuses read; every permission has one after creation.
    const Statuses& statuses() const { return statuses_; }

    // What is known of system audio: unknown until the call capture receives sound from
    // a call and sets granted (and then calls refresh()).
    PermissionStatus systemAudioResult() const { return systemAudioResult_; }
    void setSystemAudioResult(PermissionStatus status) { systemAudioResult_ = status; }

    // The stored status, else a live read that is not stored.
    PermissionStatus status(SystemPermission permission) const;
    // Reads all five and publishes the result only when it differs.
    void refresh();
    // Asks for the permission where something can be asked, and returns the status
    // afterwards. Returns at once: nothing here waits for the user's answer.
    PermissionStatus request(SystemPermission permission);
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
    PermissionStatus liveRead(SystemPermission permission) const;

    platform::PermissionProbes& probes_;
    Statuses statuses_;
    PermissionStatus systemAudioResult_ = PermissionStatus::unknown;
};

}  // namespace orbly
