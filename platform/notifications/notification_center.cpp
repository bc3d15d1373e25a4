#include "platform/notifications/notification_center.h"
