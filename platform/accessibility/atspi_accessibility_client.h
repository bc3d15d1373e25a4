#pragma once

#include "platform/accessibility/accessibility_client.h"
#include "platform/permissions/permission_probes.h"

#include <QDBusConnection>

#include <memory>
#include <mutex>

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
    // Collection.GetMatches with the focused state on the application, then on the roots
    // behind children served by other connections (a web view's page); a bounded walk
    // when the application has no Collection.
    std::optional<AccessibleElement> focusedElement(const AccessibleElement& application) override;
    std::optional<AccessibleElement> parent(const AccessibleElement& element) override;
    std::optional<std::uint64_t> states(const AccessibleElement& element) override;
    std::map<QString, QString> attributes(const AccessibleElement& element) override;
    std::optional<AccessibleTextRange> selection(const AccessibleElement& element) override;
    std::optional<int> characterCount(const AccessibleElement& element) override;
    std::optional<QString> text(const AccessibleElement& element, int start, int end) override;
    bool isEditable(const AccessibleElement& element) override;
    // The inserted length is the text's UTF-8 byte count: GTK 3 reads it as bytes.
    bool replaceText(const AccessibleElement& element, AccessibleTextRange range, const QString& text) override;

private:
    // None when the element has no Collection (or the call failed); else the match, if any.
    std::optional<std::optional<AccessibleElement>> matchFocused(const AccessibleElement& root);
    std::optional<QVariant> property(const AccessibleElement& element, const QString& interface, const QString& name);
    // The accessibility bus, connected anew when its address changes; none without one.
    std::optional<QDBusConnection> bus();
    std::optional<QDBusMessage> call(const AccessibleElement& element, const QString& interface,
                                     const QString& method, const QVariantList& arguments = {});

    QDBusConnection session_;
    std::unique_ptr<AccessibilityProbe> probe_;
    int timeoutMs_;
    QString address_;
    QString connectionName_;
    // The connection is shared by the threads that read (the main thread and queues).
    std::mutex busMutex_;
};

}  // namespace orbly::platform
