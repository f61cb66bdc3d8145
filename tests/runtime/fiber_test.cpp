#include <gtest/gtest.h>

#include <cfenv>
#include <functional>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/fiber.h"

namespace {

// Counts its destructions: what a frame owns is given back when the fiber unwinds.
struct Owned {
    int* released;
    ~Owned() { ++*released; }
};

// Fills a frame of its own at every level, so that a flow's stack holds values of its own
// deep down while it waits; returns their sum once the flow goes on.
int sumAcrossAWait(int depth, int base, int* released) {
    const Owned owned{released};
    int values[64];
    std::iota(std::begin(values), std::end(values), base);
    if (depth == 0) {
        Fiber::yield();
    }
    const int below = depth > 0 ? sumAcrossAWait(depth - 1, base, released) : 0;
    return below + std::accumulate(std::begin(values), std::end(values), 0);
}

int expectedSum(int depth, int base) {
    return (depth + 1) * (64 * base + 63 * 64 / 2);
}

}  // namespace

TEST(Fiber, RunsUntilItWaitsAndGoesOnWhereItStopped) {
    const int before = Fiber::count();
    std::vector<int> steps;
    Fiber fiber([&] {
        steps.push_back(1);
        EXPECT_NE(Fiber::current(), nullptr);
        Fiber::yield();
        steps.push_back(2);
        Fiber::yield();
        steps.push_back(3);
    });
    EXPECT_EQ(Fiber::current(), nullptr);
    fiber.resume();
    EXPECT_EQ(steps, std::vector<int>{1});
    EXPECT_EQ(Fiber::current(), nullptr);
    fiber.resume();
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
    EXPECT_FALSE(fiber.finished());
    fiber.resume();
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(fiber.finished());
    fiber.resume();
    EXPECT_EQ(steps.size(), 3u);
    EXPECT_FALSE(fiber.failure());
    // Counted until destroyed, ended or not.
    EXPECT_EQ(Fiber::count(), before + 1);
    {
        const Fiber another([] {});
        EXPECT_EQ(Fiber::count(), before + 2);
    }
    EXPECT_EQ(Fiber::count(), before + 1);
}

// The floating-point rounding mode is a flow's own, as a call keeps it: a flow that changes it
// and waits leaves the caller's untouched, and finds its own again when it goes on.
TEST(Fiber, EachFlowKeepsItsOwnRoundingMode) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    int seenInside = -1;
    Fiber fiber([&] {
        std::fesetround(FE_UPWARD);
        Fiber::yield();
        seenInside = std::fegetround();
        std::fesetround(FE_TONEAREST);
    });
    fiber.resume();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    std::fesetround(FE_DOWNWARD);
    fiber.resume();
    EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
    std::fesetround(FE_TONEAREST);
    EXPECT_TRUE(fiber.finished());
    EXPECT_EQ(seenInside, FE_UPWARD);
}

TEST(Fiber, YieldOutsideAnyFiberAndResumeFromInsideOneDoNothing) {
    Fiber::yield();
    bool innerRan = false;
    Fiber inner([&] { innerRan = true; });
    Fiber outer([&] { inner.resume(); });
    outer.resume();
    EXPECT_TRUE(outer.finished());
    EXPECT_FALSE(innerRan);
    inner.resume();
    EXPECT_TRUE(innerRan);
}

TEST(Fiber, WhatTheBodyThrowsEndsItAndIsKept) {
    Fiber fiber([] {
        Fiber::yield();
        throw std::runtime_error("gateway gone");
    });
    fiber.resume();
    EXPECT_FALSE(fiber.failure());
    fiber.resume();
    EXPECT_TRUE(fiber.finished());
    ASSERT_TRUE(fiber.failure());
    EXPECT_THROW(std::rethrow_exception(fiber.failure()), std::runtime_error);
}

TEST(Fiber, WakeTellsWhoeverResumesItUntilItEnds) {
    int wakes = 0;
    Fiber fiber([] { Fiber::yield(); });
    fiber.wake();
    fiber.onWake = [&] { ++wakes; };
    fiber.wake();
    EXPECT_EQ(wakes, 1);
    fiber.resume();
    fiber.resume();
    ASSERT_TRUE(fiber.finished());
    fiber.wake();
    EXPECT_EQ(wakes, 1);
}

// Flows that wait in turns each keep their own stack, also on the stacks of flows that were
// destroyed while they waited; every frame of every flow gives back what it owns.
TEST(Fiber, ManyFlowsKeepTheirOwnStacksAsTheyComeAndGo) {
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<Fiber>> fibers;
        std::vector<int> sums(40, 0);
        std::vector<int> released(40, 0);
        for (int i = 0; i < 40; ++i) {
            fibers.push_back(std::make_unique<Fiber>([&sums, &released, i, round] {
                sums[i] = sumAcrossAWait(i % 8, i * 100 + round, &released[i]);
            }));
        }
        for (auto& fiber : fibers) {
            fiber->resume();
        }
        // Every third flow is dropped while it waits; the others go on in reverse order.
        for (int i = 39; i >= 0; --i) {
            if (i % 3 == 0) {
                fibers[i].reset();
            } else {
                fibers[i]->resume();
                EXPECT_TRUE(fibers[i]->finished());
            }
        }
        for (int i = 0; i < 40; ++i) {
            EXPECT_EQ(sums[i], i % 3 == 0 ? 0 : expectedSum(i % 8, i * 100 + round))
                << "round " << round << ", flow " << i;
            EXPECT_EQ(released[i], i % 8 + 1) << "round " << round << ", flow " << i;
        }
    }
}

// A flow destroyed while it waits is unwound where it waits: its destructors run inside it (it
// is the current fiber for them), and nothing after the wait does. One never started runs
// nothing at all.
TEST(Fiber, AFlowDestroyedWhileItWaitsRunsItsDestructorsAndNothingMore) {
    struct Watched {
        std::vector<const char*>& seen;
        Fiber*& currentThen;
        ~Watched() {
            seen.push_back("destructor");
            currentThen = Fiber::current();
        }
    };
    std::vector<const char*> seen;
    Fiber* currentThen = nullptr;
    auto fiber = std::make_unique<Fiber>([&] {
        const Watched watched{seen, currentThen};
        seen.push_back("waits");
        Fiber::yield();
        seen.push_back("went on");
    });
    Fiber* const destroyed = fiber.get();
    fiber->resume();
    fiber.reset();
    EXPECT_EQ(seen, (std::vector<const char*>{"waits", "destructor"}));
    EXPECT_EQ(currentThen, destroyed);
    EXPECT_EQ(Fiber::current(), nullptr);

    bool ran = false;
    std::make_unique<Fiber>([&] { ran = true; }).reset();
    EXPECT_FALSE(ran);
}

// A flow destroyed from inside another flow unwinds as well, and the other goes on.
TEST(Fiber, AFlowCanBeDestroyedFromInsideAnother) {
    int released = 0;
    auto waiting = std::make_unique<Fiber>([&] {
        sumAcrossAWait(3, 1, &released);
        ADD_FAILURE() << "went on after it was destroyed";
    });
    waiting->resume();
    bool wentOn = false;
    Fiber destroyer([&] {
        Fiber* const self = Fiber::current();
        waiting.reset();
        EXPECT_EQ(Fiber::current(), self);
        Fiber::yield();
        wentOn = true;
    });
    destroyer.resume();
    EXPECT_EQ(released, 4);
    destroyer.resume();
    EXPECT_TRUE(wentOn);
    EXPECT_TRUE(destroyer.finished());
}

// Flows that throw and catch between their waits, in turns, each see only their own
// exceptions; one kept as a pointer across a wait is rethrown intact after it.
TEST(Fiber, FlowsThatThrowBetweenTheirWaitsKeepTheirOwnExceptions) {
    std::vector<std::string> caught;
    const auto flow = [&caught](const std::string& name) {
        return [&caught, name] {
            std::exception_ptr kept;
            for (int round = 0; round < 3; ++round) {
                try {
                    throw std::runtime_error(name + " " + std::to_string(round));
                } catch (const std::runtime_error&) {
                    kept = std::current_exception();
                }
                Fiber::yield();
                try {
                    std::rethrow_exception(kept);
                } catch (const std::runtime_error& e) {
                    caught.push_back(e.what());
                }
            }
        };
    };
    Fiber first(flow("first"));
    Fiber second(flow("second"));
    while (!first.finished() || !second.finished()) {
        first.resume();
        second.resume();
    }
    EXPECT_EQ(caught, (std::vector<std::string>{"first 0", "second 0", "first 1", "second 1",
                                                "first 2", "second 2"}));
    EXPECT_FALSE(first.failure());
    EXPECT_FALSE(second.failure());
}

// Waiting while an exception is being handled would hand this thread's record of it to the
// next flow: it stops the program with a message instead.
TEST(FiberDeathTest, WaitingWhileAnExceptionIsHandledStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct WaitsWhenDestroyed {
        ~WaitsWhenDestroyed() { Fiber::yield(); }
    };
    const struct {
        const char* name;
        std::function<void()> body;
    } cases[] = {
        {"inside a catch block",
         [] {
             try {
                 throw std::runtime_error("lost link");
             } catch (const std::exception&) {
                 Fiber::yield();
             }
         }},
        {"in a destructor during a throw",
         [] {
             const WaitsWhenDestroyed waits;
             throw std::runtime_error("lost link");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                Fiber fiber(c.body);
                fiber.resume();
            },
            "a flow waited while an exception is being handled");
    }
}
