#include "settings/settings_pages.h"
#include "toolkit/text_codec.h"
#include "toolkit/text_words.h"

bool SettingsPages::IP_Add_Check(const QByteArray& address) {
    const QByteArray s = removeBlanks(address);
    int dots = 0;
    int run = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] != '.') {
            ++run;
        } else if (run > 0) {
            ++dots;
            run = 0;
        } else {
            emit traceLine(cp949("중간 IP 없음"));
            return false;
        }
        if (dots == 3) {
            // The third dot must not be the last character: in "10.0.0." it stands at index 6 of 7
            // characters, so the fourth slot is empty and the check fails.
            return i != s.size() - 1;
        }
    }
    return false;
}

QByteArray SettingsPages::Get_GW_IP(const QByteArray& address, int dots) {
    QByteArray result;
    int count = 0;
    for (char c : address) {
        if (c == '.') {
            if (count == dots) {
                break;
            }
            ++count;
        }
        result.append(c);
    }
    return result;
}

namespace {

// The first slot read as a number: leading blanks skipped, anything but digits after them
// (a blank included) reads as 0.
int firstOctet(const QByteArray& address) {
    const QByteArray slot =
        address.left(address.indexOf('.') < 0 ? address.size() : address.indexOf('.'));
    qsizetype i = 0;
    while (i < slot.size() && slot[i] == ' ') {
        ++i;
    }
    const QByteArray digits = slot.mid(i);
    bool ok = !digits.isEmpty();
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            ok = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    return ok ? value : 0;
}

}  // namespace

void SettingsPages::ED_Static_IP_addressExit() {
    // Defaults are filled in only while both fields are still empty, so an entered netmask or
    // router is never overwritten.
    if (ED_Static_Netmask.text() != Edit::kEmptyAddress ||
        ED_Static_router.text() != Edit::kEmptyAddress) {
        return;
    }
    struct Class {
        int upTo;
        const char* netmask;
        int routerDots;
    };
    static const Class classes[] = {
        {127, "255.0.0.0", 0},
        {191, "255.255.0.0", 1},
        {223, "255.255.255.0", 2},
        {239, "255.255.255.255", 3},
    };
    const QByteArray address = ED_Static_IP_address.text();
    const int octet = firstOctet(address);
    // The rows ascend, so the first limit not below the octet wins: 172 passes over 127 and stops
    // at 191, giving 255.255.0.0. Above 239 nothing is filled in.
    for (const Class& c : classes) {
        if (octet <= c.upTo) {
            ED_Static_Netmask.setText(c.netmask);
            ED_Static_router.setText(Get_GW_IP(address, c.routerDots));
            return;
        }
    }
}
