#include "app/shell/released_view_sweep.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbly::test {
namespace {

// Releases close together share one sweep, and once it ran nothing stays scheduled: the
// idle app is not woken again. A later release sweeps again.
TEST(ReleasedViewSweep, SweepsOnceAfterABurstOfReleasesAndThenStaysQuiet) {
    QQmlEngine engine;
    ReleasedViewSweep sweep;
    sweep.setDelay(std::chrono::milliseconds(0));
    sweep.setEngine(&engine);
    std::vector<std::string> steps;
    sweep.setReleaseCaches([&steps] { steps.emplace_back("caches"); });
    sweep.returnFreedMemory = [&steps] { steps.emplace_back("heap"); };
    // Unreferenced, owned by the script engine: the sweep's collection takes it.
    QPointer<QObject> garbage = new QObject;
    engine.newQObject(garbage.data());

    sweep.schedule();
    sweep.schedule();
    sweep.schedule();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !steps.empty(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(steps, (std::vector<std::string>{"caches", "heap"}));
    EXPECT_FALSE(sweep.pending());
    EXPECT_TRUE(QTest::qWaitFor([&] { return garbage.isNull(); }, 5000));

    sweep.schedule();
    EXPECT_TRUE(sweep.pending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.size() == 4; }, 5000));
    EXPECT_FALSE(sweep.pending());
}

// The engine may go before the sweep runs (the app quitting): the sweep still returns
// the heap and touches no engine.
TEST(ReleasedViewSweep, AnEngineGoneBeforeTheSweepIsSkipped) {
    ReleasedViewSweep sweep;
    sweep.setDelay(std::chrono::milliseconds(0));
    int returned = 0;
    sweep.returnFreedMemory = [&returned] { ++returned; };
    {
        QQmlEngine engine;
        sweep.setEngine(&engine);
        sweep.schedule();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned == 1; }, 5000));
}

}  // namespace
}  // namespace orbly::test
