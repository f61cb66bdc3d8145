#pragma once

#include <QByteArray>
#include <QList>

// What every printed text shows instead of a secret value.
inline const QByteArray kSecretMask = "<secret>";
// What a diff shows for a secret that changed, where both sides would read <secret>.
inline const QByteArray kChangedSecretMask = "<secret, changed>";

// Whether a value is one of the masks printed in a secret's place: such a text is never a
// password, whatever path it comes back by (a script, a NAME=VALUE setting, a playbook that
// writes back what it read).
bool isSecretMask(const QByteArray& value);

// Which secret a line of a configuration script (or of the conversation) carries, and where
// its value stands: from the first secret word to the end of the line (before the closing
// "hash" of the gatekeeper's), by the words a reader takes it from ("... sent-username ID
// password PW", "auto-upgrade authentication login ID password PW", "security password PW
// hash", "sip-password PW", "start-login ID PW"). Kind None when the line carries none, or
// its secret is empty.
enum class SecretKind { None, Pppoe, Upgrade, Gatekeeper, Sip, Login };
struct SecretValue {
    SecretKind kind = SecretKind::None;
    qsizetype from = 0;
    qsizetype size = 0;
};
SecretValue findSecretValue(const QByteArray& line);

// The form a secret takes in a backup folder that asks for sealing: "<sealed:BASE64>".
inline const QByteArray kSealedPrefix = "<sealed:";
bool isSealedValue(const QByteArray& value);

// A line of a configuration script or of the conversation with each secret value in it
// (PPPoE, PSTN, SIP, gatekeeper and auto-upgrade passwords, the login password of
// "start-login") replaced by <secret>. The rules go by the words a reader takes each secret
// from, not by the blanks between them; where a line is ambiguous more is masked, never less.
QByteArray maskSecretLine(const QByteArray& line);

QList<QByteArray> maskSecretLines(const QList<QByteArray>& lines);

// Every blank-separated word equal to the secret replaced by <secret>.
QByteArray maskWord(const QByteArray& line, const QByteArray& secret);
