#include <gtest/gtest.h>

#include "toolkit/address_typing.h"
#include "toolkit/edit.h"

TEST(AddressTyping, AFieldShowsItsAddressWithoutTheBlanksThatFillItsSlots) {
    const struct {
        QByteArray field, shown;
    } cases[] = {
        {"192.168.10 .20 ", "192.168.10.20"},
        {"10 .0  .0  .1  ", "10.0.0.1"},
        {" 10.  1.  2. 30", "10.1.2.30"},   // slots filled from the right
        {"192.168.1  .   ", "192.168.1."},  // as the script sends it: the save names it
        {"   .   .   .   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shownAddress(c.field), c.shown) << c.field.constData();
    }
}

namespace {

// Keys typed one after another from a shown text, the cursor and a selection.
struct TypingCase {
    const char* name;
    QByteArray shown;
    int cursor;
    int selectionStart, selectionLength;
    QByteArray keys;
    QByteArray after;
    int cursorAfter;
};

class AddressTypingTest : public ::testing::TestWithParam<TypingCase> {};

}  // namespace

TEST_P(AddressTypingTest, KeysGiveTheAddressTheyShow) {
    const TypingCase& c = GetParam();
    AddressTyping t{c.shown, c.cursor, c.selectionStart, c.selectionLength};
    for (const char key : c.keys) {
        t = typeIntoAddress(t, key);
        t.selectionLength = 0;
        // What is shown is what the field holds, slot by slot, and what it sends.
        EXPECT_EQ(shownAddress(Edit::alignToAddress(t.shown)),
                  t.shown == "..." ? QByteArray() : t.shown);
    }
    EXPECT_EQ(t.shown, c.after);
    EXPECT_EQ(t.cursor, c.cursorAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AddressTypingTest,
    ::testing::Values(
        // The focus selects the whole address: typing replaces it.
        TypingCase{"TypedOverTheSelectedAddress", "192.168.10.20", 13, 0, 13, "10.1.2.30",
                   "10.1.2.30", 9},
        // Home, then a whole address typed over the old one: each "." clears the rest of its
        // group, so nothing of the old address is left.
        TypingCase{"TypedOverFromHome", "192.168.10.20", 0, 0, 0, "10.1.2.30", "10.1.2.30", 9},
        TypingCase{"ALongerAddressTypedOverFromHome", "10.1.2.30", 0, 0, 0, "192.168.10.20",
                   "192.168.10.20", 13},
        TypingCase{"TwelveDigitsFillTheGroupsInTurn", "", 0, 0, 0, "192168010254",
                   "192.168.010.254", 15},
        TypingCase{"IntoAnEmptyField", "", 0, 0, 0, "172.16", "172.16..", 6},
        TypingCase{"ADigitWritesOverTheOneAtTheCursor", "192.168.10.20", 4, 0, 0, "2",
                   "192.268.10.20", 5},
        TypingCase{"ADotEndsTheGroupAndClearsWhatWasLeft", "192.168.10.20", 5, 0, 0, ".",
                   "192.1.10.20", 6},
        TypingCase{"ADotInTheLastGroupClearsItsRest", "192.168.10.20", 12, 0, 0, ".",
                   "192.168.10.2", 12},
        TypingCase{"AFourthDigitAtTheEndOfTheLastGroupIsNotTyped", "1.2.3.456", 9, 0, 0, "7",
                   "1.2.3.456", 9},
        TypingCase{"LettersAndBlanksAreNotTyped", "1.2.3.4", 7, 0, 0, "a -", "1.2.3.4", 7},
        TypingCase{"BackspaceStepsOverADot", "10.1.2.30", 3, 0, 0, "\b", "10.1.2.30", 2},
        TypingCase{"BackspaceRemovesTheDigitBefore", "10.1.2.30", 2, 0, 0, "\b\b", ".1.2.30", 0},
        TypingCase{"DeleteRemovesTheDigitAtTheCursorAndStepsOverADot", "10.1.2.30", 1, 0, 0,
                   "\x7f\x7f\x7f", "1..2.30", 2},
        TypingCase{"ASelectionLosesItsDigitsAndKeepsItsDots", "192.168.10.20", 2, 2, 5, "\b",
                   "19..10.20", 2},
        TypingCase{"BackspaceOverEverythingEmptiesTheField", "192.168.10.20", 13, 0, 13, "\b",
                   "...", 0}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });
