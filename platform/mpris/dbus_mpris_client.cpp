/*
 * Follows media players on D-Bus and turns their messages into plain Qt values. start() watches
 * for names that come and go, while listPlayers() finds the players that were there before; both
 * feed the same set of owned names, and each name in it gets a relay that tags incoming signals
 * with the player's bus name. Requests go out through send(), which does not block and later
 * passes the reply to a callback. Replies and property changes pass through demarshalled(), so
 * callers need not handle D-Bus wrapper types.
 */
#include "platform/mpris/dbus_mpris_client.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QPointer>

namespace orbly::platform {

namespace {

// Players differ only in their bus name: the object path and the interfaces are the same for all
// of them.
const QString kPlayerPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

bool isPlayerName(const QString& name) {
    // The bare prefix with nothing after it is not a player.
    return name.startsWith(QLatin1String(MprisClient::namePrefix)) &&
           name.size() > qsizetype(qstrlen(MprisClient::namePrefix));
}

// Sends the message and calls `done` with the reply (or the error) on this thread.
void send(const QDBusConnection& bus, const QDBusMessage& message, QObject* context,
          std::function<void(const QDBusMessage&)> done) {
    // The watcher is a child of the context, so if the context is destroyed before the reply
    // comes, the watcher goes too and the callback is never called.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, MprisClient::callTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* call) {
                         // The watcher is still emitting its signal here, so its deletion has to
                         // wait for the event loop.
                         call->deleteLater();
                         done(call->reply());
                     });
}

QVariantMap demarshalledMap(const QVariantMap& map) {
    QVariantMap out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        out.insert(it.key(), DBusMprisClient::demarshalled(it.value()));
    }
    return out;
}

}  // namespace

void MprisSignalRelay::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                         const QStringList& invalidated) {
    // The signal belongs to the general properties interface and names the interface that changed
    // in its first argument, so changes to a player's other interfaces are dropped here.
    if (interface == kPlayer) {
        // The explicit this is needed because the parameter `changed` hides the signal of the same
        // name.
        Q_EMIT this->changed(busName_, demarshalledMap(changed), invalidated);
    }
}

DBusMprisClient::DBusMprisClient(QDBusConnection bus, QObject* parent) : MprisClient(parent), bus_(std::move(bus)) {}

DBusMprisClient::~DBusMprisClient() {
    stop();
}

// Unwraps recursively until no D-Bus type is left: variants give their content, object paths and
// signatures become text, and containers are rebuilt item by item. A value that is already plain
// comes back unchanged.
QVariant DBusMprisClient::demarshalled(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        return demarshalled(value.value<QDBusVariant>().variant());
    }
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    if (value.metaType() == QMetaType::fromType<QDBusSignature>()) {
        return value.value<QDBusSignature>().signature();
    }
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        return demarshalledMap(value.toMap());
    }
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) {
        return value;
    }
    // The argument is read like a stream: each asVariant() takes the next element, and the begin
    // and end calls must pair up around the elements of their container.
    const auto argument = value.value<QDBusArgument>();
    switch (argument.currentType()) {
    case QDBusArgument::MapType: {
        QVariantMap map;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            // The key has to be read before the value, as they lie in that order in the entry.
            const QVariant key = argument.asVariant();
            const QVariant entry = argument.asVariant();
            argument.endMapEntry();
            // Keys become text whatever their type, so the number 5 turns into "5"; of two equal
            // keys the later one wins.
            map.insert(demarshalled(key).toString(), demarshalled(entry));
        }
        argument.endMap();
        return map;
    }
    case QDBusArgument::ArrayType: {
        QVariantList list;
        bool allText = true;
        argument.beginArray();
        while (!argument.atEnd()) {
            // Items are converted before their type is checked, so an array of object paths also
            // counts as text and ends up as a QStringList.
            const QVariant item = demarshalled(argument.asVariant());
            allText = allText && item.metaType() == QMetaType::fromType<QString>();
            list.append(item);
        }
        argument.endArray();
        // An empty array also lands here and gives an empty QStringList. A single item that is not
        // text makes the result a QVariantList.
        if (allText) {
            QStringList strings;
            for (const QVariant& item : list) {
                strings.append(item.toString());
            }
            return strings;
        }
        return list;
    }
    case QDBusArgument::StructureType: {
        // A structure stays a QVariantList even if all its members are text, with the members in
        // their order.
        QVariantList list;
        argument.beginStructure();
        while (!argument.atEnd()) {
            list.append(demarshalled(argument.asVariant()));
        }
        argument.endStructure();
        return list;
    }
    case QDBusArgument::BasicType:
    case QDBusArgument::VariantType:
        // A variant comes out still wrapped in QDBusVariant, which the recursive call removes.
        return demarshalled(argument.asVariant());
    default:
        return {};
    }
}

void DBusMprisClient::start() {
    // Without a connection nothing is marked as running, so start() can be called again later.
    if (running_ || !bus_.isConnected()) {
        return;
    }
    running_ = true;
    // The trailing star matches the whole namespace. The watcher reports changes only, so players
    // already on the bus have to come from listPlayers().
    watcher_ = std::make_unique<QDBusServiceWatcher>(QStringLiteral("org.mpris.MediaPlayer2*"), bus_,
                                                     QDBusServiceWatcher::WatchForOwnerChange);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this, &DBusMprisClient::ownerChanged);
}

// Ends the following without emitting playerVanished. Requests already sent still call back, but a
// late listPlayers() reply follows nobody, because running_ is false by then.
void DBusMprisClient::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    watcher_.reset();
    for (const QString& name : QStringList(owned_.begin(), owned_.end())) {
        unfollow(name);
    }
    owned_.clear();
}

void DBusMprisClient::ownerChanged(const QString& name, const QString&, const QString& newOwner) {
    if (!running_ || !isPlayerName(name)) {
        return;
    }
    // No new owner means that the name left the bus. Only a name in the set is reported, so a
    // player that was never taken in does not vanish either.
    if (newOwner.isEmpty()) {
        if (owned_.remove(name)) {
            unfollow(name);
            Q_EMIT playerVanished(name);
        }
        return;
    }
    // A name that passes straight from one owner to another is still in the set: neither signal is
    // emitted and its relay stays. The set and the relay are updated before the signal, so a slot
    // that calls back into the client finds both in place.
    if (!owned_.contains(name)) {
        owned_.insert(name);
        follow(name);
        Q_EMIT playerAppeared(name);
    }
}

void DBusMprisClient::follow(const QString& name) {
    if (relays_.contains(name)) {
        return;
    }
    // One relay per player, because the slots receive only the signal's arguments and could not
    // tell which player sent them.
    auto* relay = new MprisSignalRelay(name, this);
    connect(relay, &MprisSignalRelay::changed, this, &MprisClient::propertiesChanged);
    connect(relay, &MprisSignalRelay::seekedTo, this, &MprisClient::seeked);
    // The slot's parameter types have to fit the D-Bus signature (text, map, list of text), or the
    // signal is not delivered to it.
    bus_.connect(name, kPlayerPath, kProperties, QStringLiteral("PropertiesChanged"), relay,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    bus_.connect(name, kPlayerPath, kPlayer, QStringLiteral("Seeked"), relay, SLOT(seeked(qlonglong)));
    relays_[name] = relay;
}

void DBusMprisClient::unfollow(const QString& name) {
    const auto it = relays_.find(name);
    if (it == relays_.end()) {
        return;
    }
    // Disconnecting needs the same service, path, interface, signal, receiver and slot as the
    // connection made in follow().
    bus_.disconnect(name, kPlayerPath, kProperties, QStringLiteral("PropertiesChanged"), it->second,
                    SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    bus_.disconnect(name, kPlayerPath, kPlayer, QStringLiteral("Seeked"), it->second, SLOT(seeked(qlonglong)));
    // Deleted later, so that a relay whose own signal led here is not destroyed in the middle of
    // its call.
    it->second->deleteLater();
    relays_.erase(it);
}

void DBusMprisClient::listPlayers(std::function<void(QStringList)> done) {
    const auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    QPointer<DBusMprisClient> self(this);
    send(bus_, message, this, [self, done = std::move(done)](const QDBusMessage& reply) {
        QStringList players;
        // An error leaves the list empty, so the caller cannot tell it from a session without
        // players.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            for (const QString& name : reply.arguments().constFirst().toStringList()) {
                if (isPlayerName(name)) {
                    players.append(name);
                }
            }
        }
        // Players found here are followed without playerAppeared: the caller learns of them from
        // the list. A name the watcher reported in the meantime is already in the set and is not
        // added twice. This happens before the callback, so a caller that then reads a player's
        // properties is already subscribed to their changes.
        if (self && self->running_) {
            for (const QString& name : players) {
                if (!self->owned_.contains(name)) {
                    self->owned_.insert(name);
                    self->follow(name);
                }
            }
        }
        done(players);
    });
}

void DBusMprisClient::desktopEntry(const QString& busName, std::function<void(std::optional<QString>)> done) {
    auto message = QDBusMessage::createMethodCall(busName, kPlayerPath, kProperties, QStringLiteral("Get"));
    message << kRoot << QStringLiteral("DesktopEntry");
    send(bus_, message, this, [done = std::move(done)](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            done(std::nullopt);
            return;
        }
        // Get answers with a variant around the value, which demarshalled() removes. An empty or
        // non-text result counts as no entry.
        const QString entry = demarshalled(reply.arguments().constFirst()).toString();
        done(entry.isEmpty() ? std::nullopt : std::optional<QString>(entry));
    });
}

void DBusMprisClient::playerProperties(const QString& busName, std::function<void(std::optional<QVariantMap>)> done) {
    auto message = QDBusMessage::createMethodCall(busName, kPlayerPath, kProperties, QStringLiteral("GetAll"));
    message << kPlayer;
    send(bus_, message, this, [done = std::move(done)](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            done(std::nullopt);
            return;
        }
        // A reply that is not a map gives an empty map; nullopt is kept for a failed call or a
        // reply without arguments.
        done(demarshalled(reply.arguments().constFirst()).toMap());
    });
}

void DBusMprisClient::position(const QString& busName, std::function<void(std::optional<qlonglong>)> done) {
    auto message = QDBusMessage::createMethodCall(busName, kPlayerPath, kProperties, QStringLiteral("Get"));
    // The position is asked for on demand because MPRIS players do not announce its progress
    // through PropertiesChanged. It is in microseconds: 90 seconds is 90000000.
    message << kPlayer << QStringLiteral("Position");
    send(bus_, message, this, [done = std::move(done)](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            done(std::nullopt);
            return;
        }
        bool ok = false;
        const qlonglong micros = demarshalled(reply.arguments().constFirst()).toLongLong(&ok);
        // A value that does not convert to a number gives nullopt rather than a false position of
        // 0.
        done(ok ? std::optional<qlonglong>(micros) : std::nullopt);
    });
}

void DBusMprisClient::callPlayer(const QString& busName, const QString& method, const QVariantList& arguments,
                                 std::function<void(bool)> done) {
    auto message = QDBusMessage::createMethodCall(busName, kPlayerPath, kPlayer, method);
    QVariantList sent;
    for (const QVariant& argument : arguments) {
        sent.append(argument);
    }
    // SetPosition's track id is an object path; the other arguments go as they are.
    if (method == QLatin1String("SetPosition") && !sent.isEmpty()) {
        // A QString would go out as a D-Bus string and not match the method's signature. With
        // "/track/1" and the qlonglong 5000000, the call carries an object path and a 64-bit
        // integer.
        sent[0] = QVariant::fromValue(QDBusObjectPath(sent[0].toString()));
    }
    message.setArguments(sent);
    send(bus_, message, this, [done = std::move(done)](const QDBusMessage& reply) {
        // Unlike in the queries above, the callback may be empty here, for callers that do not
        // need the outcome.
        if (done) {
            done(reply.type() == QDBusMessage::ReplyMessage);
        }
    });
}

}  // namespace orbly::platform
