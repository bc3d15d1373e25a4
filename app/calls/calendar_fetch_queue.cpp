/*
 * Holds one function-local static queue, initialised once even under concurrent calls.
 */
#include "app/calls/calendar_fetch_queue.h"

namespace orbly {

SerialQueue& calendarFetchQueue() {
    static SerialQueue queue("app.corvana.orbly.calendar-fetch");
    return queue;
}

}  // namespace orbly
