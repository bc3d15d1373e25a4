// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first.
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include "platform/calendar/eds_source_registry.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QThread>

#include <mutex>
#include <utility>

namespace orbly::platform::eds {

namespace {

const char* const kRegistryName = kSourceRegistryName;
const char* const kCalendarFactoryName = "org.gnome.evolution.dataserver.Calendar8";
const char* const kRegistryPath = "/org/gnome/evolution/dataserver/SourceManager";
const char* const kCompleteKey = "orbly-view-complete";

QString take(GError*& error) {
    QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown");
    g_clear_error(&error);
    return text;
}

// libedataserver hands every caller one shared registry and disposes of it with its last
// reference, wherever that goes (a callback of its own on the main thread, either store's
// thread); a caller asking for the registry meanwhile is handed the object being disposed.
// So one is made once and kept for the process's life: it follows a restarted server itself.
std::mutex registryLock;
ESourceRegistry* keptRegistry = nullptr;

// The calls a dropped view or client still makes (a view's Stop and Dispose, a client's
// Close) are addressed to the calendar factory's well-known name once its owner has gone,
// and the bus would start a new server for them. They go to the unique name of the server
// that made the object instead: once that is gone they fail, and nothing is started.
std::mutex retiredLock;
std::map<std::string, std::string> retiredOwners;  // object path → unique bus name
std::mutex filterLock;
std::set<GDBusConnection*> filteredConnections;

GDBusMessage* addressRetired(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return message;
    }
    const gchar* destination = g_dbus_message_get_destination(message);
    const gchar* path = g_dbus_message_get_path(message);
    if (!destination || destination[0] == ':' || !path) {
        return message;
    }
    std::string owner;
    {
        std::lock_guard lock(retiredLock);
        const auto found = retiredOwners.find(path);
        if (found == retiredOwners.end()) {
            return message;
        }
        owner = found->second;
    }
    GError* error = nullptr;
    GDBusMessage* copy = g_dbus_message_copy(message, &error);
    if (!copy) {
        g_clear_error(&error);
        return message;
    }
    g_dbus_message_set_destination(copy, owner.c_str());
    g_object_unref(message);
    return copy;
}

void retire(GDBusConnection* connection, const gchar* path, const std::string& owner) {
    if (!connection || !path || owner.empty()) {
        return;
    }
    {
        // Not under retiredLock: the filter takes that one on the connection's own thread.
        std::lock_guard lock(filterLock);
        if (filteredConnections.insert(connection).second) {
            g_object_ref(connection);
            g_dbus_connection_add_filter(connection, addressRetired, nullptr, nullptr);
        }
    }
    std::lock_guard lock(retiredLock);
    retiredOwners[path] = owner;
}

GDBusProxy* proxyOf(ECalClient* client) { return E_CLIENT_GET_CLASS(client)->get_dbus_proxy(E_CLIENT(client)); }

}  // namespace

ESourceRegistry* connectSourceRegistry(QString& errorText) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    GVariant* pong = bus ? g_dbus_connection_call_sync(bus, kRegistryName, kRegistryPath, "org.freedesktop.DBus.Peer",
                                                       "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                                       &error)
                         : nullptr;
    if (bus) {
        g_object_unref(bus);
    }
    if (!pong) {
        errorText = take(error);
        return nullptr;
    }
    g_variant_unref(pong);
    std::lock_guard lock(registryLock);
    if (!keptRegistry) {
        keptRegistry = e_source_registry_new_sync(nullptr, &error);
        if (!keptRegistry) {
            errorText = take(error);
            return nullptr;
        }
    }
    return static_cast<ESourceRegistry*>(g_object_ref(keptRegistry));
}

namespace {

// The registry's present owner answers a ping. Asked on GLib's connection, which the
// clients use, and by its unique name, so nothing is started; an owner that has just died
// but still holds the name fails the ping once the bus sees it gone.
bool registryAnswers() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
        return false;
    }
    gchar* owner = nullptr;
    if (GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "GetNameOwner",
                                                      g_variant_new("(s)", kRegistryName), G_VARIANT_TYPE("(s)"),
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr)) {
        g_variant_get(reply, "(s)", &owner);
        g_variant_unref(reply);
    }
    GVariant* pong = owner ? g_dbus_connection_call_sync(bus, owner, kRegistryPath, "org.freedesktop.DBus.Peer", "Ping",
                                                         nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
                                                         nullptr)
                           : nullptr;
    g_free(owner);
    g_object_unref(bus);
    if (pong) {
        g_variant_unref(pong);
    }
    return pong != nullptr;
}

}  // namespace

namespace {

QString displayName(ESource* source) {
    const gchar* name = e_source_get_display_name(source);
    return QString::fromUtf8(name ? name : "");
}

void viewObjects(ECalClientView* view, gpointer, gpointer data) {
    // The first batch is what the view found when it started, not a change.
    if (g_object_get_data(G_OBJECT(view), kCompleteKey)) {
        (*static_cast<std::function<void()>*>(data))();
    }
}

void viewComplete(ECalClientView* view, const GError*, gpointer) {
    g_object_set_data(G_OBJECT(view), kCompleteKey, GINT_TO_POINTER(1));
}

}  // namespace

// The watcher of the server's names lives on the main thread and reaches the clients
// through this while they live (they may be made and dropped on a store's thread).
struct SourceClients::Follow {
    std::mutex lock;
    SourceClients* owner = nullptr;
    QDBusServiceWatcher* watcher = nullptr;
};

SourceClients::SourceClients(Kind kind, const QLoggingCategory& (*log)(), std::function<void()> changed,
                             std::function<void(Client&)> prepare)
    : kind_(kind), log_(log), changed_(std::move(changed)), prepare_(std::move(prepare)),
      follow_(std::make_shared<Follow>()) {
    follow_->owner = this;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        followServer(follow_);
    } else {
        // Made on a store's first use, on the store's thread: a bus watcher made there would
        // hear nothing (the thread runs no event loop), so the main thread makes it.
        QMetaObject::invokeMethod(app, [follow = follow_] { followServer(follow); }, Qt::QueuedConnection);
    }
}

SourceClients::~SourceClients() {
    QDBusServiceWatcher* watcher = nullptr;
    {
        const std::lock_guard lock(follow_->lock);
        follow_->owner = nullptr;
        watcher = std::exchange(follow_->watcher, nullptr);
    }
    if (watcher) {
        if (watcher->thread() == QThread::currentThread()) {
            delete watcher;
        } else {
            watcher->deleteLater();
        }
    }
    disconnect();
}

void SourceClients::followServer(const std::shared_ptr<Follow>& follow) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    const std::lock_guard lock(follow->lock);
    if (!follow->owner) {
        return;
    }
    auto* watcher =
        new QDBusServiceWatcher(QString::fromLatin1(kRegistryName), bus, QDBusServiceWatcher::WatchForOwnerChange);
    watcher->addWatchedService(QString::fromLatin1(kCalendarFactoryName));
    QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, watcher,
                     [follow](const QString& name, const QString& oldOwner, const QString& newOwner) {
                         const std::lock_guard lock(follow->lock);
                         if (follow->owner) {
                             follow->owner->ownerChanged(name, oldOwner, newOwner);
                         }
                     });
    follow->watcher = watcher;
}

void SourceClients::ownerChanged(const QString& name, const QString& oldOwner, const QString& newOwner) {
    if (name == QLatin1String(kRegistryName)) {
        if (newOwner.isEmpty()) {
            // Stopped or crashed: it stays gone until someone starts it.
            qCInfo(log_) << "Evolution Data Server's source registry went away";
            reach_.store(Reach::gone);
            registryStale_.store(true);
        } else if (reach_.load() == Reach::gone || reach_.load() == Reach::silent || !oldOwner.isEmpty()) {
            qCInfo(log_) << "Evolution Data Server's source registry is back";
            registryStale_.store(true);
            reach_.store(Reach::unknown);
        } else {
            return;  // the start the first connection asked for
        }
    } else if (!oldOwner.isEmpty()) {
        // A calendar factory went: its clients and views are dead ends.
        clientsStale_.store(true);
    } else {
        return;
    }
    changed_();
}

void SourceClients::dropStale() {
    if (registryStale_.exchange(false)) {
        clientsStale_.store(false);
        disconnect();
        return;
    }
    if (clientsStale_.exchange(false)) {
        for (auto& [uid, client] : clients_) {
            drop(client, &changed_);
        }
        clients_.clear();
        factoryWent_ = true;
    }
}

bool SourceClients::isAvailable() const {
    switch (reach_.load()) {
    case Reach::answering:
        return true;
    case Reach::silent:
    case Reach::gone:
        return false;
    case Reach::unknown:
        break;
    }
    return sourceRegistryReachable();
}

bool SourceClients::connect() {
    dropStale();
    // A stopping server's factory goes a moment before its registry: opening a client then
    // would start the factory again, and the factory the registry. Until the registry has
    // answered since, nothing is opened.
    if (factoryWent_ && registry_) {
        if (!registryAnswers()) {
            return false;
        }
        factoryWent_ = false;
    }
    if (reach_.load() == Reach::gone) {
        return false;
    }
    if (registry_) {
        return true;
    }
    QString error;
    registry_ = connectSourceRegistry(error);
    if (!registry_) {
        qCWarning(log_) << "the" << kind_.noun << "source registry does not answer:" << error;
        settle(Reach::silent);
        return false;
    }
    const auto sourceEvent = +[](ESourceRegistry*, ESource* source, gpointer data) {
        auto* self = static_cast<SourceClients*>(data);
        if (e_source_has_extension(source, self->kind_.extension)) {
            self->changed_();
        }
    };
    for (const char* signal : {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"}) {
        g_signal_connect(registry_, signal, G_CALLBACK(sourceEvent), this);
    }
    settle(Reach::answering);
    return true;
}

void SourceClients::settle(Reach reach) {
    // What the main thread saw of the server meanwhile wins.
    Reach current = reach_.load();
    while (current != Reach::gone && !reach_.compare_exchange_weak(current, reach)) {
    }
}

void SourceClients::disconnect() {
    if (!registry_) {
        return;
    }
    for (auto& [uid, client] : clients_) {
        drop(client, &changed_);
    }
    clients_.clear();
    g_signal_handlers_disconnect_by_data(registry_, this);
    g_object_unref(registry_);
    registry_ = nullptr;
}

bool SourceClients::reconnect() {
    disconnect();
    // Asked for: the server may be started again.
    reach_.store(Reach::unknown);
    return connect();
}

void SourceClients::drop(Client& client, void* owner) {
    // The server may be gone: what the view and the client still send must not start it.
    if (client.view) {
        retire(e_cal_client_view_get_connection(client.view), e_cal_client_view_get_object_path(client.view),
               client.busOwner);
    }
    if (client.client) {
        GDBusProxy* proxy = proxyOf(client.client);
        retire(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_object_path(proxy), client.busOwner);
    }
    if (client.view) {
        g_signal_handlers_disconnect_by_data(client.view, owner);
        e_cal_client_view_stop(client.view, nullptr);
        g_object_unref(client.view);
    }
    if (client.client) {
        g_object_unref(client.client);
    }
    client = {};
}

SourceClients::Client* SourceClients::clientFor(ESource* source) {
    const std::string uid = e_source_get_uid(source);
    if (auto found = clients_.find(uid); found != clients_.end()) {
        return &found->second;
    }
    GError* error = nullptr;
    // A local source never reports itself connected on a bare session: do not wait.
    EClient* connected = e_cal_client_connect_sync(source, static_cast<ECalClientSourceType>(kind_.sourceType),
                                                   static_cast<guint32>(-1), nullptr, &error);
    if (!connected) {
        qCWarning(log_) << "cannot open" << kind_.noun << displayName(source) << ":" << take(error);
        return nullptr;
    }
    Client client;
    client.client = E_CAL_CLIENT(connected);
    if (gchar* busOwner = g_dbus_proxy_get_name_owner(proxyOf(client.client))) {
        client.busOwner = busOwner;
        g_free(busOwner);
    }
    if (prepare_) {
        prepare_(client);
    }
    ECalClientView* view = nullptr;
    if (e_cal_client_get_view_sync(client.client, "#t", &view, nullptr, &error)) {
        GSList fields{const_cast<gchar*>("UID"), nullptr};
        e_cal_client_view_set_fields_of_interest(view, &fields, nullptr);
        for (const char* signal : {"objects-added", "objects-modified", "objects-removed"}) {
            g_signal_connect(view, signal, G_CALLBACK(viewObjects), &changed_);
        }
        g_signal_connect(view, "complete", G_CALLBACK(viewComplete), &changed_);
        e_cal_client_view_start(view, &error);
        client.view = view;
    }
    if (error) {
        qCWarning(log_) << "cannot watch" << kind_.noun << displayName(source) << ":" << take(error);
    }
    return &clients_.emplace(uid, client).first->second;
}

void SourceClients::keepOnly(const std::set<std::string>& enabled) {
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (enabled.contains(it->first)) {
            ++it;
        } else {
            drop(it->second, &changed_);
            it = clients_.erase(it);
        }
    }
}

}  // namespace orbly::platform::eds
