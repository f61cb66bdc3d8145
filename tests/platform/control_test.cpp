/*
 * Drives the controls and the timer by direct calls and reads the outcome from their state, their
 * handlers or signal spies. Each test builds its tree on the stack with the parent declared first,
 * so children are destroyed before the parent that would otherwise delete them. Only the timer
 * test has to wait for time to pass.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>

#include "platform/controls.h"
#include "platform/timer.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/wait.h"

TEST(Control, AssigningTheValueItHasNotifiesNothing) {
    Form form("F");
    Button button(&form, "B");
    QSignalSpy spy(&button, &Control::changed);
    button.setCaption("Go");
    button.setCaption("Go");
    // A new button is already enabled and visible, so these calls change nothing; of the four
    // assignments only the first caption counts.
    button.setEnabled(true);
    button.setVisible(true);
    EXPECT_EQ(spy.count(), 1);
    button.hide();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(button.visible());
}

TEST(Control, ChildrenKnowTheirParentAndOrder) {
    Form form("F");
    Panel panel(&form, "P");
    Edit edit(&panel, "E");
    Button button(&panel, "B");
    EXPECT_EQ(edit.parentControl(), &panel);
    ASSERT_EQ(panel.children().size(), 2);
    EXPECT_EQ(panel.children()[0], &edit);
    EXPECT_EQ(panel.children()[1], &button);
    // The search goes down through the panel and matches the name given to the constructor.
    EXPECT_EQ(form.findChild<Button*>("B"), &button);
}

TEST(Control, ClickRunsTheHandlerOnlyWhileTheButtonCanBePressed) {
    Form form("F");
    Button button(&form, "B");
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    button.click();
    button.setEnabled(false);
    button.click();
    button.setEnabled(true);
    // Enabled again first, so that being hidden is the only reason left to ignore the last click.
    button.hide();
    button.click();
    EXPECT_EQ(clicks, 1);
}

TEST(Control, KeyPressHandlerCanChangeOrSwallowTheKey) {
    Form form("F");
    Edit edit(&form, "E");
    EXPECT_EQ(edit.keyPress('a'), 'a');
    // The handler gets the key by reference, and keyPress returns what it leaves there: 0 for a
    // swallowed key.
    edit.OnKeyPress = [](char& key) {
        if (key == 'x') {
            key = 0;
        }
    };
    EXPECT_EQ(edit.keyPress('x'), 0);
    EXPECT_EQ(edit.keyPress('\r'), '\r');
}

TEST(Control, MemoKeepsLinesAndReportsAppendsAndResets) {
    Form form("F");
    Memo memo(&form, "M");
    QSignalSpy appended(&memo, &Memo::lineAppended);
    QSignalSpy reset(&memo, &Memo::linesReset);
    memo.append("one");
    memo.append("");
    memo.append("three");
    EXPECT_EQ(memo.lines(), (QList<QByteArray>{"one", "", "three"}));
    // Newlines stand between lines only, so the empty second line shows as two in a row.
    EXPECT_EQ(memo.text(), QByteArray("one\n\nthree"));
    EXPECT_EQ(appended.count(), 3);
    memo.clear();
    EXPECT_TRUE(memo.lines().isEmpty());
    EXPECT_EQ(reset.count(), 1);
    // Clearing an empty memo changes nothing and is not reported.
    memo.clear();
    EXPECT_EQ(reset.count(), 1);
    memo.setText("a\nb");
    EXPECT_EQ(memo.lines(), (QList<QByteArray>{"a", "b"}));
}

TEST(Control, FormsStartHiddenAndCloseByHiding) {
    Form form("F");
    EXPECT_FALSE(form.visible());
    form.show();
    EXPECT_TRUE(form.visible());
    form.close();
    EXPECT_FALSE(form.visible());
}

TEST(Timer, RunsItsHandlerWhileEnabledAndStopsWhenDisabled) {
    FakeMessageBoxes boxes;
    QObject owner;
    Timer timer(&owner, "T", 1);
    EXPECT_FALSE(timer.enabled());
    int ticks = 0;
    timer.OnTimer = [&] {
        if (++ticks == 3) {
            timer.stop();
        }
    };
    timer.start();
    EXPECT_TRUE(timer.enabled());
    ASSERT_TRUE(waitUntil([&] { return ticks >= 3; }));
    EXPECT_FALSE(timer.enabled());
    // Time enough for a 1 ms timer to tick again, had the stop from inside its own handler not
    // held.
    pumpFor(30);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(timer.interval(), 1);
}
