/*
 * Checks what a change costs the view and that model and widgets still agree afterwards. The first
 * tests read the view's counters around a step, to see that it restyles, lays out or loads grid
 * rows no more than it must. The text area tests flood the console with lines and compare the
 * model's limited list with the document on screen, and the growth in memory with a bound. The
 * last test types, pastes and inserts text into fields of several forms and expects characters
 * outside CP949 to be dropped on both sides.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <functional>

#include "app/U_login.h"
#include "tests/support/main_window_test.h"
#include "tests/support/process_memory.h"
#include "toolkit/text_codec.h"
#include "view/form_window.h"
#include "view/grid_widget.h"
#include "view/view_counters.h"

namespace {

// What the view did during one step, from its counters.
struct Work {
    quint64 styles, layouts, gridRowsLoaded;
};

Work workDuring(const std::function<void()>& step) {
    // Taken as a copy, so that it keeps the old values while the step moves the counters on; the
    // counters are not reset, only subtracted.
    const ViewCounters before = viewCounters();
    step();
    const ViewCounters& after = viewCounters();
    return {after.styles - before.styles, after.layouts - before.layouts,
            after.gridRowsLoaded - before.gridRowsLoaded};
}

class ChangeCostTest : public MainWindowTest {};

}  // namespace

TEST_F(ChangeCostTest, TypingIntoAnEditNeitherRestylesNorLaysOut) {
    showPage(main().Tab_VoIP);
    auto* edit = widget<QLineEdit>("ED_H323_ID");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    const Work typing = workDuring([&] { QTest::keyClicks(edit, "front-desk"); });
    // Shows that the keys arrived; zero counts alone would also come from typing that did nothing.
    EXPECT_EQ(main().ED_H323_ID.text(), QByteArray("front-desk"));
    EXPECT_EQ(typing.styles, 0u);
    EXPECT_EQ(typing.layouts, 0u);
    // The other direction, from model to widget, has to be as cheap.
    const Work assigning = workDuring([&] { main().ED_H323_ID.setText("lobby"); });
    EXPECT_EQ(edit->text(), QString("lobby"));
    EXPECT_EQ(assigning.styles, 0u);
    EXPECT_EQ(assigning.layouts, 0u);
}

TEST_F(ChangeCostTest, EachAspectCostsOnlyItsOwnWork) {
    Button& save = main().BB_Save;
    auto* button = widget<QPushButton>("BB_Save");
    ASSERT_NE(button, nullptr);
    struct Case {
        const char* name;
        std::function<void()> change;
        quint64 styles, layouts;
        // Asked after the change, so that a low count can't come from a change that failed to
        // reach the button.
        std::function<bool()> shown;
    };
    // The cases run in order on the same button, and what one sets stays for the next. Hiding or
    // showing comes last, so the earlier cases work on the button as the form shows it.
    const Case cases[] = {
        {"caption", [&] { save.setCaption("Keep"); }, 0, 0,
         [&] { return button->text() == QString("Keep"); }},
        {"enabled", [&] { save.setEnabled(!save.enabled()); }, 0, 0,
         [&] { return button->isEnabled() == save.enabled(); }},
        {"font",
         [&] {
             save.setFont({FontHint::Monospace, 15, true, {}});
         },
         1, 0, [&] { return button->font().bold() && button->font().pixelSize() == 15; }},
        {"colour", [&] { save.setColor(ColorHint::custom(rgb(200, 10, 10))); }, 1, 0,
         [&] { return button->autoFillBackground(); }},
        {"place", [&] { save.setBounds(270, 5, 80, 26); }, 0, 1,
         [&] { return button->geometry() == QRect(270, 5, 80, 26); }},
        {"visible", [&] { save.setVisible(!save.visible()); }, 0, 1,
         [&] { return button->isVisible() == save.visible(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Work work = workDuring(c.change);
        EXPECT_EQ(work.styles, c.styles);
        EXPECT_EQ(work.layouts, c.layouts);
        EXPECT_TRUE(c.shown());
    }
}

TEST_F(ChangeCostTest, AGridBuildsOnlyTheRowsAddedToIt) {
    showPage(main().Tab_VoIP);
    StringGrid& model = main().SG_VoIP_Phone_number;
    auto* grid = widget<GridWidget>("SG_VoIP_Phone_number");
    ASSERT_NE(grid, nullptr);
    const int start = model.rowCount();
    constexpr int kAdded = 3000;
    const Work growing = workDuring([&] {
        // Rows are added one at a time, as this is where reloading the whole grid would show: 3000
        // steps would then load over 4.5 million rows, not 3000.
        for (int i = 0; i < kAdded; ++i) {
            model.setRowCount(model.rowCount() + 1);
            // The model takes column first, then row, whereas the widget's item() takes row first.
            // The values run from 1000 to 3999, the last in row start + 2999.
            model.setCell(2, model.rowCount() - 1, QByteArray::number(1000 + i));
        }
    });
    EXPECT_EQ(growing.gridRowsLoaded, quint64(kAdded));
    ASSERT_EQ(grid->rowCount(), start + kAdded);
    EXPECT_EQ(grid->item(start + kAdded - 1, 2)->text(), QString::number(1000 + kAdded - 1));
    EXPECT_EQ(grid->rowHeight(start + kAdded - 1), model.rowHeight());

    // Leaves just the first of the added rows, at index start with the value 1000. Removing rows
    // must not load any of those that remain.
    const Work cutting = workDuring([&] { model.setRowCount(start + 1); });
    EXPECT_EQ(cutting.gridRowsLoaded, 0u);
    EXPECT_EQ(grid->rowCount(), start + 1);
    EXPECT_EQ(grid->item(start, 2)->text(), QString("1000"));
}

namespace {

class TextAreaTest : public WindowTest {
protected:
    void SetUp() override {
        window = std::make_unique<FormWindow>(&debug());
        debug().show();
        display = window->findChild<QPlainTextEdit*>("Display");
        ASSERT_NE(display, nullptr);
    }

    std::unique_ptr<FormWindow> window;
    // Belongs to the widget tree of window, so it is valid only while that lives and is not
    // deleted here.
    QPlainTextEdit* display = nullptr;
};

}  // namespace

TEST_F(TextAreaTest, AFloodKeepsTheNewestLinesInTheModelAndOnScreen) {
    const int limit = debug().Display.maxLines();
    // More than twice the limit, so the kept lines are replaced completely. With a limit of 1000,
    // 2123 lines are sent, numbered 0 to 2122, and 1123 to 2122 stay.
    const int flood = 2 * limit + 123;
    for (int i = 0; i < flood; ++i) {
        debug().Display.append("Send_Message : " + QByteArray::number(i));
    }
    // The view may fall behind while lines pour in; one turn of the event loop has to bring it
    // level with the model.
    QApplication::processEvents();
    ASSERT_EQ(debug().Display.lines().size(), limit);
    EXPECT_EQ(debug().Display.lines().first(),
              "Send_Message : " + QByteArray::number(flood - limit));
    EXPECT_EQ(display->document()->blockCount(), limit);
    EXPECT_EQ(display->document()->firstBlock().text(),
              QString("Send_Message : %1").arg(flood - limit));
    EXPECT_EQ(display->document()->lastBlock().text(), QString("Send_Message : %1").arg(flood - 1));

    // A lower limit cuts both at once; empty lines stay lines.
    debug().Display.setMaxLines(3);
    debug().Display.append("");
    debug().Display.append("last");
    // No event loop turn comes before these checks, so with single lines the view must follow at
    // once. Of the three lines left, the middle one is empty, which gives the two line breaks in a
    // row.
    EXPECT_EQ(display->document()->blockCount(), 3);
    EXPECT_EQ(display->toPlainText(), QString("Send_Message : %1\n\nlast").arg(flood - 1));
}

// A flood spread over many turns of the event loop, in bursts of every size: once it is over,
// the text area shows what the model holds, line for line.
TEST_F(TextAreaTest, AFloodOverManyTurnsEndsWithTheModelsLinesOnScreen) {
    debug().Display.setMaxLines(1000);
    // Counts on across the bursts, so the numbers have no gaps and the newest line is sent - 1.
    // The bursts in the loop add up to 4853 lines; with the later 600 the last one is number 5452.
    int sent = 0;
    auto burst = [&](int lines) {
        for (int i = 0; i < lines; ++i) {
            debug().Display.append("Send_Message : " + QByteArray::number(sent++));
        }
    };
    // Waits for the view, which may need further turns after a burst. The model holds CP949 bytes,
    // so its text is converted before the two are compared.
    auto shownAsInTheModel = [&] {
        const QString expected = fromCp949(debug().Display.text());
        return waitUntil([&] { return display->toPlainText() == expected; });
    };
    // The sizes lie on both sides of the limit of 1000: after 3000 or 1200 lines nothing older is
    // left, while small bursts push out only a few.
    for (const int lines : {1, 70, 3000, 10, 200, 1, 1200, 5, 300, 64, 2}) {
        burst(lines);
        QApplication::processEvents();
    }
    ASSERT_TRUE(shownAsInTheModel());
    // Fewer lines than the model holds, too many to add one by one.
    burst(600);
    ASSERT_TRUE(shownAsInTheModel());
    EXPECT_EQ(display->document()->blockCount(), debug().Display.lines().size());
    EXPECT_EQ(display->document()->lastBlock().text(), QString("Send_Message : %1").arg(sent - 1));
}

TEST_F(TextAreaTest, AFloodOfLinesStaysWithinAMemoryBound) {
    // A line is 115 bytes long, 15 for the prefix and 100 for the filler.
    const QByteArray line = "Send_Message : " + QByteArray(100, 'x');
    constexpr int kLines = 300000;  // 35 MB of text; held whole it would take several times that
    // Work left over from showing the window is done now, so that its memory is not counted as
    // growth.
    QApplication::processEvents();
    // The peak only rises, so it has to be reset before the baseline is read; an earlier, higher
    // peak would hide what the flood adds.
    resetPeakMemory();
    const qint64 before = processMemoryKb("VmHWM");
    // No events run inside the loop, so anything the view queued for a line would pile up until
    // the end and show in the peak.
    for (int i = 0; i < kLines; ++i) {
        debug().Display.append(line);
    }
    QApplication::processEvents();
    EXPECT_EQ(display->document()->blockCount(), debug().Display.maxLines());
#ifndef __SANITIZE_ADDRESS__
    // (AddressSanitizer holds freed memory back, so the resident size says nothing there.)
    EXPECT_LT(processMemoryKb("VmHWM") - before, 48 * 1024) << "kB grown during the flood";
#else
    // Uses the variable in builds that leave out the comparison, which would otherwise warn about
    // it.
    static_cast<void>(before);
#endif
}

namespace {

struct FieldCase {
    const char* name;
    // A function and not the pointer itself, because kFields is filled at program start; the
    // global is read only when the test calls it.
    Form* (*form)();
    const char* field;
};

Form* mainForm() {
    return F_zorv_config_main;
}
Form* loginForm() {
    return F_Login;
}
Form* debugForm() {
    return F_Debug;
}
Form* connectionForm() {
    return F_Connection;
}

const FieldCase kFields[] = {
    {"login id", loginForm, "ED_ID"},        {"login password", loginForm, "ED_Password"},
    {"console command", debugForm, "Edit1"}, {"connection host", connectionForm, "ED_host"},
    {"H.323 id", mainForm, "ED_H323_ID"},    {"gatekeeper password", mainForm, "ED_GK_password"},
};

struct InputCase {
    const char* name;
    const char* utf8;   // what the operator types or pastes
    const char* holds;  // what the field then holds, in UTF-8
};

// Only the character that can't be encoded goes, and its neighbours stay: "Passwört" becomes
// "Passwrt". Korean text passes whole, and the emoji, two UTF-16 units long, must vanish as a
// unit.
const InputCase kInputs[] = {
    {"umlaut", "Passwört", "Passwrt"},
    {"korean", "관리자", "관리자"},
    {"thai", "aกb", "ab"},
    {"outside the basic plane", "x😀y", "xy"},
    {"plain", "admin-1", "admin-1"},
};

enum class Entry { Typed, Pasted, Inserted };

// Key presses as a keyboard sends them, one character each (a character outside the basic
// plane as one press, as an input method delivers it).
void typeText(QWidget* widget, const QString& text) {
    for (int i = 0; i < text.size();) {
        // A surrogate pair is taken as one character, and the loop moves on by the same count.
        // "x😀y" has four units but makes three presses.
        const int units = text[i].isHighSurrogate() ? 2 : 1;
        const QString character = text.mid(i, units);
        // keyClick with a char suits ASCII. Other characters are sent as the event's text with an
        // unknown key, so no keyboard layout has to offer them.
        if (units == 1 && character[0].unicode() < 0x80) {
            QTest::keyClick(widget, character[0].toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, character, Qt::NoModifier);
        }
        i += units;
    }
}

}  // namespace

TEST_F(WindowTest, TextFieldsRefuseWhatCp949CannotHold) {
    FormWindow mainWindow(F_zorv_config_main);
    FormWindow loginWindow(F_Login);
    FormWindow debugWindow(F_Debug);
    FormWindow connectionWindow(F_Connection);
    main().show();
    // Fields from several forms are typed into, so all four are shown and P_main, the VoIP page
    // and the TCP choice are set first; the check on enabled and visible below depends on it.
    main().P_main.hide();
    main().PageControl1.setActivePage(&main().Tab_VoIP);
    F_Login->show();
    debug().show();
    conn().show();
    conn().RB_TCP.click();
    QApplication::processEvents();
    for (const FieldCase& f : kFields) {
        auto* model = f.form()->findControl<Edit>(f.field);
        ASSERT_NE(model, nullptr) << f.name;
        for (FormWindow* w : {&mainWindow, &loginWindow, &debugWindow, &connectionWindow}) {
            if (w->form() != f.form()) {
                continue;
            }
            auto* edit = w->findChild<QLineEdit*>(QString::fromLatin1(f.field));
            ASSERT_NE(edit, nullptr) << f.name;
            ASSERT_TRUE(edit->isEnabled() && edit->isVisible()) << f.name;
            for (const InputCase& in : kInputs) {
                for (Entry entry : {Entry::Typed, Entry::Pasted, Entry::Inserted}) {
                    SCOPED_TRACE(std::string(f.name) + ", " + in.name + ", entry " +
                                 std::to_string(int(entry)));
                    // Both sides are emptied, otherwise text from the previous entry would stand
                    // in front of the new one.
                    edit->clear();
                    model->setText("");
                    edit->setFocus();
                    const QString text = QString::fromUtf8(in.utf8);
                    switch (entry) {
                        case Entry::Typed:
                            typeText(edit, text);
                            break;
                        case Entry::Pasted:
                            QApplication::clipboard()->setText(text);
                            edit->paste();
                            break;
                        case Entry::Inserted:
                            edit->insert(text);
                            break;
                    }
                    // The model is compared as CP949 bytes and the widget as Unicode, so a
                    // character dropped on one side only is caught.
                    EXPECT_EQ(model->text(), cp949(in.holds));
                    EXPECT_EQ(edit->text(), QString::fromUtf8(in.holds));
                    // A refused character has to leave nothing behind, not even this byte in its
                    // place.
                    EXPECT_FALSE(model->text().contains('\x7f'));
                }
            }
        }
    }
}
