#include "app/settings/permission_center.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "platform/permissions/permission_probes.h"

#include <QGuiApplication>

namespace orbly {
namespace {

PermissionCenter*& sharedCenter() {
    static PermissionCenter* center = nullptr;
    return center;
}

}  // namespace

PermissionCenter::PermissionCenter(platform::PermissionProbes& probes, QObject* parent)
    : QObject(parent), probes_(probes) {
    refresh();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Tied to this object, so a centre that is gone is never called.
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                refresh();
            }
        });
    }
}

PermissionCenter::~PermissionCenter() {
    if (sharedCenter() == this) {
        sharedCenter() = nullptr;
    }
}

PermissionCenter* PermissionCenter::shared() {
    return sharedCenter();
}

void PermissionCenter::installShared(PermissionCenter* center) {
    sharedCenter() = center;
}

PermissionStatus PermissionCenter::liveRead(SystemPermission permission) const {
    using platform::AccessibilityBus;
    using platform::SoundInput;
    switch (permission) {
    case SystemPermission::microphone:
        return probes_.microphone->soundInput() == SoundInput::available ? PermissionStatus::granted
                                                                         : PermissionStatus::restricted;
    case SystemPermission::speechRecognition:
        return probes_.speechRecognition->modelInstalled() ? PermissionStatus::granted : PermissionStatus::restricted;
    case SystemPermission::accessibility:
        if (!probes_.accessibility->offersXTest()) {
            return PermissionStatus::restricted;
        }
        // Without the bus other apps' elements stay hidden; switching it on is the ask.
        return probes_.accessibility->bus() == AccessibilityBus::enabled ? PermissionStatus::granted
                                                                         : PermissionStatus::notDetermined;
    case SystemPermission::inputMonitoring:
        return probes_.inputMonitoring->offersRecord() ? PermissionStatus::granted : PermissionStatus::restricted;
    case SystemPermission::systemAudioRecording:
        return systemAudioResult_;
    }
    return PermissionStatus::unknown;
}

PermissionStatus PermissionCenter::status(SystemPermission permission) const {
    if (const auto found = statuses_.find(permission); found != statuses_.end()) {
        return found->second;
    }
    return liveRead(permission);
}

void PermissionCenter::refresh() {
    Statuses fresh;
    for (const SystemPermission permission : allSystemPermissions) {
        fresh[permission] = liveRead(permission);
    }
    if (fresh != statuses_) {
        statuses_ = std::move(fresh);
        Q_EMIT statusesChanged();
    }
}

PermissionStatus PermissionCenter::request(SystemPermission permission) {
    const PermissionStatus current = status(permission);
    switch (current) {
    case PermissionStatus::granted:
    case PermissionStatus::restricted:
        return current;
    case PermissionStatus::denied:
        openSettings(permission);
        return current;
    case PermissionStatus::notDetermined:
    case PermissionStatus::unknown:
        break;
    }
    switch (permission) {
    case SystemPermission::accessibility:
        if (!probes_.accessibility->enableBus()) {
            qCWarning(lcSettings) << "The accessibility bus could not be switched on";
        }
        break;
    case SystemPermission::systemAudioRecording:
        // Nothing asks for it: only received sound tells.
        if (current == PermissionStatus::unknown) {
            openSettings(permission);
            return current;
        }
        break;
    case SystemPermission::microphone:
    case SystemPermission::speechRecognition:
    case SystemPermission::inputMonitoring:
        // Nothing to ask: the desktop alone decides; read it again.
        break;
    }
    refresh();
    return status(permission);
}

void PermissionCenter::openSettings(SystemPermission) {}

std::optional<QUrl> PermissionCenter::settingsURL(SystemPermission) {
    return std::nullopt;
}

std::optional<QString> PermissionCenter::buttonTitle(SystemPermission permission) const {
    if (status(permission) == PermissionStatus::notDetermined) {
        return L10n::string(QStringLiteral("Allow…"));
    }
    return std::nullopt;
}

QVariantMap PermissionCenter::statusesForView() const {
    QVariantMap result;
    for (const auto& [permission, status] : statuses_) {
        result.insert(toString(permission), toString(status));
    }
    return result;
}

QVariantMap PermissionCenter::row(const QString& name) const {
    const std::optional<SystemPermission> permission = systemPermissionFromString(name);
    if (!permission) {
        return {};
    }
    const PermissionStatus current = status(*permission);
    return {
        {QStringLiteral("title"), title(*permission)},
        {QStringLiteral("symbol"), symbol(*permission)},
        {QStringLiteral("status"), toString(current)},
        {QStringLiteral("statusText"), text(current)},
        // Granted needs no attention.
        {QStringLiteral("statusSecondary"), current == PermissionStatus::granted},
        {QStringLiteral("buttonTitle"), buttonTitle(*permission).value_or(QString())},
    };
}

void PermissionCenter::requestFromRow(const QString& name) {
    if (const std::optional<SystemPermission> permission = systemPermissionFromString(name)) {
        request(*permission);
    }
}

}  // namespace orbly
