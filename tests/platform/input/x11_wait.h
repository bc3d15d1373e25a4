#pragma once

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

namespace orbly::testing {

// Events from the X server arrive when they arrive: generous bounds, never a deadline
// the code is measured against. ORBLY_E2E_WAIT_SCALE (scripts/run-tests sets it for a
// sanitizer tree and a loaded run) stretches them as it does the end-to-end scripts' waits.
inline constexpr int kXWaitMs = 10000;

inline int scaledWaitMs(int milliseconds) {
    return milliseconds * std::max(1, qEnvironmentVariableIntValue("ORBLY_E2E_WAIT_SCALE"));
}

inline bool waitUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, scaledWaitMs(kXWaitMs));
}

// Waits until the spy holds count emissions.
inline bool waitForCount(QSignalSpy& spy, qsizetype count) {
    return waitUntil([&] { return spy.count() >= count; });
}

// The first argument of the first emission that satisfies the predicate, waiting for it.
template <typename Value, typename Predicate>
std::optional<Value> waitForValue(QSignalSpy& spy, Predicate predicate) {
    std::optional<Value> found;
    (void)waitUntil([&] {
        for (const QList<QVariant>& arguments : spy) {
            const auto value = arguments.at(0).value<Value>();
            if (predicate(value)) {
                found = value;
                return true;
            }
        }
        return false;
    });
    return found;
}

}  // namespace orbly::testing
