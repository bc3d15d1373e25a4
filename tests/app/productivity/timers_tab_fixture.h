#pragma once

#include "app/productivity/timers_tab_model.h"
#include "tests/app/productivity/timer_fixture.h"

#include <memory>

namespace orbly::testing {

// The timers tab's model over the timer service of the timer fixture: a manual clock,
// an in-memory settings store and a data folder of its own.
struct TimersTabFixture : TimerFixture {
    std::unique_ptr<AppTimerService> service = make();
    std::unique_ptr<TimersTabModel> tab = std::make_unique<TimersTabModel>(*service, settings, *clock);

    std::vector<CountdownTimer> timers() const { return service->board().timers(); }
};

}  // namespace orbly::testing
