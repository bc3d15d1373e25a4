#include "platform/accessibility/atspi_accessibility_client.h"

#include "platform/permissions/atspi_accessibility_probe.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <atomic>

namespace orbly::platform {
namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kDocument = QStringLiteral("org.a11y.atspi.Document");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr std::uint32_t kStateActive = 1;

std::optional<AccessibleElement> elementOf(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType) {
        return std::nullopt;
    }
    QString service;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> service >> path;
    argument.endStructure();
    if (service.isEmpty() || path.path().isEmpty() || path.path() == QLatin1String("/org/a11y/atspi/null")) {
        return std::nullopt;
    }
    return AccessibleElement{service, path.path()};
}

}  // namespace

AtspiAccessibilityClient::AtspiAccessibilityClient(QDBusConnection sessionBus,
                                                   std::unique_ptr<AccessibilityProbe> probe,
                                                   std::chrono::milliseconds timeout)
    : session_(std::move(sessionBus)), probe_(std::move(probe)), timeoutMs_(static_cast<int>(timeout.count())) {
    if (!probe_) {
        probe_ = std::make_unique<AtspiAccessibilityProbe>(session_);
    }
}

AtspiAccessibilityClient::~AtspiAccessibilityClient() {
    if (!connectionName_.isEmpty()) {
        QDBusConnection::disconnectFromBus(connectionName_);
    }
}

bool AtspiAccessibilityClient::isTrusted() {
    return probe_->offersXTest() && probe_->bus() == AccessibilityBus::enabled;
}

std::optional<QDBusConnection> AtspiAccessibilityClient::bus() {
    // The address is asked for again only once the connection is lost (a restarted bus).
    if (!connectionName_.isEmpty()) {
        QDBusConnection connection(connectionName_);
        if (connection.isConnected()) {
            return connection;
        }
    }
    if (!session_.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                          QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    request.setAutoStartService(false);
    const QDBusMessage reply = session_.call(request, QDBus::Block, timeoutMs_);
    const QString address = reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
    if (address.isEmpty()) {
        return std::nullopt;
    }
    if (address != address_ || connectionName_.isEmpty()) {
        if (!connectionName_.isEmpty()) {
            QDBusConnection::disconnectFromBus(connectionName_);
        }
        static std::atomic<int> counter{0};
        connectionName_ = QStringLiteral("orbly-atspi-%1").arg(++counter);
        address_ = address;
        QDBusConnection::connectToBus(address, connectionName_);
    }
    QDBusConnection connection(connectionName_);
    if (!connection.isConnected()) {
        QDBusConnection::disconnectFromBus(connectionName_);
        connectionName_.clear();
        return std::nullopt;
    }
    return connection;
}

std::optional<QDBusMessage> AtspiAccessibilityClient::call(const AccessibleElement& element, const QString& interface,
                                                           const QString& method, const QVariantList& arguments) {
    const auto connection = bus();
    if (!connection) {
        return std::nullopt;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(element.service, element.path, interface, method);
    request.setArguments(arguments);
    request.setAutoStartService(false);
    const QDBusMessage reply = connection->call(request, QDBus::Block, timeoutMs_);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return std::nullopt;
    }
    return reply;
}

std::optional<AccessibleElement> AtspiAccessibilityClient::application(std::int32_t pid) {
    const AccessibleElement daemon{QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")};
    const auto names = call(daemon, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    if (!names || pid <= 0) {
        return std::nullopt;
    }
    const auto connection = bus();
    const QString own = connection ? connection->baseService() : QString();
    for (const QString& name : names->arguments().value(0).toStringList()) {
        if (!name.startsWith(QLatin1Char(':')) || name == own) {
            continue;
        }
        const auto reply = call(daemon, QStringLiteral("org.freedesktop.DBus"),
                                QStringLiteral("GetConnectionUnixProcessID"), {name});
        if (reply && reply->arguments().value(0).toUInt() == static_cast<std::uint32_t>(pid)) {
            return AccessibleElement{name, kRootPath};
        }
    }
    return std::nullopt;
}

std::optional<AccessibleElement> AtspiAccessibilityClient::focusedWindow(const AccessibleElement& application) {
    for (const AccessibleElement& window : children(application, 64)) {
        const auto state = call(window, kAccessible, QStringLiteral("GetState"));
        if (!state) {
            continue;
        }
        const QVariant value = state->arguments().value(0);
        if (!value.canConvert<QDBusArgument>()) {
            continue;
        }
        QList<std::uint32_t> bits;
        value.value<QDBusArgument>() >> bits;
        if (!bits.isEmpty() && (bits.front() & (1u << kStateActive)) != 0) {
            return window;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> AtspiAccessibilityClient::role(const AccessibleElement& element) {
    const auto reply = call(element, kAccessible, QStringLiteral("GetRole"));
    if (!reply || reply->arguments().isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const std::uint32_t value = reply->arguments().front().toUInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::vector<AccessibleElement> AtspiAccessibilityClient::children(const AccessibleElement& element, int limit) {
    const auto count = call(element, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                            {kAccessible, QStringLiteral("ChildCount")});
    if (!count) {
        return {};
    }
    const int total = qvariant_cast<QDBusVariant>(count->arguments().value(0)).variant().toInt();
    std::vector<AccessibleElement> result;
    for (int i = 0; i < std::min(total, limit); ++i) {
        const auto child = call(element, kAccessible, QStringLiteral("GetChildAtIndex"), {i});
        if (!child) {
            continue;
        }
        if (auto found = elementOf(child->arguments().value(0))) {
            result.push_back(std::move(*found));
        }
    }
    return result;
}

std::optional<QString> AtspiAccessibilityClient::documentAttribute(const AccessibleElement& element,
                                                                   const QString& name) {
    const auto reply = call(element, kDocument, QStringLiteral("GetAttributeValue"), {name});
    if (!reply) {
        return std::nullopt;
    }
    const QVariant value = reply->arguments().value(0);
    if (value.metaType() != QMetaType::fromType<QString>() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

}  // namespace orbly::platform
