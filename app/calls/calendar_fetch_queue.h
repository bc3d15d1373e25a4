#pragma once

#include "kit/foundation/serial_queue.h"

namespace orbly {

// The one queue of calendar store calls ("app.corvana.orbly.calendar-fetch"), made on
// first use and shared by the process.
SerialQueue& calendarFetchQueue();

}  // namespace orbly
