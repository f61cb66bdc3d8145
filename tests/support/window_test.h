#pragma once

#include <gtest/gtest.h>

#include "app/U_zorv_config_main.h"
#include "app/window_set.h"
#include "link/U_connection.h"
#include "link/U_debug.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/wait.h"

// A fresh window set with scripted message boxes.
class WindowTest : public ::testing::Test {
protected:
    void TearDown() override { drainPostedEvents(); }

    FakeMessageBoxes boxes;
    WindowSet windows;

    TF_zorv_config_main& main() { return *F_zorv_config_main; }
    TF_Connection& conn() { return *F_Connection; }
    TF_Debug& debug() { return *F_Debug; }
};
