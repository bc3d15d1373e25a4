// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first.
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include "platform/calendar/eds_source_registry.h"


namespace orbly::platform::eds {

namespace {

const char* const kRegistryName = kSourceRegistryName;
const char* const kRegistryPath = "/org/gnome/evolution/dataserver/SourceManager";
const char* const kCompleteKey = "orbly-view-complete";

QString take(GError*& error) {
    QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown");
    g_clear_error(&error);
    return text;
}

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
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
        errorText = take(error);
    }
    return registry;
}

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

SourceClients::SourceClients(Kind kind, const QLoggingCategory& (*log)(), std::function<void()> changed,
                             std::function<void(Client&)> prepare)
    : kind_(kind), log_(log), changed_(std::move(changed)), prepare_(std::move(prepare)) {}

SourceClients::~SourceClients() { disconnect(); }

bool SourceClients::isAvailable() const {
    switch (reach_.load()) {
    case Reach::answering:
        return true;
    case Reach::silent:
        return false;
    case Reach::unknown:
        break;
    }
    return sourceRegistryReachable();
}

bool SourceClients::connect() {
    if (registry_) {
        return true;
    }
    QString error;
    registry_ = connectSourceRegistry(error);
    if (!registry_) {
        qCWarning(log_) << "the" << kind_.noun << "source registry does not answer:" << error;
        reach_.store(Reach::silent);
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
    reach_.store(Reach::answering);
    return true;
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
    reach_.store(Reach::unknown);
    return connect();
}

void SourceClients::drop(Client& client, void* owner) {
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
