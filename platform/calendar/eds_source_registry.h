#pragma once

// Include after GLib's and libedataserver's headers (they name struct members "signals").
#include <QLoggingCategory>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

typedef struct _ESourceRegistry ESourceRegistry;
typedef struct _ESource ESource;
typedef struct _ECalClient ECalClient;
typedef struct _ECalClientView ECalClientView;

namespace orbly::platform::eds {

// Evolution Data Server's source registry on the session bus (a new reference to the one
// the process keeps), handed out only once the service answers a ping (which also starts it
// where the bus can): `e_source_registry_new_sync` succeeds on a bus where nothing answers.
// Null with the reason in `error` otherwise.
ESourceRegistry* connectSourceRegistry(QString& error);

// The registry's bus name.
inline constexpr const char* kSourceRegistryName = "org.gnome.evolution.dataserver.Sources5";

// The registry's name is owned or activatable on the session bus; false without a bus.
// Asked over Qt's bus connection, so the stores can tell before their module is opened.
bool sourceRegistryReachable();

// The registry and a watched ECalClient per source of one kind (calendars or task lists):
// connected on first use, each with a view whose later changes (not its first batch) and the
// registry's source events of that kind call `changed`, on the thread running GLib's main
// context. Not locked: its owner calls it under a lock of its own, except for the owner
// changes of the server's bus names, which the main thread follows: when the registry's
// name loses its owner the server is gone (unavailable, and not started again from here)
// until the name has an owner again; then, and after a calendar factory went, the clients
// are dropped (their last calls never start a server: they go to the unique name of the one
// that opened them) and made anew at the next use. Each change also calls `changed`.
class SourceClients {
public:
    struct Client {
        ECalClient* client = nullptr;
        ECalClientView* view = nullptr;
        // What the owner's `prepare` read once on connecting (a calendar's own address).
        QString ownAddress;
        // The unique bus name of the server that opened the client and its view.
        std::string busOwner;
    };
    struct Kind {
        const char* extension;  // E_SOURCE_EXTENSION_CALENDAR or _TASK_LIST
        int sourceType;         // ECalClientSourceType
        const char* noun;       // "calendar", "task list": for the log
    };

    SourceClients(Kind kind, const QLoggingCategory& (*log)(), std::function<void()> changed,
                  std::function<void(Client&)> prepare);
    ~SourceClients();
    SourceClients(const SourceClients&) = delete;
    SourceClients& operator=(const SourceClients&) = delete;

    // Answering once connected, silent once a connection failed, else whether the bus has
    // or can start the registry.
    bool isAvailable() const;
    bool connect();
    void disconnect();
    // Forgets what is known of the registry, then connects again.
    bool reconnect();

    // Valid while connected.
    ESourceRegistry* registry() const { return registry_; }
    // The source's client, connected and watched on first use; null when it cannot connect.
    Client* clientFor(ESource* source);
    // Closes the clients of sources not in `enabled` (switched off or removed).
    void keepOnly(const std::set<std::string>& enabled);

private:
    enum class Reach { unknown, answering, silent, gone };
    static void drop(Client& client, void* owner);
    struct Follow;
    static void followServer(const std::shared_ptr<Follow>& follow);
    void ownerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void settle(Reach reach);
    // Drops what a restarted server no longer knows, before a use.
    void dropStale();

    Kind kind_;
    const QLoggingCategory& (*log_)();
    std::function<void()> changed_;
    std::function<void(Client&)> prepare_;
    std::atomic<Reach> reach_{Reach::unknown};
    // Set on the main thread when the server's names change owner, taken before a use.
    std::atomic<bool> registryStale_{false};
    std::atomic<bool> clientsStale_{false};
    // The factory went: the registry must answer before a client is opened again.
    bool factoryWent_ = false;
    std::shared_ptr<Follow> follow_;
    ESourceRegistry* registry_ = nullptr;
    std::map<std::string, Client> clients_;  // by source uid
};

}  // namespace orbly::platform::eds
