#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The one rule for a dotted IPv4 address, wherever one is typed, read or given: targets,
// settings, the address fields and the simulator. Four decimal groups of 0 to 255 separated by
// single dots, nothing else. A group with a leading zero ("010", "00") is refused: some
// parsers read it as octal, so the same text would reach another host there.
enum class DottedAddressFault {
    None,
    // Fewer or more than four groups, or an empty one (two dots in a row, a dot at an end).
    GroupCount,
    // A character other than a decimal digit in a group.
    NotDecimal,
    LeadingZero,
    // A group above 255.
    OutOfRange,
};

struct DottedAddress {
    DottedAddressFault fault = DottedAddressFault::None;
    // The group at fault, 1 to 4; 0 for GroupCount.
    int group = 0;
    // The address, first group in the highest byte; 0 unless valid.
    quint32 value = 0;
    bool valid() const { return fault == DottedAddressFault::None; }
};

// Reads a text as a dotted address; the first fault, group by group from the left, when it
// is none.
DottedAddress readDottedAddress(QByteArrayView text);

// What is wrong with one group alone: None, NotDecimal, LeadingZero or OutOfRange; an empty
// group is GroupCount. An address field checks a slot with it as the operator types.
DottedAddressFault dottedGroupFault(QByteArrayView group);

// An address field's text (four slots of digits and blanks, the empty slots blank) read as
// a dotted address: blanks only fill slots, so they are dropped first and are never leading
// zeros (" 10" is 10).
DottedAddress readAddressField(QByteArrayView fieldText);

// The operator's words for a fault of the text: "010.1.1.1: the group 010 has a leading
// zero; write 10 (a leading zero is never read as octal)". Empty when the text is valid.
QString dottedAddressProblem(QByteArrayView text);

// Whether a host text is meant as a numeric address rather than a name: its last label
// (a trailing dot aside) is all decimal digits or a hexadecimal number ("0x7f"). No top-level
// domain is numeric, and a system resolver reads such a text as a number; so such a host is
// an address and must pass the dotted rule, never go to a name lookup.
bool meantAsAddress(QByteArrayView host);
