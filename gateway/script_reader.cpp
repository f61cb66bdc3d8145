#include "gateway/script_reader.h"

#include <map>

#include "gateway/line_rules.h"
#include "gateway/line_tokens.h"
#include "gateway/request_code.h"
#include "gateway/script_writer.h"
#include "gateway/secret_mask.h"
#include "settings/settings_pages.h"

namespace {

struct ScriptLine {
    int number;
    QByteArray text;
    QList<QByteArray> words;
};

// The order in which a read from the gateway fills the settings.
const qint32 kReadOrder[] = {
    RequestCode::Wan,         RequestCode::Lan,  RequestCode::AutoUpgrade, RequestCode::Service,
    RequestCode::ServicePort, RequestCode::Voip, RequestCode::Dns};

// The section a line belongs to by its own words; None when only its place tells.
qint32 sectionOf(const QList<QByteArray>& w) {
    const QByteArray& first = w.value(0);
    if (first == "auto-upgrade") {
        return RequestCode::AutoUpgrade;
    }
    if (first == "dnshost") {
        return RequestCode::Dns;
    }
    if (first == "service-port") {
        return RequestCode::ServicePort;
    }
    if (first == "service" || (first == "no" && w.value(1) == "service")) {
        return RequestCode::Service;
    }
    if (first == "route") {
        return RequestCode::Wan;
    }
    return RequestCode::None;
}

// The protocol headers of the VoIP section: what a read learns from the servers' lines,
// a script also says when it names no server.
int protocolOf(const QByteArray& line) {
    static const std::pair<QByteArray, int> kHeaders[] = {
        {"security clear-token-option old-style", 0}, {"sip-ua", 1}, {"mgcp", 2}};
    for (const auto& [header, protocol] : kHeaders) {
        if (line == header) {
            return protocol;
        }
    }
    return -1;
}

// Lines the writer derives from settings another section holds: the local side's PPPoE
// login repeats the WAN's.
bool isDerivedLine(qint32 section, const QList<QByteArray>& w) {
    return section == RequestCode::Lan && w.value(0) == "ppp" && w.value(1) == "pap" &&
           w.value(2) == "sent-username";
}

// The fields that hold what a printed script shows as <secret>, and what they are.
QList<Edit*> secretFields(SettingsPages& m) {
    return {&m.ED_PPPoE_Password, &m.ED_PSTN_password, &m.ED_GK_password, &m.ED_SIP_password,
            &m.ED_auto_upgrade_password};
}
QList<const Control*> secretLabels(const SettingsPages& m) {
    return {&m.L_Password, &m.L_PSTN_Password, &m.L_H323_Password, &m.L_SIP_password,
            &m.L_auto_password};
}
const char* const kSecretNames[] = {"PPPoE password", "PSTN password", "gatekeeper password",
                                    "SIP password", "auto-upgrade password"};

// What a mask in a secret's place is read as: the mask, a byte no typed value holds, and its
// line's number, so that the field it lands in tells where it came from.
const QByteArray kMaskMark = kSecretMask + '\x01';

// The line with a mask (either form a printed script or a diff shows) standing as a whole
// secret value marked with its number; other lines as they are.
QByteArray markMask(const QByteArray& line, int number) {
    const QByteArray text = QByteArray(line).replace(kChangedSecretMask, kSecretMask);
    if (!text.contains(kSecretMask)) {
        return line;
    }
    QByteArray plain = text;
    plain.replace(kSecretMask, "\x02");
    const QByteArray masked = maskSecretLine(plain);
    const qsizetype at = masked.indexOf(kSecretMask);
    if (at < 0) {
        return line;
    }
    const qsizetype tail = masked.size() - at - kSecretMask.size();
    if (plain.mid(at, plain.size() - at - tail) != "\x02") {
        return line;
    }
    return text.left(at) + kMaskMark + QByteArray::number(number) + text.mid(text.size() - tail);
}

// Puts back each password the script gave as a mask; the lines of those with nothing to put
// back are refused.
void keepMaskedSecrets(SettingsPages& m, const QList<QByteArray>& before,
                       const std::map<int, QByteArray>& lines, QList<UnplacedLine>* unplaced,
                       QList<KeptSecret>* kept) {
    const QList<Edit*> fields = secretFields(m);
    for (int i = 0; i < fields.size(); ++i) {
        Edit& field = *fields[i];
        if (!field.text().startsWith(kMaskMark)) {
            continue;
        }
        const int number = field.text().mid(kMaskMark.size()).toInt();
        if (before[i].isEmpty() || before[i].startsWith(kMaskMark)) {
            field.setText({});
            unplaced->append({number, lines.count(number) ? lines.at(number) : QByteArray(), true});
        } else {
            field.setText(before[i]);
            if (kept) {
                kept->append({number, kSecretNames[i], secretLabels(m)[i]});
            }
        }
    }
}

}  // namespace

QList<UnplacedLine> readConfigurationScript(SettingsPages& m, const QByteArray& script,
                                            QList<KeptSecret>* kept) {
    ReadCounters c;
    QList<QByteArray> secretsBefore;
    for (const Edit* field : secretFields(m)) {
        secretsBefore << field->text();
    }
    std::map<int, QByteArray> maskedLines;

    std::map<qint32, QList<ScriptLine>> sections;
    QList<UnplacedLine> unplaced;
    qint32 current = RequestCode::None;
    int number = 0;
    for (QByteArray text : script.split('\n')) {
        ++number;
        if (text.endsWith('\r')) {
            text.chop(1);
        }
        const SecretValue secret = findSecretValue(text);
        if (secret.kind != SecretKind::None && isSealedValue(text.mid(secret.from, secret.size))) {
            unplaced.append({number, text, false, true});
            continue;
        }
        const QByteArray marked = markMask(text, number);
        if (marked != text) {
            maskedLines[number] = text;
            text = marked;
        }
        const QList<QByteArray> words = splitWords(text);
        if (words.isEmpty()) {
            continue;
        }
        const QByteArray joined = words.join(' ');
        if (joined == "interface ether0.0") {
            current = RequestCode::Wan;
        } else if (joined == "interface ether1.0") {
            current = RequestCode::Lan;
        } else if (joined == "! VoIP configuration.") {
            current = RequestCode::Voip;
        } else if (joined == "!" && current != RequestCode::Voip) {
            current = RequestCode::None;
        }
        qint32 section = sectionOf(words);
        if (section == RequestCode::None) {
            section = current;
        }
        if (section == RequestCode::None) {
            if (!isFixedScriptLine(text)) {
                unplaced.append({number, text});
            }
            continue;
        }
        sections[section].append({number, text, words});
    }

    m.clearForRead();
    m.ClearData();
    for (qint32 code : kReadOrder) {
        if (code == RequestCode::Lan) {
            // The local side's mode is whatever its section says (none when it says none),
            // not what the network type's rule chose; clearing a radio button runs no rule.
            for (RadioButton* mode : {&m.RB_DHCP, &m.RB_PPPoE, &m.RB_IP}) {
                mode->setChecked(false);
            }
        }
        for (const ScriptLine& line : sections[code]) {
            const QByteArray joined = line.words.join(' ');
            const int protocol = code == RequestCode::Voip ? protocolOf(joined) : -1;
            if (protocol >= 0) {
                m.RG_Protocol.setItemIndex(protocol);
                continue;
            }
            if (applyLineRules(code, c, m, LineTokens(line.words))) {
                continue;
            }
            if (!isFixedScriptLine(line.text) && !isDerivedLine(code, line.words)) {
                unplaced.append({line.number, line.text});
            }
        }
    }
    keepMaskedSecrets(m, secretsBefore, maskedLines, &unplaced, kept);
    for (UnplacedLine& line : unplaced) {
        if (maskedLines.count(line.number)) {
            line.text = maskedLines.at(line.number);
        }
    }
    if (kept) {
        std::sort(kept->begin(), kept->end(),
                  [](const KeptSecret& a, const KeptSecret& b) { return a.number < b.number; });
    }
    std::sort(unplaced.begin(), unplaced.end(),
              [](const UnplacedLine& a, const UnplacedLine& b) { return a.number < b.number; });
    return unplaced;
}
