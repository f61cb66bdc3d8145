#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

// Secrets sealed to recipients with libsodium's sealed boxes (X25519 and XSalsa20-Poly1305):
// one box per recipient, each holding the secret padded to a whole number of 32-byte blocks,
// so that anyone holding one of the recipients' identities opens it, and nobody else.
//
// Beside the boxes a sealed value keeps a check: a keyed BLAKE2b hash of the secret with a
// salt of its own, under the check key of the machine that sealed it. The check key lives in
// that machine's state folder, never in a backup folder or its history; with it a run
// without the identity tells an unchanged secret from a changed one without opening it.
// Without the check key the value tells nothing about the secret but its length in blocks.
//
// Text forms: a recipient is "zorv-recipient:" and an identity "zorv-identity:", each
// followed by its 32 bytes in URL-safe base64; a sealed value is "<sealed:BASE64>".

// 32 bytes of a private key, wiped when the last holder lets go.
class SecretKey {
public:
    SecretKey() = default;
    static SecretKey random();
    static SecretKey fromBytes(const QByteArray& bytes);  // null unless 32 bytes
    bool isNull() const { return !m_bytes; }
    const unsigned char* data() const;

private:
    struct Bytes;
    std::shared_ptr<const Bytes> m_bytes;
};

// A private key and the public key of the recipient it opens for.
class Identity {
public:
    Identity() = default;
    static Identity generate();
    static Identity fromSecretKey(const SecretKey& key);
    bool isNull() const { return m_secret.isNull(); }
    const SecretKey& secretKey() const { return m_secret; }
    const QByteArray& publicKey() const { return m_public; }

private:
    SecretKey m_secret;
    QByteArray m_public;
};

// The file of an identity (`zorv-cli keygen`): a comment naming its recipient, then the key.
QByteArray identityFileText(const Identity& identity);

// Reads an identity file; false with one line of explanation. A file others may read is
// read, with a warning that says so.
bool readIdentityFile(const QString& path, Identity* identity, QString* error, QString* warning);

QByteArray recipientText(const QByteArray& publicKey);
bool parseRecipient(const QByteArray& text, QByteArray* publicKey);

// The file a backup folder holds when its backups are sealed.
inline const QString kRecipientsFileName = QStringLiteral(".zorv-recipients");

// A recipients file: one recipient a line; blank lines and what follows a "#" are comments.
// False with the line that is none, or when it names no recipient at all.
bool readRecipientsFile(const QString& path, QList<QByteArray>* publicKeys, QString* error);

// The check key of this user on this machine: $XDG_STATE_HOME/zorv-cli/check-key
// (~/.local/state/zorv-cli/check-key), mode 0600. With create, it is made when missing.
QString checkKeyPath();
bool loadCheckKey(bool create, SecretKey* key, QString* error);

// The secret sealed to every recipient, with its check under the check key.
QByteArray sealSecret(const QByteArray& secret, const QList<QByteArray>& publicKeys,
                      const SecretKey& checkKey);

enum class OpenOutcome { Opened, NotARecipient, Damaged };
OpenOutcome openSealed(const QByteArray& sealed, const Identity& identity, QByteArray* secret);

// Whether a secret is the one sealed, told by the check: CannotTell when the value was checked
// under another check key (or none is at hand).
enum class CheckOutcome { Same, Different, CannotTell, Damaged };
CheckOutcome checkSealed(const QByteArray& sealed, const SecretKey& checkKey,
                         const QByteArray& secret);

// Whether the value is sealed to exactly these recipients, in any order.
bool isSealedTo(const QByteArray& sealed, const QList<QByteArray>& publicKeys);
