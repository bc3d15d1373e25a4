#include "platform/observers/workspace.h"
