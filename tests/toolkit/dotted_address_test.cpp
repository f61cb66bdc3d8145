/*
 * Checks how IPv4 addresses are read from text, strictly for a plain address and with blanks
 * allowed for an address field. A reading gives either a value or a fault with the group it
 * concerns. Further tests cover a single group, the sentence shown to the operator, and the
 * question whether a host text was meant as an address at all.
 */
#include <gtest/gtest.h>

#include "toolkit/dotted_address.h"

namespace {

using Fault = DottedAddressFault;

struct AddressCase {
    QByteArray text;
    Fault fault;
    int group;
    quint32 value;
};

// A single 0 is a fine group, but a zero before further digits is a fault, and it is named ahead
// of the range: 0256 is LeadingZero, not OutOfRange. An empty group counts as a missing one, so
// "1..3.4" is GroupCount with no group named. A number too large for 32 bits is still OutOfRange
// and does not wrap.
const AddressCase kPlainCases[] = {
    {"192.168.1.10", Fault::None, 0, 0xC0A8010A},
    {"0.0.0.0", Fault::None, 0, 0},
    {"255.255.255.255", Fault::None, 0, 0xFFFFFFFF},
    {"10.0.0.1", Fault::None, 0, 0x0A000001},
    {"1.2.3.256", Fault::OutOfRange, 4, 0},
    {"256.1.1.1", Fault::OutOfRange, 1, 0},
    {"1.2.3.99999999999", Fault::OutOfRange, 4, 0},
    // Octal to some parsers: 127.0.0.010 would be 127.0.0.8, 010.1.1.1 would be 8.1.1.1.
    {"010.1.1.1", Fault::LeadingZero, 1, 0},
    {"127.0.0.010", Fault::LeadingZero, 4, 0},
    {"192.168.1.010", Fault::LeadingZero, 4, 0},
    {"192.168.001.009", Fault::LeadingZero, 3, 0},
    {"00.1.1.1", Fault::LeadingZero, 1, 0},
    {"1.2.3.0004", Fault::LeadingZero, 4, 0},
    {"1.2.0256.4", Fault::LeadingZero, 3, 0},
    {"1.2.3", Fault::GroupCount, 0, 0},
    {"1.2.3.4.5", Fault::GroupCount, 0, 0},
    {"1..3.4", Fault::GroupCount, 0, 0},
    {".1.2.3", Fault::GroupCount, 0, 0},
    {"1.2.3.", Fault::GroupCount, 0, 0},
    {"2130706433", Fault::GroupCount, 0, 0},
    {"", Fault::GroupCount, 0, 0},
    {"1.2.3.x", Fault::NotDecimal, 4, 0},
    {"1.2.3.+4", Fault::NotDecimal, 4, 0},
    {"1.2.-3.4", Fault::NotDecimal, 3, 0},
    {"0x7f.0.0.1", Fault::NotDecimal, 1, 0},
    {" 1.2.3.4", Fault::NotDecimal, 1, 0},
    {"1.2.3.4 ", Fault::NotDecimal, 4, 0},
};

// An address field's slots: blanks fill a slot before or after its digits and are no zeros.
const AddressCase kFieldCases[] = {
    {"192.168.  1. 10", Fault::None, 0, 0xC0A8010A},
    {"192.168.1  .10 ", Fault::None, 0, 0xC0A8010A},
    {"  0.  0.  0.  0", Fault::None, 0, 0},
    {"255.255.255.255", Fault::None, 0, 0xFFFFFFFF},
    {"1 0.0  .0  .1  ", Fault::None, 0, 0x0A000001},
    {"   .   .   .   ", Fault::GroupCount, 0, 0},
    {"192.168.1  .   ", Fault::GroupCount, 0, 0},
    {"010.1  .1  .1  ", Fault::LeadingZero, 1, 0},
    {"192.168.1  .010", Fault::LeadingZero, 4, 0},
    {"192.168.0 1.1  ", Fault::LeadingZero, 3, 0},
    {"192.168.1  .256", Fault::OutOfRange, 4, 0},
};

}  // namespace

TEST(DottedAddress, ReadsFourDecimalGroupsAndNamesTheFirstFault) {
    for (const AddressCase& c : kPlainCases) {
        const DottedAddress read = readDottedAddress(c.text);
        EXPECT_EQ(read.fault, c.fault) << c.text.constData();
        EXPECT_EQ(read.group, c.group) << c.text.constData();
        EXPECT_EQ(read.value, c.value) << c.text.constData();
        EXPECT_EQ(read.valid(), c.fault == Fault::None) << c.text.constData();
    }
}

// Blanks vanish before the groups are judged, even between digits: "1 0" reads as 10, while "0 1"
// reads as 01 and so has a leading zero. A slot of nothing but blanks is a missing group, not a
// zero.
TEST(DottedAddress, AnAddressFieldsBlanksAreNoLeadingZeros) {
    for (const AddressCase& c : kFieldCases) {
        const DottedAddress read = readAddressField(c.text);
        EXPECT_EQ(read.fault, c.fault) << c.text.constData();
        EXPECT_EQ(read.group, c.group) << c.text.constData();
        EXPECT_EQ(read.value, c.value) << c.text.constData();
    }
}

// No blanks are removed here, so "1 " is not decimal, and an empty group gets the fault that an
// empty slot gives a whole address.
TEST(DottedAddress, OneGroupAloneAsAFieldsSlotIsChecked) {
    const struct {
        QByteArray group;
        Fault fault;
    } cases[] = {
        {"0", Fault::None},         {"9", Fault::None},         {"255", Fault::None},
        {"256", Fault::OutOfRange}, {"01", Fault::LeadingZero}, {"000", Fault::LeadingZero},
        {"", Fault::GroupCount},    {"1a", Fault::NotDecimal},  {"1 ", Fault::NotDecimal}};
    for (const auto& c : cases) {
        EXPECT_EQ(dottedGroupFault(c.group), c.fault) << c.group.constData();
    }
}

// An address without fault gives an empty text. The rewrite offered for a leading zero drops all
// zeros in front but leaves one digit: 010 becomes 10 and 000 becomes 0.
TEST(DottedAddress, TheProblemIsSaidInTheOperatorsWords) {
    const struct {
        QByteArray text;
        QString problem;
    } cases[] = {
        {"10.1.1.1", QString()},
        {"010.1.1.1",
         "010.1.1.1: the group 010 has a leading zero; write 10 (a leading zero is never read "
         "as octal)"},
        {"1.2.3.000",
         "1.2.3.000: the group 000 has a leading zero; write 0 (a leading zero is never read "
         "as octal)"},
        {"1.2.3.256", "1.2.3.256: the group 256 is above 255"},
        {"1.x.3.4", "1.x.3.4: the group x is not a decimal number"},
        {"1.2.3",
         "1.2.3: an IPv4 address is four numbers from 0 to 255 separated by dots, such as "
         "192.168.0.1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dottedAddressProblem(c.text), c.problem) << c.text.constData();
    }
}

// Only the last label decides, after one closing dot is ignored: "1.2.3.4." counts and
// "123.example" does not. A number may be decimal or hexadecimal with 0x, but needs valid digits
// after it. Being meant as an address does not make it a valid one: "1.2.3" is true here, yet
// reading it gives a fault.
TEST(DottedAddress, AHostWhoseLastLabelIsANumberIsMeantAsAnAddress) {
    const struct {
        QByteArray host;
        bool address;
    } cases[] = {
        {"192.168.1.1", true},
        {"010.1.1.1", true},
        {"1.2.3", true},
        {"2130706433", true},
        {"0x7f.1", true},
        {"1.2.3.4.", true},
        {"10.0.0.0x1", true},
        {"localhost", false},
        {"gw1.example.com", false},
        {"host1", false},
        {"123.example", false},
        {"example.0xZZ", false},
        {"example.0x", false},
        {"", false},
        {".", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(meantAsAddress(c.host), c.address) << c.host.constData();
    }
}
