#include "gateway/secret_mask.h"

namespace {

// One word of a line, where the receive path would cut it (blanks and NUL bytes; a line end
// ends a word too), by its place in the line.
struct Word {
    qsizetype start;
    qsizetype end;
    QByteArrayView text;
};

QList<Word> wordsOf(const QByteArray& line) {
    QList<Word> words;
    qsizetype i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\0' || c == '\r' || c == '\n'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) {
            ++i;
        }
        const qsizetype start = i;
        while (i < line.size() && !blank(line[i])) {
            ++i;
        }
        if (i > start) {
            words.append({start, i, QByteArrayView(line).sliced(start, i - start)});
        }
    }
    return words;
}

}  // namespace

bool isSecretMask(const QByteArray& value) {
    const QByteArray word = value.trimmed();
    return word == kSecretMask || word == kChangedSecretMask;
}

bool isSealedValue(const QByteArray& value) {
    return value.startsWith(kSealedPrefix) && value.endsWith('>');
}

SecretValue findSecretValue(const QByteArray& line) {
    // The rules go by the words the reader takes a secret from, however many blanks stand
    // between them; from the first secret word to the end of the line everything is secret.
    const QList<Word> w = wordsOf(line);
    const qsizetype n = w.size();
    const auto is = [&](qsizetype i, QByteArrayView word) {
        return i >= 0 && i < n && w[i].text == word;
    };
    qsizetype first = n;
    SecretKind kind = SecretKind::None;
    // The word after the first "password" past index from, if any.
    const auto afterPassword = [&](qsizetype from) {
        for (qsizetype i = from; i < n; ++i) {
            if (w[i].text == "password") {
                return i + 1;
            }
        }
        return n;
    };
    for (qsizetype i = 0; i < n; ++i) {
        qsizetype secret = n;
        SecretKind found = SecretKind::None;
        if (w[i].text == "sent-username") {
            // "ppp pap sent-username ID password PW" (PPPoE and PSTN): PW is the third word on.
            secret = qMin(i + 3, afterPassword(i + 1));
            found = SecretKind::Pppoe;
        } else if (w[i].text == "authentication" &&
                   (is(i + 1, "login") || is(i - 1, "auto-upgrade"))) {
            // "auto-upgrade authentication login ID password PW".
            secret = qMin(i + 4, afterPassword(i + 2));
            found = SecretKind::Upgrade;
        } else if (w[i].text == "security" && !is(i + 1, "clear-token-option")) {
            // "security password PW hash" (gatekeeper).
            secret = i + 2;
            found = SecretKind::Gatekeeper;
        } else if (w[i].text == "sip-password") {
            secret = i + 1;
            found = SecretKind::Sip;
        } else if (w[i].text == "start-login") {
            // "start-login ID PW" as sent, and as a gateway may echo it.
            secret = i + 2;
            found = SecretKind::Login;
        }
        if (secret < first) {
            first = secret;
            kind = found;
        }
    }
    if (first >= n) {
        return {};
    }
    qsizetype last = n - 1;
    if (kind == SecretKind::Gatekeeper && last > first && w[last].text == "hash") {
        --last;
    }
    return {kind, w[first].start, w[last].end - w[first].start};
}

QByteArray maskSecretLine(const QByteArray& line) {
    const SecretValue secret = findSecretValue(line);
    if (secret.kind == SecretKind::None) {
        return line;
    }
    return line.left(secret.from) + kSecretMask + line.mid(secret.from + secret.size);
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
