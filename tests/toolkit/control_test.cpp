/*
 * Checks the toolkit's controls and timer without a real window: values are set on forms, fields,
 * grids, memos and tabs, and signal spies count what each control reports. The rule running
 * through the tests is that a control reports a real change once, under the aspect that changed,
 * and stays silent when the value is the one it already has. Grids and memos report their contents
 * through signals of their own, apart from the general one. The other tests cover handlers, which
 * are plain function members called on a click, a key, a timer tick or a change of page.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>
#include <functional>

#include "tests/support/fake_message_boxes.h"
#include "tests/support/wait.h"
#include "toolkit/controls.h"
#include "toolkit/timer.h"

TEST(Control, AssigningTheValueItHasNotifiesNothing) {
    Form form("F");
    Button button(&form, "B");
    QSignalSpy spy(button.events(), &ControlEvents::changed);
    button.setCaption("Go");
    button.setCaption("Go");
    button.setEnabled(true);
    button.setVisible(true);
    // Only the first caption counts: the second repeats it, and a new button is already enabled
    // and visible.
    EXPECT_EQ(spy.count(), 1);
    button.hide();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(button.visible());
}

// The text is split at its dots into four slots of three characters, filled from the left and
// padded with blanks, 15 characters in all. A piece that is too long is cut and a fifth piece is
// dropped: "1234.5.6.7.8" becomes "123.5  .6  .7  ". An empty piece keeps its slot, so the 3 in
// "1..3" stays third. Nothing is checked for being a number here: "abc" fills a slot as it is.
TEST(Control, AnAddressFieldLaysEachPieceIntoItsSlot) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"", "   .   .   .   "},
        {"10.1.2.3", "10 .1  .2  .3  "},
        {"192.168.100.200", "192.168.100.200"},
        {"1234.5.6.7.8", "123.5  .6  .7  "},
        {"1..3", "1  .   .3  .   "},
        {"...", "   .   .   .   "},
        {"abc", "abc.   .   .   "},
        {" 1. 2", " 1 . 2 .   .   "},
        {"   .   .   .   ", "   .   .   .   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Edit::alignToAddress(c.text), QByteArray(c.shown));
        Form form("F");
        Edit edit(&form, "E");
        // With the mask on, setText must store exactly what the static function returns, so both
        // ways are checked against the same table.
        edit.setAddressMask(true);
        edit.setText(c.text);
        EXPECT_EQ(edit.text(), QByteArray(c.shown));
    }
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
    // The search goes deeper than direct children: the button belongs to the panel, yet the form
    // finds it.
    EXPECT_EQ(form.findControl<Button>("B"), &button);
    // The type must fit as well as the name. "B" is a button, so asking for an Edit of that name
    // gives null.
    EXPECT_EQ(form.findControl<Edit>("B"), nullptr);
    EXPECT_EQ(panel.findControl("E"), &edit);
}

TEST(Control, ClickRunsTheHandlerOnlyWhileTheButtonCanBePressed) {
    Form form("F");
    Button button(&form, "B");
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    button.click();
    button.setEnabled(false);
    button.click();
    // Enabled again before it is hidden, so the third click fails for being invisible and for no
    // other reason.
    button.setEnabled(true);
    button.hide();
    button.click();
    EXPECT_EQ(clicks, 1);
}

// The handler gets the key by reference and keyPress returns what it left there. Zero means the
// key was swallowed; without a handler, or with one that leaves it alone, the key comes back
// unchanged.
TEST(Control, KeyPressHandlerCanChangeOrSwallowTheKey) {
    Form form("F");
    Edit edit(&form, "E");
    EXPECT_EQ(edit.keyPress('a'), 'a');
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
    QSignalSpy appended(memo.events(), &MemoEvents::lineAppended);
    QSignalSpy reset(memo.events(), &MemoEvents::linesReset);
    memo.append("one");
    // An empty line is still a line: it shows in the joined text as two line breaks in a row.
    memo.append("");
    memo.append("three");
    EXPECT_EQ(memo.lines(), (QList<QByteArray>{"one", "", "three"}));
    EXPECT_EQ(memo.text(), QByteArray("one\n\nthree"));
    EXPECT_EQ(appended.count(), 3);
    memo.clear();
    EXPECT_TRUE(memo.lines().isEmpty());
    EXPECT_EQ(reset.count(), 1);
    // Clearing an empty memo changes nothing, so the reset count stays at 1.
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
    // Closing does not destroy the form, which can still be asked for its state afterwards.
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
        // The timer is stopped from inside its own handler, which must hold at once: no fourth
        // tick may follow.
        if (++ticks == 3) {
            timer.stop();
        }
    };
    timer.start();
    EXPECT_TRUE(timer.enabled());
    ASSERT_TRUE(waitUntil([&] { return ticks >= 3; }));
    EXPECT_FALSE(timer.enabled());
    // At an interval of 1 ms, 30 ms is ample time for a further tick to show itself.
    pumpFor(30);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(timer.interval(), 1);
}

TEST(Control, EachChangeNamesTheAspectItChanged) {
    Form form("F");
    Label label(&form, "L");
    Edit edit(&form, "E");
    CheckBox check(&form, "C");
    RadioGroup group(&form, "R");
    StringGrid grid(&form, "G", 3);
    Gauge gauge(&form, "Ga");
    Memo memo(&form, "M");
    using A = Control::Aspect;
    // One change to one control, and the aspect its signal must carry.
    struct Case {
        const char* name;
        Control* control;
        std::function<void()> change;
        A aspect;
    };
    // The cases share their controls and run in this order, so each must set something the control
    // does not hold yet, or no signal comes. "item index" also relies on "items" before it: index
    // 1 exists only once "a" and "b" are there.
    const Case cases[] = {
        {"bounds", &label, [&] { label.setBounds(1, 2, 3, 4); }, A::Geometry},
        {"top", &label, [&] { label.setTop(9); }, A::Geometry},
        {"align", &label, [&] { label.setAlign(Control::Align::Top); }, A::Geometry},
        {"caption", &label, [&] { label.setCaption("x"); }, A::Caption},
        {"enabled", &label, [&] { label.setEnabled(false); }, A::Enabled},
        {"visible", &label, [&] { label.hide(); }, A::Visible},
        {"font", &label,
         [&] {
             label.setFont({FontHint::Monospace, 12, true, {}});
         },
         A::Font},
        {"color", &label, [&] { label.setColor(ColorHint::custom(rgb(1, 2, 3))); }, A::Color},
        {"auto size", &label, [&] { label.setAutoSize(false); }, A::Options},
        {"edit text", &edit, [&] { edit.setText("typed"); }, A::Text},
        {"password", &edit, [&] { edit.setPassword(true); }, A::Options},
        {"checked", &check, [&] { check.setChecked(true); }, A::Value},
        {"items", &group,
         [&] {
             group.setItems({"a", "b"});
         },
         A::Items},
        {"item index", &group, [&] { group.setItemIndex(1); }, A::Value},
        {"row count", &grid, [&] { grid.setRowCount(4); }, A::Rows},
        {"row height", &grid, [&] { grid.setRowHeight(20); }, A::Options},
        {"progress", &gauge, [&] { gauge.setProgress(40); }, A::Value},
        {"read-only", &memo, [&] { memo.setReadOnly(true); }, A::Options},
        {"line limit", &memo, [&] { memo.setMaxLines(5); }, A::Options},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new spy for each case counts that case's change alone, not those made earlier to the
        // same control.
        QSignalSpy spy(c.control->events(), &ControlEvents::changed);
        c.change();
        // Stops the test when the count is wrong, because the next line reads the first signal.
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy[0][0].value<Control::Aspect>(), c.aspect);
    }
}

// Growing a grid and filling it are separate reports: row counts go to changed as Rows, while a
// cell's text goes to cellChanged with its column and row.
TEST(Control, AGridGrownRowByRowReportsRowsAndCellsApart) {
    Form form("F");
    StringGrid grid(&form, "G", 3);
    QSignalSpy changes(grid.events(), &ControlEvents::changed);
    QSignalSpy cells(grid.events(), &StringGridEvents::cellChanged);
    grid.setRowCount(2);
    grid.setCell(2, 1, "1001");
    grid.setRowCount(3);
    // The two row counts make two changes; the cell written between them adds none.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[1][0].value<Control::Aspect>(), Control::Aspect::Rows);
    ASSERT_EQ(cells.count(), 1);
    EXPECT_EQ(cells[0], (QList<QVariant>{2, 1}));
    EXPECT_EQ(grid.cell(2, 1), QByteArray("1001"));
    EXPECT_EQ(grid.cell(2, 2), QByteArray());
    // Shrinking to one row discards row 1 with its text, so growing again must not bring "1001"
    // back.
    grid.setRowCount(1);
    grid.setRowCount(2);
    EXPECT_EQ(grid.cell(2, 1), QByteArray()) << "a dropped row comes back empty";
}

TEST(Control, AGridSetsACellInEveryRowWithTheKeyAndReportsOnlyChanges) {
    Form form("F");
    StringGrid grid(&form, "G", 3);
    grid.setRowCount(5);
    for (const auto& [row, key] : {std::pair{0, "0/0"}, {1, "0/0"}, {2, "0/00"}, {3, "0/0"}}) {
        grid.setCell(0, row, key);
    }
    grid.setCell(2, 3, "1001");
    QSignalSpy cells(grid.events(), &StringGridEvents::cellChanged);
    // Looks for "0/0" in column 0 from row 1 on and writes "1001" into column 2 of each match. Row
    // 0 matches but lies before the first row, row 2 has "0/00", row 3 holds the text already and
    // row 4 has no key, so only row 1 changes.
    grid.setCellsWhere(0, "0/0", 2, "1001", 1);
    ASSERT_EQ(cells.count(), 1) << "row 3 held the text already";
    EXPECT_EQ(cells[0], (QList<QVariant>{2, 1}));
    EXPECT_EQ(grid.cell(2, 0), QByteArray()) << "rows before the first are left alone";
    EXPECT_EQ(grid.cell(2, 1), QByteArray("1001"));
    EXPECT_EQ(grid.cell(2, 2), QByteArray()) << "only the whole key matches";
    EXPECT_EQ(grid.cell(2, 4), QByteArray());
    // The grid has columns 0 to 2, so 3 is no column to write and -1 is no column to search. Both
    // calls must return without touching a cell.
    grid.setCellsWhere(0, "0/0", 3, "x", 0);
    grid.setCellsWhere(-1, "0/0", 2, "x", 0);
    EXPECT_EQ(cells.count(), 1) << "a column outside the grid changes nothing";
}

// Texts are compared by their whole length and content. A trailing blank or a zero byte makes a
// difference, so "a" with a zero byte after it is not "a", while an empty and a null QByteArray
// count as the same text.
TEST(Control, AGridCellReportsEveryChangeOfItsText) {
    struct Case {
        QByteArray before, after;
        bool changes;
    };
    const Case cases[] = {
        {"0/0", "0/0", false},
        {"0/0", "0/1", true},
        {"0/0", "0/0 ", true},
        {"abcdefg", "abcdefg", false},
        {"abcdefg", "abcdefgh", true},
        {"port-0/0/0", "port-0/0/0", false},
        {"port-0/0/0", "port-0/0/1", true},
        {QByteArray("a\0", 2), "a", true},
        {"", QByteArray(), false},
        {"x", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.before + " -> " + c.after).toStdString());
        Form form("F");
        StringGrid grid(&form, "G", 2);
        grid.setRowCount(2);
        grid.setCell(1, 1, c.before);
        // Column 0 keeps the old text as a key for the last step, while column 1 receives the new
        // one.
        grid.setCell(0, 1, c.before);
        QSignalSpy cells(grid.events(), &StringGridEvents::cellChanged);
        grid.setCell(1, 1, c.after);
        EXPECT_EQ(cells.count(), c.changes ? 1 : 0);
        EXPECT_EQ(grid.cell(1, 1), c.after);
        // Finds row 1 only if old and new text are the same. For "0/0" to "0/1", column 0 still
        // holds "0/0", so the key "0/1" misses and the cell keeps "0/1"; for "0/0" to "0/0" it is
        // overwritten with "set". An empty key also matches the untouched row 0, which the check
        // below does not look at.
        grid.setCellsWhere(0, c.after, 1, "set", 0);
        EXPECT_EQ(grid.cell(1, 1), c.changes ? QByteArray(c.after) : QByteArray("set"))
            << "a key matches only the very same text";
    }
}

TEST(Control, AMemoKeepsOnlyItsNewestLines) {
    Form form("F");
    Memo memo(&form, "M");
    EXPECT_EQ(memo.maxLines(), Memo::kDefaultMaxLines);
    QSignalSpy appended(memo.events(), &MemoEvents::lineAppended);
    // With a limit of N, the lines are numbered 0 to 3N + 6 and the last N remain, from 2N + 7 on.
    // Lines pushed out were still announced when they came, so the append count is the full flood.
    const int flood = 3 * Memo::kDefaultMaxLines + 7;
    for (int i = 0; i < flood; ++i) {
        memo.append(QByteArray::number(i));
    }
    EXPECT_EQ(appended.count(), flood);
    ASSERT_EQ(memo.lines().size(), Memo::kDefaultMaxLines);
    EXPECT_EQ(memo.lines().first(), QByteArray::number(flood - Memo::kDefaultMaxLines));
    EXPECT_EQ(memo.lines().last(), QByteArray::number(flood - 1));

    QSignalSpy reset(memo.events(), &MemoEvents::linesReset);
    // A lower limit takes effect at once, dropping the oldest lines and reporting a single reset.
    memo.setMaxLines(3);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(memo.lines(),
              (QList<QByteArray>{QByteArray::number(flood - 3), QByteArray::number(flood - 2),
                                 QByteArray::number(flood - 1)}));
    // The limit holds for a whole text too: of five lines the last three stay.
    memo.setText("a\nb\nc\nd\ne");
    EXPECT_EQ(memo.lines(), (QList<QByteArray>{"c", "d", "e"}));
    memo.append("f");
    EXPECT_EQ(memo.lines(), (QList<QByteArray>{"d", "e", "f"}));
    // A limit below one is raised to one, so the memo still keeps its newest line.
    memo.setMaxLines(0);
    EXPECT_EQ(memo.maxLines(), 1);
    EXPECT_EQ(memo.lines(), QList<QByteArray>{"f"});
}

// The operator steps through the pages whose tabs are shown, round from the last to the
// first and back; each step notifies, as a pick of a tab does, and a program's change does not.
TEST(Control, APageControlStepsOverHiddenTabsRoundTheEnds) {
    Form window("window");
    PageControl pages(&window, "pages");
    TabSheet hidden(&pages, "hidden"), first(&pages, "first"), second(&pages, "second"),
        last(&pages, "last");
    // The hidden tab stands before the first shown one, so stepping round either end has to pass
    // over it: forward from last to first, and back from first to last.
    hidden.setTabVisible(false);
    int changes = 0;
    pages.OnChange = [&] { ++changes; };
    pages.setActivePage(&first);
    EXPECT_EQ(changes, 0);
    // Each row starts from the page the row before it reached, so their order matters.
    const struct {
        int step;
        TabSheet* then;
    } steps[] = {{1, &second}, {1, &last}, {1, &first}, {-1, &last}, {-1, &second}, {-1, &first}};
    int expectedChanges = 0;
    for (const auto& s : steps) {
        pages.selectNextPage(s.step);
        EXPECT_EQ(pages.activePage(), s.then) << s.then->name().constData();
        EXPECT_EQ(changes, ++expectedChanges);
    }
    // One page shown: nowhere to step to, nothing to notify.
    second.setTabVisible(false);
    last.setTabVisible(false);
    pages.selectNextPage(1);
    EXPECT_EQ(pages.activePage(), &first);
    EXPECT_EQ(changes, expectedChanges);
}
