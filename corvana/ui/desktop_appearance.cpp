/*
 * Supplies the desktop's colour scheme and accessibility switches, either set by hand or read from
 * the settings portal over D-Bus. The portal version subscribes to changes first and then sends
 * three asynchronous reads. Replies and later change signals take the same path through unwrap()
 * and apply(), which emits changed() only when a stored value differs. Whether an X11 compositor
 * runs is checked once, at construction, and not followed afterwards.
 */
#include "corvana/ui/desktop_appearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace corvana {

// Like the other setters here, stores the value before signalling, so listeners read the new
// state, and stays silent when nothing changes.
void FakeDesktopAppearance::setColorScheme(ColorScheme value) {
    if (scheme_ != value) {
        scheme_ = value;
        Q_EMIT changed();
    }
}

void FakeDesktopAppearance::setReduceMotion(bool value) {
    if (reduceMotion_ != value) {
        reduceMotion_ = value;
        Q_EMIT changed();
    }
}

void FakeDesktopAppearance::setIncreasedContrast(bool value) {
    if (increasedContrast_ != value) {
        increasedContrast_ = value;
        Q_EMIT changed();
    }
}

void FakeDesktopAppearance::setReduceTransparency(bool value) {
    if (reduceTransparency_ != value) {
        reduceTransparency_ = value;
        Q_EMIT changed();
    }
}

namespace {

// The portal wraps values in variants, sometimes twice (Read answers v of v).
QVariant unwrap(QVariant value) {
    // Each round removes one variant layer, and the limit keeps the loop finite. A number inside
    // two variants takes two rounds, and the third stops at the plain value.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const auto argument = value.value<QDBusArgument>();
            // An array or structure is not a wrapper, so it is returned still packed as a
            // QDBusArgument.
            if (argument.currentType() != QDBusArgument::VariantType) {
                break;
            }
            value = qdbus_cast<QDBusVariant>(argument).variant();
        } else {
            break;
        }
    }
    return value;
}

}  // namespace

PortalDesktopAppearance::PortalDesktopAppearance(QDBusConnection bus, QObject* parent)
    : DesktopAppearance(parent), bus_(std::move(bus)), compositing_(x11CompositorRunning()) {
    // With no bus the defaults stay. No read is counted, so isReady() is true at once and ready()
    // is never emitted; callers should check isReady() before waiting for the signal.
    if (!bus_.isConnected()) {
        return;
    }
    // Subscribed before the reads, so a change made while they are in flight is not missed. The
    // slot is matched by its text at run time, so the argument types here must follow the
    // declaration of onSettingChanged.
    bus_.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                 SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"));
    read(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"));
    read(QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("high-contrast"));
}

void PortalDesktopAppearance::read(const QString& nameSpace, const QString& key) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    call << nameSpace << key;
    // Replies are handled from the event loop, after the constructor has counted all three reads,
    // so the counter reaches zero once, with the last answer.
    ++pendingReads_;
    // Asynchronous: a portal that starts slowly (bus activation) never blocks the UI.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
    // Passing this as the context drops the callback if the object is destroyed first; the watcher
    // is its child and goes with it.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, nameSpace, key](QDBusPendingCallWatcher* finished) {
                const QDBusMessage reply = finished->reply();
                // An error, or no answer within 5000 milliseconds, leaves the current value alone
                // but still counts as an answer below.
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    apply(nameSpace, key, unwrap(reply.arguments().constFirst()));
                }
                // Deletion is deferred because the watcher is still emitting the signal being
                // handled.
                finished->deleteLater();
                if (--pendingReads_ == 0) {
                    Q_EMIT ready();
                }
            });
}

void PortalDesktopAppearance::onSettingChanged(const QString& nameSpace, const QString& key,
                                               const QDBusVariant& value) {
    apply(nameSpace, key, unwrap(value.variant()));
}

void PortalDesktopAppearance::apply(const QString& nameSpace, const QString& key,
                                    const QVariant& value) {
    // Stays false for settings not handled here, so they pass without a signal.
    bool changedValue = false;
    if (nameSpace == QLatin1String("org.freedesktop.appearance") &&
        key == QLatin1String("color-scheme")) {
        bool ok = false;
        const uint raw = value.toUInt(&ok);
        // A value that is not a number, or an unknown one such as 3, resets the scheme to no
        // preference. The two switches below behave differently: a value that is not a bool is
        // ignored and the previous one kept.
        const ColorScheme scheme = !ok                 ? ColorScheme::noPreference
                                   : raw == 1          ? ColorScheme::preferDark
                                   : raw == 2          ? ColorScheme::preferLight
                                                       : ColorScheme::noPreference;
        changedValue = scheme != scheme_;
        scheme_ = scheme;
    } else if (nameSpace == QLatin1String("org.gnome.desktop.interface") &&
               key == QLatin1String("enable-animations") &&
               value.metaType() == QMetaType::fromType<bool>()) {
        changedValue = value.toBool() != animationsEnabled_;
        animationsEnabled_ = value.toBool();
    } else if (nameSpace == QLatin1String("org.gnome.desktop.a11y.interface") &&
               key == QLatin1String("high-contrast") &&
               value.metaType() == QMetaType::fromType<bool>()) {
        changedValue = value.toBool() != highContrast_;
        highContrast_ = value.toBool();
    }
    if (changedValue) {
        Q_EMIT changed();
    }
}

bool x11CompositorRunning() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return true;
    }
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // With no connection to ask, a compositor is assumed, which keeps reduceTransparency() off.
    if (!connection) {
        return true;
    }
    // The default screen: the app's windows live there.
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    // The argument 1 asks only for an existing atom, so the check doesn't create the name itself.
    // Waiting for the reply blocks until the X server answers, and the same holds for the owner
    // query below.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()),
        nullptr);
    if (!atom) {
        return false;
    }
    // Copied out before the reply is freed; xcb leaves freeing its replies to the caller.
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    // A compositor announces itself by owning this selection. A failed query gives a null reply,
    // which counts as not running and is harmless to free.
    const bool running = owner && owner->owner != XCB_NONE;
    free(owner);
    return running;
}

}  // namespace corvana
