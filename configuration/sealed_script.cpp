/*
 * Swaps the secret values in a configuration script's lines for sealed ones and back, leaving the
 * rest of each line alone. Both directions find the value with secretOf and replace it with
 * withValue. sealScript compares each secret with the previous file's values for the same setting,
 * reuses a sealed value that still matches and seals the rest. openSealedScript decrypts with the
 * identity or, failing that, tests the value's check tag against the secrets the settings hold.
 * SealingKeys supplies both keys and caches the check key between calls.
 */
#include "configuration/sealed_script.h"

#include <QFileInfo>
#include <QMap>

#include "gateway/secret_mask.h"

namespace {

// What a sealed value that differs from the settings' secret reads as: a control byte no
// typed value holds, so it equals no secret and the save checks refuse it.
const QByteArray kDiffersFromSealed = "\x03sealed-differs";

// Where a line's secret sits: size bytes starting at from. Both count from the start of the line
// and hold only until the value is replaced.
struct Secret {
    QByteArray setting;
    qsizetype from = 0;
    qsizetype size = 0;
    QByteArray value;
};

Secret secretOf(const QByteArray& line) {
    const SecretValue found = findSecretValue(line);
    const QByteArray setting = secretSettingOfLine(line);
    if (setting.isEmpty()) {
        return {};
    }
    return {setting, found.from, found.size, line.mid(found.from, found.size)};
}

// The new value may have another length; the text after the old one is kept. With from 13 and size
// 3, "sip-password abc" and the value "wxyz" give "sip-password wxyz".
QByteArray withValue(const QByteArray& line, const Secret& s, const QByteArray& value) {
    return line.left(s.from) + value + line.mid(s.from + s.size);
}

// What an opened value may be: one word of a script line, as the save checks take it.
bool isOneWord(const QByteArray& value) {
    for (const char b : value) {
        // A plain char may be signed: a byte such as 0xB0 would then be negative and count as <= '
        // ', so values with bytes above 0x7F would be refused.
        const auto u = static_cast<unsigned char>(b);
        if (u <= ' ' || u == 0x7F) {
            return false;
        }
    }
    return !value.isEmpty();
}

// Whether an old sealed value holds the secret: by its check first (cheap), then by the
// identity.
CheckOutcome compareSealed(const QByteArray& sealed, const QByteArray& secret,
                           const SealingKeys& keys) {
    const CheckOutcome checked = checkSealed(sealed, keys.checkKey(false), secret);
    // The check settles it unless this machine has no check key or the value was tagged with
    // another one; only then is the identity, if there is one, tried.
    if (checked != CheckOutcome::CannotTell || keys.identity().isNull()) {
        return checked;
    }
    QByteArray opened;
    switch (openSealed(sealed, keys.identity(), &opened)) {
        case OpenOutcome::Opened:
            return opened == secret ? CheckOutcome::Same : CheckOutcome::Different;
        case OpenOutcome::NotARecipient:
            return CheckOutcome::CannotTell;
        case OpenOutcome::Damaged:
            break;
    }
    return CheckOutcome::Damaged;
}

// The more telling of two outcomes for one setting that occurs on several lines.
SealedChange worse(SealedChange a, SealedChange b) {
    // The first rank that either side holds wins: Kept on one line and Changed on another give
    // Changed.
    const SealedChange order[] = {SealedChange::Changed, SealedChange::Unknown,
                                  SealedChange::Sealed, SealedChange::New, SealedChange::Kept};
    for (const SealedChange c : order) {
        if (a == c || b == c) {
            return c;
        }
    }
    return a;
}

}  // namespace

// Without create, the key is looked for once and a null result is remembered; with create, a null
// key is tried again and may be made. The reference points at the cached member, so it lives no
// longer than this object. error is written only when the cache does not answer, and is empty
// unless loading failed.
const SecretKey& SealingKeys::checkKey(bool create, QString* error) const {
    if (m_checkKey.isNull() && (!m_checkKeyRead || create)) {
        QString reason;
        // Having no key file is normal when only reading, so loadCheckKey, which would report it
        // as an error, is not called then.
        if (QFileInfo::exists(checkKeyPath()) || create) {
            loadCheckKey(create, &m_checkKey, &reason);
        }
        m_checkKeyRead = true;
        if (error) {
            *error = reason;
        }
    }
    return m_checkKey;
}

QByteArray secretSettingOfLine(const QByteArray& line) {
    switch (findSecretValue(line).kind) {
        case SecretKind::Pppoe:
            return "pppoe.password";
        case SecretKind::Upgrade:
            return "upgrade.password";
        case SecretKind::Gatekeeper:
            return "h323.password";
        case SecretKind::Sip:
            return "sip.password";
        // A Login value counts as no setting here, so secretOf returns nothing for it, and sealing
        // and opening both leave its line as it stands.
        case SecretKind::Login:
        case SecretKind::None:
            break;
    }
    return {};
}

namespace {

// Both directions search this one table. A new SealedChange needs a row here, or its word is empty
// and reads back as Changed.
const std::pair<SealedChange, const char*> kChangeWords[] = {
    {SealedChange::New, "new"},         {SealedChange::Kept, "kept"},
    {SealedChange::Sealed, "sealed"},   {SealedChange::Changed, "changed"},
    {SealedChange::Unknown, "unknown"},
};

}  // namespace

QString sealedChangeWord(SealedChange change) {
    for (const auto& [c, word] : kChangeWords) {
        if (c == change) {
            return QLatin1String(word);
        }
    }
    return {};
}

SealedChange sealedChangeOfWord(const QString& word) {
    for (const auto& [c, w] : kChangeWords) {
        if (word == QLatin1String(w)) {
            return c;
        }
    }
    return SealedChange::Changed;
}

QString sealedChangeText(const SealedSecret& s) {
    const QString name = QString::fromUtf8(s.setting);
    switch (s.change) {
        case SealedChange::Changed:
            return name + QStringLiteral(" <secret, changed>");
        case SealedChange::Unknown:
            return name + QStringLiteral(" <secret, sealed anew: unknown whether changed>");
        case SealedChange::Sealed:
            return name + QStringLiteral(" <secret, sealed>");
        case SealedChange::New:
            return name + QStringLiteral(" <secret, new>");
        case SealedChange::Kept:
            break;
    }
    return {};
}

// out is assigned only at the end, so a failure leaves it untouched. Each plain line yields one
// line of the result, in the same order.
bool sealScript(const QList<QByteArray>& plain, const QList<QByteArray>& previous,
                const QList<QByteArray>& recipients, const SealingKeys& keys, SealedScript* out,
                QString* error) {
    // Looked up by setting and not by position, so a secret whose line moved still finds its old
    // value.
    QMap<QByteArray, QList<QByteArray>> oldValues;
    for (const QByteArray& line : previous) {
        const Secret s = secretOf(line);
        if (!s.setting.isEmpty() && !s.value.isEmpty()) {
            oldValues[s.setting] << s.value;
        }
    }
    SealedScript result;
    QMap<QByteArray, SealedChange> changes;
    QList<QByteArray> order;
    // One secret on several lines (the PPPoE login of both sides) is sealed once.
    QMap<std::pair<QByteArray, QByteArray>, QByteArray> sealedNow;
    bool otherRecipients = false;
    for (const QByteArray& line : plain) {
        const Secret s = secretOf(line);
        // A value that is already sealed passes through: sealing it again would wrap the secret
        // twice. Such a line adds nothing to secrets.
        if (s.setting.isEmpty() || s.value.isEmpty() || isSealedValue(s.value)) {
            result.lines << line;
            continue;
        }
        const QList<QByteArray> olds = oldValues.value(s.setting);
        QByteArray kept;
        bool clearSame = false;
        bool unknown = false;
        for (const QByteArray& old : olds) {
            if (!isSealedValue(old)) {
                clearSame = clearSame || old == s.value;
                continue;
            }
            const CheckOutcome outcome = compareSealed(old, s.value, keys);
            if (outcome == CheckOutcome::Same) {
                kept = old;
                break;
            }
            unknown = unknown || outcome == CheckOutcome::CannotTell;
        }
        SealedChange change = SealedChange::Kept;
        QByteArray value = kept;
        if (kept.isEmpty()) {
            // The order decides. If the old file held "abc" in the clear and also a sealed value
            // that cannot be told, a new "abc" gives Sealed, as the clear match is certain, and
            // "xyz" gives Unknown. Changed is what remains, and also covers an old sealed value
            // found Damaged.
            change = olds.isEmpty() ? SealedChange::New
                     : clearSame    ? SealedChange::Sealed
                     : unknown      ? SealedChange::Unknown
                                    : SealedChange::Changed;
            const std::pair<QByteArray, QByteArray> key{s.setting, s.value};
            // Each sealing draws a fresh salt, so sealing one secret twice would give two
            // different texts. The key includes the setting, so equal passwords of two settings
            // are sealed apart.
            if (!sealedNow.contains(key)) {
                QString reason;
                const SecretKey& checkKey = keys.checkKey(true, &reason);
                if (checkKey.isNull()) {
                    *error = QStringLiteral("no check key for sealing: %1").arg(reason);
                    return false;
                }
                sealedNow.insert(key, sealSecret(s.value, recipients, checkKey));
            }
            value = sealedNow.value(key);
        } else if (!isSealedTo(kept, recipients)) {
            // Keeping the old text also keeps its old recipients, hence the note below.
            otherRecipients = true;
        }
        result.lines << withValue(line, s, value);
        if (!changes.contains(s.setting)) {
            order << s.setting;
            changes.insert(s.setting, change);
        } else {
            changes[s.setting] = worse(changes.value(s.setting), change);
        }
    }
    for (const QByteArray& setting : order) {
        result.secrets << SealedSecret{setting, changes.value(setting)};
    }
    if (otherRecipients) {
        result.notes << QStringLiteral(
            "unchanged secrets keep their sealed values, sealed to other recipients than "
            ".zorv-recipients names (zorv-cli reseal DIR seals them to the folder's recipients)");
    }
    *out = result;
    return true;
}

// Also true for a script without sealed values.
bool OpenedScript::allOpened() const {
    for (const SealedLine& line : sealed) {
        if (line.reading != SealedReading::Opened) {
            return false;
        }
    }
    return true;
}

// Each sealed value goes through up to three stages: a test of its shape, the identity, then the
// check tag against current. No line is added or dropped, so the numbers reported fit the input.
OpenedScript openSealedScript(const QByteArray& script, const SealingKeys& keys,
                              const QList<std::pair<QByteArray, QByteArray>>* current) {
    OpenedScript result;
    QList<QByteArray> lines = script.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray& line = lines[i];
        // The CR must not count as part of the value. It is cut only for the search; the offsets
        // count from the start, so they fit the full line and withValue keeps the CR.
        const bool cr = line.endsWith('\r');
        const Secret s = secretOf(cr ? line.chopped(1) : line);
        if (s.setting.isEmpty() || !isSealedValue(s.value)) {
            continue;
        }
        SealedReading reading =
            keys.identity().isNull() ? SealedReading::NoIdentity : SealedReading::NotARecipient;
        QByteArray value = s.value;
        // With a null key checkSealed can only answer Damaged or CannotTell, so this tests the
        // value's shape even when there is no identity.
        if (checkSealed(s.value, SecretKey(), {}) == CheckOutcome::Damaged) {
            reading = SealedReading::Damaged;
        } else if (!keys.identity().isNull()) {
            QByteArray opened;
            const OpenOutcome outcome = openSealed(s.value, keys.identity(), &opened);
            // The opened value goes into the line as text, so a space or line break in it would
            // change the script's structure. Such a value is reported as Damaged and its sealed
            // text stays.
            if (outcome == OpenOutcome::Opened && isOneWord(opened)) {
                reading = SealedReading::Opened;
                value = opened;
            } else if (outcome != OpenOutcome::NotARecipient) {
                reading = SealedReading::Damaged;
            }
        }
        if (reading != SealedReading::Opened && reading != SealedReading::Damaged && current) {
            QByteArray secret;
            // A setting that current lacks leaves secret empty; if one occurs twice, the last
            // counts.
            for (const auto& [name, held] : *current) {
                if (name == s.setting) {
                    secret = held;
                }
            }
            switch (checkSealed(s.value, keys.checkKey(false), secret)) {
                case CheckOutcome::Same:
                    reading = SealedReading::Same;
                    value = secret;
                    break;
                case CheckOutcome::Different:
                    reading = SealedReading::Different;
                    value = kDiffersFromSealed;
                    break;
                case CheckOutcome::CannotTell:
                    value = kSecretMask;
                    break;
                case CheckOutcome::Damaged:
                    reading = SealedReading::Damaged;
                    break;
            }
        }
        line = withValue(line, s, value);
        result.sealed << SealedLine{i + 1, s.setting, reading};
    }
    result.script = lines.join('\n');
    return result;
}

QString sealedReadingText(SealedReading reading) {
    switch (reading) {
        case SealedReading::Opened:
            return QStringLiteral("sealed; the identity opens it");
        case SealedReading::Same:
            return QStringLiteral("sealed, not opened; its check says it is the gateway's own");
        case SealedReading::Different:
            return QStringLiteral(
                "sealed, not opened; its check says it differs from the gateway's");
        case SealedReading::NoIdentity:
            return QStringLiteral(
                "sealed; no identity to open it (--identity FILE or ZORV_IDENTITY)");
        case SealedReading::NotARecipient:
            return QStringLiteral("sealed; the identity is not one of its recipients");
        case SealedReading::Damaged:
            return QStringLiteral("not a sealed value that opens: cut, altered or made elsewhere");
    }
    return {};
}
