#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "configuration/sealed_secrets.h"

// Configuration scripts whose secrets are sealed in place: "sip-password <sealed:...>",
// "security password <sealed:...> hash", so that the file stays a script to read, compare
// and keep under version control, and only its secret values are unreadable.

// The keys a run holds: the identity when one is given, and this machine's check key, read
// when first needed (and made, for sealing, when there is none yet).
class SealingKeys {
public:
    SealingKeys() = default;
    explicit SealingKeys(const Identity& identity) : m_identity(identity) {}
    const Identity& identity() const { return m_identity; }
    // Null when there is none (and, with create, when it cannot be made: see error).
    const SecretKey& checkKey(bool create, QString* error = nullptr) const;

private:
    Identity m_identity;
    mutable SecretKey m_checkKey;
    mutable bool m_checkKeyRead = false;
};

// The setting a line's secret belongs to ("sip.password"); empty when the line has none.
QByteArray secretSettingOfLine(const QByteArray& line);

// What became of one secret setting when a script was sealed over the file it replaces.
enum class SealedChange {
    New,      // the old file had none: sealed
    Kept,     // unchanged: the old sealed value kept byte for byte
    Sealed,   // unchanged, but the old file held it in the clear: sealed now
    Changed,  // known to differ from the old file's: sealed anew
    Unknown,  // neither the identity nor the check could tell: sealed anew
};
struct SealedSecret {
    QByteArray setting;
    SealedChange change;
};

// The word JSON gives a change ("new", "kept", "sealed", "changed", "unknown"), and the
// change of a word (changed for one it does not know).
QString sealedChangeWord(SealedChange change);
SealedChange sealedChangeOfWord(const QString& word);

// How a commit message and a note name a secret setting that changed: "sip.password <secret,
// changed>" and the like; empty for one kept as it was.
QString sealedChangeText(const SealedSecret& secret);

struct SealedScript {
    QList<QByteArray> lines;
    QList<SealedSecret> secrets;  // in the order of the script, each setting once
    QStringList notes;
};

// Seals every secret of the script to the recipients. A secret the previous file (its lines,
// sealed or not) already holds keeps its sealed value as it is, when the identity opens it
// or the check tells that it is the same; anything else is sealed anew. False when there is
// no check key and none can be made.
bool sealScript(const QList<QByteArray>& plain, const QList<QByteArray>& previous,
                const QList<QByteArray>& recipients, const SealingKeys& keys, SealedScript* out,
                QString* error);

// What reading found at one sealed value.
enum class SealedReading {
    Opened,         // the identity opened it
    Same,           // not opened, but the check tells it is the secret the settings hold
    Different,      // not opened, and the check tells it is another
    NoIdentity,     // no identity was given, and the check cannot tell
    NotARecipient,  // the identity is not among its recipients, and the check cannot tell
    Damaged,        // no sealed value: cut, altered or made by something else
};
struct SealedLine {
    int number;  // 1-based, in the script given
    QByteArray setting;
    SealedReading reading;
};

// A script's sealed values opened where the identity can. The secrets the settings hold now
// (by setting name; e.g. what the gateway holds, for a comparison) let a value the identity
// cannot open be checked instead: one that is the same reads as that secret, one that
// differs as a value that never equals a secret and never passes the save checks, and one
// that cannot be told as the mask <secret> (the settings keep theirs). Without them such a
// value stays sealed, and the script reader refuses its line.
struct OpenedScript {
    QByteArray script;
    QList<SealedLine> sealed;
    bool allOpened() const;
};
OpenedScript openSealedScript(const QByteArray& script, const SealingKeys& keys,
                              const QList<std::pair<QByteArray, QByteArray>>* current = nullptr);

// One line of explanation for a sealed value that was not opened.
QString sealedReadingText(SealedReading reading);
