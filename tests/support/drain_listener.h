#pragma once

#include <gtest/gtest.h>

#include "tests/support/wait.h"

// Drains posted events after each test, once its fixture is gone, so what a test or its
// fixture's members left posted never runs inside the next test.
class DrainAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { drainPostedEvents(); }
};
