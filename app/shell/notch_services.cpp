// The service interfaces that publish values carry Qt signals; their meta-objects live here.
#include "app/shell/notch_services.h"
