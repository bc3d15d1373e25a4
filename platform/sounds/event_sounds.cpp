#include "platform/sounds/event_sounds.h"
