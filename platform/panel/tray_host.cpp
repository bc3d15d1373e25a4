/*
 * Combines two signs of a system tray, a StatusNotifierItem host on D-Bus and an owner of the
 * XEmbed tray selection, into one available flag. start() sets up the watches, and a change on the
 * bus leads to a new question in askWatcher() or straight to setHost(). Both sources end in
 * update(), which alone changes the flag and emits the signal.
 */
#include "platform/panel/tray_host.h"

#include "kit/foundation/log_categories.h"
#include "platform/panel/x11_selection_owner.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

namespace orbly::platform {

namespace {

const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

}  // namespace

DesktopTrayHost::DesktopTrayHost(QDBusConnection bus, QObject* parent) : TrayHost(parent), bus_(std::move(bus)) {}

DesktopTrayHost::~DesktopTrayHost() = default;

void DesktopTrayHost::start() {
    if (started_) {
        return;
    }
    started_ = true;
    // The cast comes first so that the platform name is read only where a QGuiApplication exists.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() == QLatin1String("xcb")) {
        xembed_ = std::make_unique<X11SelectionOwner>("_NET_SYSTEM_TRAY_S%1");
        if (xembed_->start()) {
            connect(xembed_.get(), &X11SelectionOwner::ownedChanged, this, &DesktopTrayHost::update);
        } else {
            // A null xembed_ means this source is not followed, and update() tests for it.
            xembed_.reset();
        }
    }
    if (bus_.isConnected()) {
        serviceWatcher_ = std::make_unique<QDBusServiceWatcher>(
            watcherService, bus_, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
        connect(serviceWatcher_.get(), &QDBusServiceWatcher::serviceRegistered, this, &DesktopTrayHost::askWatcher);
        connect(serviceWatcher_.get(), &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            // Outdates a question still under way, whose late reply could otherwise report a host
            // after the service has gone.
            ++generation_;
            setHost(false);
        });
        bus_.connect(watcherService, watcherPath, watcherInterface, QStringLiteral("StatusNotifierHostRegistered"),
                     this, SLOT(hostRegistered()));
        bus_.connect(watcherService, watcherPath, watcherInterface, QStringLiteral("StatusNotifierHostUnregistered"),
                     this, SLOT(hostUnregistered()));
        // Asked after the watches are connected, since signals tell only of changes and a host may
        // be registered already.
        askWatcher();
    }
    // Takes in the XEmbed state now, without waiting for the reply from the bus.
    update();
}

bool DesktopTrayHost::isAvailable() const {
    return available_;
}

void DesktopTrayHost::hostRegistered() {
    askWatcher();
}

void DesktopTrayHost::hostUnregistered() {
    // One host leaving does not show that none remains, so the property is read again.
    askWatcher();
}

// The same question Qt's tray asks before it speaks StatusNotifierItem.
void DesktopTrayHost::askWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // If question 4 is still open when question 5 is sent, the reply to 4 finds generation_ at 5
    // and is dropped. Replies thus cannot overwrite a newer state, whatever their order.
    const int generation = ++generation_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (generation != generation_) {
            return;
        }
        const QDBusMessage reply = done->reply();
        // Stays false on an error, on no answer within 5000 ms and on an empty reply.
        bool registered = false;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // Properties.Get wraps its value in a D-Bus variant, which has to be unpacked before
            // the bool can be read.
            registered = reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
        }
        setHost(registered);
    });
}

void DesktopTrayHost::setHost(bool registered) {
    host_ = registered;
    update();
}

void DesktopTrayHost::update() {
    // Either source is enough: when the D-Bus host goes while an XEmbed tray is owned, the value
    // stays true and nothing is emitted.
    const bool available = host_ || (xembed_ && xembed_->owned());
    if (available != available_) {
        // Stored before the signal, so a slot that calls isAvailable() sees the new value.
        available_ = available;
        qCDebug(lcPlatform) << "tray host" << (available ? "available" : "gone");
        Q_EMIT availableChanged(available);
    }
}

void FakeTrayHost::setAvailable(bool available) {
    // The fake starts out available, so a first call with true emits nothing.
    if (available_ != available) {
        available_ = available;
        Q_EMIT availableChanged(available);
    }
}

}  // namespace orbly::platform
