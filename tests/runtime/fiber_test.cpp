#include <gtest/gtest.h>

#include <cfenv>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "runtime/fiber.h"

namespace {

// Fills a frame of its own at every level, so that a flow's stack holds values of its own
// deep down while it waits; returns their sum once the flow goes on.
int sumAcrossAWait(int depth, int base) {
    int values[64];
    std::iota(std::begin(values), std::end(values), base);
    if (depth == 0) {
        Fiber::yield();
    }
    const int below = depth > 0 ? sumAcrossAWait(depth - 1, base) : 0;
    return below + std::accumulate(std::begin(values), std::end(values), 0);
}

int expectedSum(int depth, int base) {
    return (depth + 1) * (64 * base + 63 * 64 / 2);
}

}  // namespace

TEST(Fiber, RunsUntilItWaitsAndGoesOnWhereItStopped) {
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
// dropped while they waited.
TEST(Fiber, ManyFlowsKeepTheirOwnStacksAsTheyComeAndGo) {
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<Fiber>> fibers;
        std::vector<int> sums(40, 0);
        for (int i = 0; i < 40; ++i) {
            fibers.push_back(std::make_unique<Fiber>(
                [&sums, i, round] { sums[i] = sumAcrossAWait(i % 8, i * 100 + round); }));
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
        }
    }
}
