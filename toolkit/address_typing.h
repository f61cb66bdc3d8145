#pragma once

#include <QByteArray>
#include <QByteArrayView>

// An address field as the operator sees and types it. The field holds its fifteen-character
// slot form ("192.168.10 .20 "), which the script and the checks read; the operator sees the
// address as it goes out, the blanks that fill the slots left out ("192.168.10.20"), and an
// empty address as nothing at all.
QByteArray shownAddress(QByteArrayView fieldText);

// The shown text of an address field with its cursor and selection, before or after a key.
struct AddressTyping {
    QByteArray shown;
    int cursor = 0;
    int selectionStart = 0;
    int selectionLength = 0;
};

// What a key does to the shown text: a digit writes over the digit at the cursor, or adds
// one to a group of fewer than three; at the end of a full group it goes on into the next
// group. "." ends the group: what was left of it is cleared and the cursor goes into the
// next one. Backspace and Delete remove a digit and step over a dot. A selection loses its
// digits first, and its dots stay, so a typed key replaces what was selected. Other keys
// change nothing. The result always has its three dots and at most three digits a group, so
// the slot form holds it exactly.
AddressTyping typeIntoAddress(const AddressTyping& before, char key);

inline constexpr char kBackspaceKey = '\b';
inline constexpr char kDeleteKey = '\x7f';
