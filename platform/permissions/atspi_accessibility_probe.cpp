/*
 * Finds out what the desktop offers for accessibility: XTest is asked of the X display, the AT-SPI
 * bus of its launcher over D-Bus. bus() needs two answers, first an address, which shows that the
 * launcher is there, then its IsEnabled switch. enableBus() writes that same switch. The D-Bus
 * calls block the calling thread, so a hung launcher can hold bus() for up to about two seconds,
 * one timeout per call.
 */
#include "platform/permissions/atspi_accessibility_probe.h"

#include "platform/permissions/x11_extension_probes.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace orbly::platform {
namespace {

const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");
const QString kStatusInterface = QStringLiteral("org.a11y.Status");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kEnabled = QStringLiteral("IsEnabled");
// Reads run whenever the app becomes active: a hung launcher must not stall it for long.
constexpr int kReadTimeoutMs = 1000;
// Enabling follows a click and may have to start the launcher first.
constexpr int kEnableTimeoutMs = 5000;

}  // namespace

AtspiAccessibilityProbe::AtspiAccessibilityProbe(QDBusConnection bus, QByteArray displayName)
    : bus_(std::move(bus)), displayName_(std::move(displayName)) {}

bool AtspiAccessibilityProbe::offersXTest() {
    return x11DisplayOffers(displayName_, X11Extension::xTest);
}

AccessibilityBus AtspiAccessibilityProbe::bus() {
    if (!bus_.isConnected()) {
        return AccessibilityBus::off;
    }
    QDBusMessage address =
        QDBusMessage::createMethodCall(kBusService, kBusPath, QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // D-Bus messages start their service by default, so without this a mere look would launch it.
    address.setAutoStartService(false);
    const QDBusMessage addressReply = bus_.call(address, QDBus::Block, kReadTimeoutMs);
    // value(0) of an empty argument list is an invalid QVariant and becomes an empty string, so a
    // reply without arguments reads as off too.
    if (addressReply.type() != QDBusMessage::ReplyMessage || addressReply.arguments().value(0).toString().isEmpty()) {
        return AccessibilityBus::off;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(kBusService, kBusPath, kProperties, QStringLiteral("Get"));
    get << kStatusInterface << kEnabled;
    get.setAutoStartService(false);
    const QDBusMessage reply = bus_.call(get, QDBus::Block, kReadTimeoutMs);
    // The launcher has just given its address, so a failure here means disabled and not off.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return AccessibilityBus::disabled;
    }
    // Get wraps its result in a D-Bus variant. The type is checked as well because toBool() would
    // also accept the string "true".
    const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant();
    const bool enabled = value.metaType() == QMetaType::fromType<bool>() && value.toBool();
    return enabled ? AccessibilityBus::enabled : AccessibilityBus::disabled;
}

bool AtspiAccessibilityProbe::enableBus() {
    if (!bus_.isConnected()) {
        return false;
    }
    QDBusMessage set = QDBusMessage::createMethodCall(kBusService, kBusPath, kProperties, QStringLiteral("Set"));
    set << kStatusInterface << kEnabled << QVariant::fromValue(QDBusVariant(true));
    // Auto-start stays on here. A reply shows that the call was accepted; the switch is not read
    // back.
    return bus_.call(set, QDBus::Block, kEnableTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace orbly::platform
