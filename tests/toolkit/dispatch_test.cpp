/*
 * Checks how handlers are run: dispatch turns a link error thrown by one into a message box, and
 * the receive gate holds back handlers that arrive while another is running, then runs them before
 * the outer call returns.
 */
#include <gtest/gtest.h>

#include "tests/support/fake_message_boxes.h"
#include "toolkit/dispatch.h"
#include "transport/link_error.h"
#include "transport/receive_gate.h"

TEST(Dispatch, ALinkErrorEndsTheHandlerAndShowsAnErrorBox) {
    FakeMessageBoxes boxes;
    bool after = false;
    dispatch([&] {
        // The box shows the message alone; the code 9 appears nowhere in it.
        throw SerialError("Unable to write to com port ttyS0", 9);
        after = true;
    });
    EXPECT_FALSE(after);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QByteArray("Unable to write to com port ttyS0"));
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::Ok);
}

TEST(Dispatch, AHandlerWithoutErrorShowsNothing) {
    FakeMessageBoxes boxes;
    int runs = 0;
    dispatch([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST(ReceiveGate, AHandlerArrivingDuringAnotherRunsAfterItInArrivalOrder) {
    ReceiveGate gate;
    QList<QByteArray> log;
    int a = 0, b = 0;
    gate.run(&a, [&] {
        log.append("a begins");
        gate.run(&b, [&] { log.append("b"); });
        gate.run(&a, [&] { log.append("a again"); });
        // Dropped, because b already has a handler waiting. The second one for a is kept, since a
        // is running but not yet waiting.
        gate.run(&b, [&] { log.append("b twice"); });
        log.append("a ends");
    });
    EXPECT_EQ(log, (QList<QByteArray>{"a begins", "a ends", "b", "a again"}));
    EXPECT_FALSE(gate.busy());
}

TEST(ReceiveGate, AnErrorInOneHandlerDoesNotStopThePendingOnes) {
    FakeMessageBoxes boxes;
    ReceiveGate gate;
    int a = 0, b = 0;
    bool bRan = false;
    gate.run(&a, [&] {
        // Queued before the throw, so it must still run although the handler that queued it fails;
        // the error ends in one box.
        gate.run(&b, [&] { bRan = true; });
        throw SerialError("boom", 1);
    });
    EXPECT_TRUE(bRan);
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_FALSE(gate.busy());
}
