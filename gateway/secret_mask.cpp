#include "gateway/secret_mask.h"

namespace {

// Masks from the end of the marker (found after the word that introduces it) to the end of
// the line, keeping a known closing word.
QByteArray maskAfter(const QByteArray& line, qsizetype from, const QByteArray& closing = {}) {
    qsizetype end = line.size();
    if (!closing.isEmpty() && line.endsWith(closing) && end - closing.size() >= from) {
        end -= closing.size();
    }
    return line.left(from) + kSecretMask + line.mid(end);
}

}  // namespace

bool isSecretMask(const QByteArray& value) {
    const QByteArray word = value.trimmed();
    return word == kSecretMask || word == kChangedSecretMask;
}

QByteArray maskSecretLine(const QByteArray& line) {
    // "ppp pap sent-username ID password PW" (PPPoE and PSTN) and
    // "auto-upgrade authentication login ID password PW".
    for (const QByteArrayView intro : {"sent-username ", "authentication login "}) {
        const qsizetype at = line.indexOf(intro);
        if (at >= 0) {
            const qsizetype word = line.indexOf(" password ", at + intro.size() - 1);
            if (word >= 0) {
                return maskAfter(line, word + 10);
            }
        }
    }
    // "security password PW hash" (gatekeeper).
    const qsizetype security = line.indexOf("security password ");
    if (security >= 0) {
        return maskAfter(line, security + 18, " hash");
    }
    // "sip-password PW".
    const qsizetype sip = line.indexOf("sip-password ");
    if (sip >= 0) {
        return maskAfter(line, sip + 13);
    }
    // "start-login ID PW" as sent, and as a gateway may echo it.
    const qsizetype login = line.indexOf("start-login ");
    if (login >= 0) {
        qsizetype id = login + 12;
        while (id < line.size() && line[id] == ' ') {
            ++id;
        }
        const qsizetype gap = line.indexOf(' ', id);
        if (gap >= 0) {
            qsizetype end = line.size();
            while (end > gap && (line[end - 1] == '\r' || line[end - 1] == '\n')) {
                --end;
            }
            return line.left(gap + 1) + kSecretMask + line.mid(end);
        }
    }
    return line;
}

QList<QByteArray> maskSecretLines(const QList<QByteArray>& lines) {
    QList<QByteArray> out;
    out.reserve(lines.size());
    for (const QByteArray& line : lines) {
        out << maskSecretLine(line);
    }
    return out;
}

QByteArray maskWord(const QByteArray& line, const QByteArray& secret) {
    if (secret.isEmpty() || !line.contains(secret)) {
        return line;
    }
    QByteArray out;
    qsizetype i = 0;
    while (i < line.size()) {
        qsizetype end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\r' && line[end] != '\n') {
            ++end;
        }
        const QByteArray word = line.mid(i, end - i);
        out += word == secret ? kSecretMask : word;
        if (end < line.size()) {
            out += line[end];
        }
        i = end + 1;
    }
    return out;
}
