#pragma once

#include "platform/accessibility/accessibility_client.h"
#include "platform/permissions/permission_probes.h"

#include <QDBusConnection>

#include <memory>

namespace orbly::platform {

// AT-SPI over QtDBus: the accessibility bus's address from "org.a11y.Bus" on the session
// bus (never starting the launcher), then plain method calls, each bounded by the
// time-out. Not libatspi, whose GLib main-context rules clash with our queues. Trust is
// the permission centre's accessibility (its own AtspiAccessibilityProbe).
class AtspiAccessibilityClient final : public AccessibilityClient {
public:
    explicit AtspiAccessibilityClient(QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                                      std::unique_ptr<AccessibilityProbe> probe = nullptr,
                                      std::chrono::milliseconds timeout = std::chrono::milliseconds(250));
    ~AtspiAccessibilityClient() override;

    bool isTrusted() override;
    // The bus name whose process (as the accessibility bus reports it) is the pid.
    std::optional<AccessibleElement> application(std::int32_t pid) override;
    // The first child with the ACTIVE state.
    std::optional<AccessibleElement> focusedWindow(const AccessibleElement& application) override;
    std::optional<std::uint32_t> role(const AccessibleElement& element) override;
    // ChildCount with GetChildAtIndex: GTK 3's web view answers GetChildren with nothing.
    std::vector<AccessibleElement> children(const AccessibleElement& element, int limit) override;
    std::optional<QString> documentAttribute(const AccessibleElement& element, const QString& name) override;

private:
    // The accessibility bus, connected anew when its address changes; none without one.
    std::optional<QDBusConnection> bus();
    std::optional<QDBusMessage> call(const AccessibleElement& element, const QString& interface,
                                     const QString& method, const QVariantList& arguments = {});

    QDBusConnection session_;
    std::unique_ptr<AccessibilityProbe> probe_;
    int timeoutMs_;
    QString address_;
    QString connectionName_;
};

}  // namespace orbly::platform
