#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <vector>

#include "runtime/event_pump.h"
#include "runtime/fiber.h"
#include "runtime/tick_counter.h"
#include "tests/support/wait.h"

namespace {

// Resumes its fiber whenever the fiber is woken, as the fleet's pool does, on the next turn of
// the loop; counts the wakes.
struct WokenFlow {
    explicit WokenFlow(std::function<void()> body) : fiber(std::make_unique<Fiber>(body)) {
        fiber->onWake = [this] {
            ++wakes;
            QMetaObject::invokeMethod(
                &context, [this] { fiber->resume(); }, Qt::QueuedConnection);
        };
    }
    QObject context;
    std::unique_ptr<Fiber> fiber;
    int wakes = 0;
};

}  // namespace

// A flow's wait ends by its own timer: it is woken once, when the time is up, and by nothing
// else while nothing happens.
TEST(FiberWait, AWaitIsWokenByItsOwnTimerOnly) {
    std::vector<quint32> waited;
    WokenFlow flow([&] {
        const quint32 start = tickCount();
        waitForEvents(30);
        waited.push_back(tickCount() - start);
        waitForEvents(60000);
        waited.push_back(tickCount() - start);
    });
    flow.fiber->resume();
    ASSERT_TRUE(waitUntil([&] { return waited.size() == 1; }));
    EXPECT_GE(waited[0], 25u);
    EXPECT_EQ(flow.wakes, 1);
    // Nothing wakes the long wait: no tick looks at it in between.
    pumpFor(200);
    EXPECT_EQ(flow.wakes, 1);
    EXPECT_EQ(waited.size(), 1u);
    // Whatever it waits for wakes it sooner.
    flow.fiber->wake();
    ASSERT_TRUE(waitUntil([&] { return flow.fiber->finished(); }));
    EXPECT_EQ(waited.size(), 2u);
}

// Waiting for a time handles a wake that comes early by waiting for the rest.
TEST(FiberWait, HandlingEventsForATimeWaitsOutEarlyWakes) {
    bool done = false;
    quint32 waited = 0;
    WokenFlow flow([&] {
        const quint32 start = tickCount();
        handleEventsFor(100);
        waited = tickCount() - start;
        done = true;
    });
    flow.fiber->resume();
    flow.fiber->wake();
    flow.fiber->wake();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_GE(waited, 100u);
    EXPECT_GE(flow.wakes, 3);
}

// A flow destroyed while it waits takes its timer with it: nothing wakes it afterwards.
TEST(FiberWait, AFlowDestroyedWhileItWaitsIsNeverWoken) {
    bool wentOn = false;
    WokenFlow flow([&] {
        waitForEvents(20);
        wentOn = true;
    });
    flow.fiber->resume();
    flow.fiber.reset();
    pumpFor(100);
    EXPECT_EQ(flow.wakes, 0);
    EXPECT_FALSE(wentOn);
}
