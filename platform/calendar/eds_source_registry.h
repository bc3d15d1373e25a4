#pragma once

// Include after GLib's and libedataserver's headers (they name struct members "signals").
#include <QString>

typedef struct _ESourceRegistry ESourceRegistry;

namespace orbly::platform::eds {

// Evolution Data Server's source registry on the session bus, made only once the service
// answers a ping (which also starts it where the bus can): `e_source_registry_new_sync`
// succeeds on a bus where nothing answers. Null with the reason in `error` otherwise.
ESourceRegistry* connectSourceRegistry(QString& error);

// The registry's name is owned or activatable on the session bus; false without a bus.
bool sourceRegistryReachable();

}  // namespace orbly::platform::eds
