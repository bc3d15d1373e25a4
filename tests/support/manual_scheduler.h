#pragma once

#include "kit/foundation/main_thread.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace orbly::testing {

// Main-thread waits on a timeline of the test's own: what the code under test schedules runs,
// in time order, as the test moves the time on.
struct ManualScheduler {
    double now = 0;
    std::vector<std::pair<double, std::function<void()>>> tasks;

    MainThreadScheduler scheduler() {
        return [this](double seconds, std::function<void()> task) { tasks.emplace_back(now + seconds, std::move(task)); };
    }
    void advanceTo(double target) {
        for (;;) {
            auto next = std::min_element(tasks.begin(), tasks.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
            if (next == tasks.end() || next->first > target + 1e-9) {
                break;
            }
            now = std::max(now, next->first);
            auto task = std::move(next->second);
            tasks.erase(next);
            task();
        }
        now = std::max(now, target);
    }
    void advance(double seconds) { advanceTo(now + seconds); }
};

}  // namespace orbly::testing
