/*
 * Turns slot-form address text into what the operator sees, and applies single keys to that shown
 * text. An editing key finds the text already realigned to its groups, empties any selection, then
 * works on the group that groupAt finds at the cursor. Nothing is remembered between keys: text
 * and cursor travel in AddressTyping.
 */
#include "toolkit/address_typing.h"

#include "toolkit/edit.h"

QByteArray shownAddress(QByteArrayView fieldText) {
    const QByteArray field = Edit::alignToAddress(fieldText.toByteArray());
    if (field == Edit::kEmptyAddress) {
        return {};
    }
    QByteArray shown = field;
    shown.replace(' ', "");
    return shown;
}

namespace {

// The group the position is in (0 to 3) and where it starts and ends (its dot, or the end).
struct Group {
    int index, start, end;
};

Group groupAt(const QByteArray& text, int position) {
    Group g{0, 0, int(text.size())};
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != '.') {
            continue;
        }
        if (i < position) {
            ++g.index;
            g.start = i + 1;
        } else {
            g.end = i;
            break;
        }
    }
    return g;
}

void typeDigit(AddressTyping& t, char digit) {
    for (;;) {
        const Group g = groupAt(t.shown, t.cursor);
        if (t.cursor < g.end) {
            t.shown[t.cursor++] = digit;
            return;
        }
        if (g.end - g.start < 3) {
            t.shown.insert(t.cursor++, digit);
            return;
        }
        if (g.index == 3) {
            return;
        }
        t.cursor = g.end + 1;
    }
}

}  // namespace

AddressTyping typeIntoAddress(const AddressTyping& before, char key) {
    // The selection fields stay zero, so the result carries no selection.
    AddressTyping t;
    // Whatever the field shows is first read as the address it stands for.
    t.shown = Edit::alignToAddress(before.shown);
    t.shown.replace(' ', "");
    t.cursor = qBound(0, before.cursor, int(t.shown.size()));
    const bool digit = key >= '0' && key <= '9';
    if (!digit && key != '.' && key != kBackspaceKey && key != kDeleteKey) {
        return t;
    }
    if (before.selectionLength > 0) {
        const int start = qBound(0, before.selectionStart, int(t.shown.size()));
        const int end =
            qBound(start, before.selectionStart + before.selectionLength, int(t.shown.size()));
        QByteArray kept = t.shown.left(start);
        for (int i = start; i < end; ++i) {
            if (t.shown[i] == '.') {
                kept += '.';
            }
        }
        t.shown = kept + t.shown.mid(end);
        t.cursor = start;
        if (key == kBackspaceKey || key == kDeleteKey) {
            return t;
        }
    }
    if (digit) {
        typeDigit(t, key);
    } else if (key == '.') {
        const Group g = groupAt(t.shown, t.cursor);
        t.shown.remove(t.cursor, g.end - t.cursor);
        if (g.index < 3) {
            t.cursor = t.cursor + 1;
        }
    } else if (key == kBackspaceKey && t.cursor > 0) {
        --t.cursor;
        if (t.shown[t.cursor] != '.') {
            t.shown.remove(t.cursor, 1);
        }
    } else if (key == kDeleteKey && t.cursor < t.shown.size()) {
        if (t.shown[t.cursor] == '.') {
            ++t.cursor;
        } else {
            t.shown.remove(t.cursor, 1);
        }
    }
    return t;
}
