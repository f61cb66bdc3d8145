#include "toolkit/dotted_address.h"

#include <QStringList>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

DottedAddressFault dottedGroupFault(QByteArrayView group) {
    if (group.isEmpty()) {
        return DottedAddressFault::GroupCount;
    }
    int value = 0;
    for (const char c : group) {
        if (!isDigit(c)) {
            return DottedAddressFault::NotDecimal;
        }
        // Past 999 the value no longer matters; stopping keeps a long group from overflowing.
        value = qMin(value * 10 + (c - '0'), 1000);
    }
    if (group.size() > 1 && group.front() == '0') {
        return DottedAddressFault::LeadingZero;
    }
    return value > 255 ? DottedAddressFault::OutOfRange : DottedAddressFault::None;
}

DottedAddress readDottedAddress(QByteArrayView text) {
    DottedAddress address;
    if (text.count('.') != 3) {
        address.fault = DottedAddressFault::GroupCount;
        return address;
    }
    quint32 value = 0;
    qsizetype start = 0;
    for (int group = 1; group <= 4; ++group) {
        qsizetype end = text.indexOf('.', start);
        if (end < 0) {
            end = text.size();
        }
        const QByteArrayView digits = text.sliced(start, end - start);
        const DottedAddressFault fault = dottedGroupFault(digits);
        if (fault != DottedAddressFault::None) {
            address.fault = fault;
            address.group = fault == DottedAddressFault::GroupCount ? 0 : group;
            return address;
        }
        value = value << 8 | static_cast<quint32>(digits.toInt());
        start = end + 1;
    }
    address.value = value;
    return address;
}

DottedAddress readAddressField(QByteArrayView fieldText) {
    QByteArray plain;
    plain.reserve(fieldText.size());
    for (const char c : fieldText) {
        if (c != ' ') {
            plain.append(c);
        }
    }
    return readDottedAddress(plain);
}

QString dottedAddressProblem(QByteArrayView text) {
    const DottedAddress address = readDottedAddress(text);
    const QString shown = QString::fromLatin1(text);
    QString group;
    if (address.group > 0) {
        group = QString::fromLatin1(text).split(QLatin1Char('.')).value(address.group - 1);
    }
    switch (address.fault) {
        case DottedAddressFault::None:
            return {};
        case DottedAddressFault::GroupCount:
            return QStringLiteral(
                       "%1: an IPv4 address is four numbers from 0 to 255 separated "
                       "by dots, such as 192.168.0.1")
                .arg(shown);
        case DottedAddressFault::NotDecimal:
            return QStringLiteral("%1: the group %2 is not a decimal number").arg(shown, group);
        case DottedAddressFault::LeadingZero: {
            QString bare = group;
            while (bare.size() > 1 && bare.front() == QLatin1Char('0')) {
                bare.remove(0, 1);
            }
            return QStringLiteral(
                       "%1: the group %2 has a leading zero; write %3 (a leading zero is never "
                       "read as octal)")
                .arg(shown, group, bare);
        }
        case DottedAddressFault::OutOfRange:
            return QStringLiteral("%1: the group %2 is above 255").arg(shown, group);
    }
    return {};
}

bool meantAsAddress(QByteArrayView host) {
    if (host.endsWith('.')) {
        host.chop(1);
    }
    const qsizetype dot = host.lastIndexOf('.');
    const QByteArrayView last = host.sliced(dot + 1);
    if (last.isEmpty()) {
        return false;
    }
    if (last.size() > 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
        for (const char c : last.sliced(2)) {
            if (!isHexDigit(c)) {
                return false;
            }
        }
        return true;
    }
    for (const char c : last) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}
