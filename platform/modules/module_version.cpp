#include "platform/modules/module_export.h"

// The version of the app this module was built with: the loader opens only its own.
ORBLY_MODULE_EXPORT const char* orbly_module_version() { return ORBLY_VERSION; }
