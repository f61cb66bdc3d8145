/*
 * Seals one secret to several public keys and reads such values back, using libsodium. A sealed
 * value is base64 of a head (version, check key id, salt, tag, count) and one encrypted box per
 * recipient. sealSecret writes that layout and splitSealed takes it apart for openSealed,
 * checkSealed and isSealedTo, so writer and reader must change together. A box opens with an
 * identity's secret key; the tag, a keyed hash of salt and secret, lets a holder of the check key
 * test a secret it already has. The remaining code reads and writes the key files.
 */
#include "configuration/sealed_secrets.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstring>

#include "configuration/backup_folder.h"
#include "gateway/secret_mask.h"
#include "runtime/regular_file.h"

// Held through a shared_ptr, so the key is wiped when the last holder lets go, not at each copy.
struct SecretKey::Bytes {
    unsigned char key[32];
    ~Bytes() { sodium_memzero(key, sizeof key); }
};

namespace {

constexpr int kKeySize = 32;
constexpr int kIdSize = 8;
constexpr int kSaltSize = 16;
constexpr int kTagSize = 16;
constexpr int kPadBlock = 32;
constexpr char kVersion = 1;
// version, check key id, salt, tag, recipient count
constexpr int kHeadSize = 1 + kIdSize + kSaltSize + kTagSize + 1;
// A sealed value stores the recipient count in one byte, so this must stay below 256.
constexpr int kMostRecipients = 100;
// Far more than the most recipients with the longest password a field holds.
constexpr qsizetype kLongestSealed = 64 * 1024;
constexpr qint64 kKeyFileLimit = 4096;
constexpr qint64 kRecipientsFileLimit = 64 * 1024;

const QByteArray kRecipientPrefix = "zorv-recipient:";
const QByteArray kIdentityPrefix = "zorv-identity:";
const QByteArray kCheckKeyPrefix = "zorv-check-key:";

void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        qFatal("libsodium cannot start");
    }
}

const unsigned char* bytes(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}
unsigned char* bytes(QByteArray& b) {
    return reinterpret_cast<unsigned char*>(b.data());
}

// The encoded length includes a terminating NUL: 32 key bytes give 44, cut to 43 characters.
QByteArray base64(const QByteArray& data) {
    QByteArray text(
        static_cast<qsizetype>(sodium_base64_encoded_len(static_cast<size_t>(data.size()),
                                                         sodium_base64_VARIANT_URLSAFE_NO_PADDING)),
        '\0');
    sodium_bin2base64(text.data(), static_cast<size_t>(text.size()), bytes(data),
                      static_cast<size_t>(data.size()), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    text.chop(1);  // the terminating NUL
    return text;
}

// Because end is given, decoding stops without an error at the first character outside the
// alphabet; comparing end with the text's end is what refuses trailing characters. The text's own
// length is room enough, as decoding shrinks it.
bool unbase64(const QByteArray& text, QByteArray* data) {
    QByteArray out(text.size(), '\0');
    size_t size = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes(out), static_cast<size_t>(out.size()), text.constData(),
                          static_cast<size_t>(text.size()), nullptr, &size, &end,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.constData() + text.size()) {
        return false;
    }
    out.truncate(static_cast<qsizetype>(size));
    *data = out;
    return true;
}

// A key in its text form: the prefix and 32 bytes.
bool parseKey(const QByteArray& text, const QByteArray& prefix, QByteArray* key) {
    QByteArray data;
    // Keys go to libsodium as bare pointers with a fixed size, so one of any other length must
    // stop here.
    if (!text.startsWith(prefix) || !unbase64(text.mid(prefix.size()), &data) ||
        data.size() != kKeySize) {
        return false;
    }
    *key = data;
    return true;
}

// A short hash of the public key, stored before its box so that openSealed finds the right one
// without trying each.
QByteArray recipientId(const QByteArray& publicKey) {
    QByteArray id(kIdSize, '\0');
    crypto_generichash(bytes(id), kIdSize, bytes(publicKey), kKeySize, nullptr, 0);
    return id;
}

// Names the check key inside a sealed value without showing it. checkSealed compares it first, so
// a value tagged with another machine's key gives CannotTell and not Different.
QByteArray checkKeyId(const SecretKey& key) {
    static const QByteArray kPurpose = "zorv check key id";
    QByteArray id(kIdSize, '\0');
    crypto_generichash(bytes(id), kIdSize, bytes(kPurpose), static_cast<size_t>(kPurpose.size()),
                       key.data(), kKeySize);
    return id;
}

// The salt has a fixed 16 bytes, so joining it to the secret is unambiguous, and it makes equal
// secrets give different tags. key must not be null.
QByteArray checkTag(const SecretKey& key, const QByteArray& salt, const QByteArray& secret) {
    const QByteArray message = salt + secret;
    QByteArray tag(kTagSize, '\0');
    crypto_generichash(bytes(tag), kTagSize, bytes(message), static_cast<size_t>(message.size()),
                       key.data(), kKeySize);
    return tag;
}

// A sealed value taken apart; empty boxes when it is none.
struct SealedParts {
    QByteArray checkId;
    QByteArray salt;
    QByteArray tag;
    QList<std::pair<QByteArray, QByteArray>> boxes;  // recipient id, sealed box
};

// Checks the whole layout before cutting it up, so callers can rely on the box sizes; parts is
// untouched on failure. For a 10-byte secret and two recipients the head is 42 bytes and each
// entry 8 + 48 + 32 = 88, in all 218. Here rest is then 176, divisible by 2, each is 88 and padded
// is 32, one block.
bool splitSealed(const QByteArray& sealed, SealedParts* parts) {
    QByteArray data;
    if (!isSealedValue(sealed) || sealed.size() > kLongestSealed ||
        !unbase64(sealed.mid(kSealedPrefix.size(), sealed.size() - kSealedPrefix.size() - 1),
                  &data) ||
        data.size() < kHeadSize || data[0] != kVersion) {
        return false;
    }
    const int count = static_cast<unsigned char>(data[kHeadSize - 1]);
    const qsizetype rest = data.size() - kHeadSize;
    if (count == 0 || rest % count != 0) {
        return false;
    }
    const qsizetype each = rest / count;
    // Padding fills whole blocks and adds at least one byte, so even an empty secret takes 32;
    // other sizes cannot come from sealSecret.
    const qsizetype padded = each - kIdSize - static_cast<qsizetype>(crypto_box_SEALBYTES);
    if (padded < kPadBlock || padded % kPadBlock != 0) {
        return false;
    }
    parts->checkId = data.mid(1, kIdSize);
    parts->salt = data.mid(1 + kIdSize, kSaltSize);
    parts->tag = data.mid(1 + kIdSize + kSaltSize, kTagSize);
    parts->boxes.clear();
    for (int i = 0; i < count; ++i) {
        const qsizetype at = kHeadSize + i * each;
        parts->boxes.append({data.mid(at, kIdSize), data.mid(at + kIdSize, each - kIdSize)});
    }
    return true;
}

// The first line that starts with the prefix decides: if it does not parse, later ones are not
// tried and the error is the same as for no such line. Lines before it, such as # comments, are
// skipped.
bool readKeyFile(const QString& path, const QByteArray& prefix, QByteArray* key, QString* error) {
    QByteArray text;
    QByteArray reason;
    if (!readRegularFile(path, kKeyFileLimit, &text, &reason)) {
        *error = QStringLiteral("cannot read %1").arg(QString::fromLocal8Bit(reason));
        return false;
    }
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray word = line.trimmed();
        if (word.startsWith(prefix)) {
            if (parseKey(word, prefix, key)) {
                return true;
            }
            break;
        }
    }
    *error =
        QStringLiteral("%1: no %2 line in it").arg(path, QString::fromLatin1(prefix.chopped(1)));
    return false;
}

}  // namespace

SecretKey SecretKey::random() {
    ensureSodium();
    auto b = std::make_shared<Bytes>();
    randombytes_buf(b->key, sizeof b->key);
    SecretKey key;
    key.m_bytes = b;
    return key;
}

SecretKey SecretKey::fromBytes(const QByteArray& data) {
    SecretKey key;
    if (data.size() == kKeySize) {
        auto b = std::make_shared<Bytes>();
        std::memcpy(b->key, data.constData(), kKeySize);
        key.m_bytes = b;
    }
    return key;
}

// Null for a null key. The hashing and box calls read 32 bytes from here, so a null key must be
// caught before them.
const unsigned char* SecretKey::data() const {
    return m_bytes ? m_bytes->key : nullptr;
}

Identity Identity::generate() {
    return fromSecretKey(SecretKey::random());
}

// The public key is computed from the secret one, so the two match and an identity file needs only
// the secret. A null key gives an empty identity.
Identity Identity::fromSecretKey(const SecretKey& key) {
    ensureSodium();
    Identity identity;
    if (key.isNull()) {
        return identity;
    }
    identity.m_secret = key;
    identity.m_public = QByteArray(crypto_box_PUBLICKEYBYTES, '\0');
    crypto_scalarmult_base(bytes(identity.m_public), key.data());
    return identity;
}

QByteArray recipientText(const QByteArray& publicKey) {
    return kRecipientPrefix + base64(publicKey);
}

bool parseRecipient(const QByteArray& text, QByteArray* publicKey) {
    return parseKey(text, kRecipientPrefix, publicKey);
}

// The recipient line is a comment for people; readIdentityFile takes only the last line. identity
// must hold a key, since 32 bytes are read from it.
QByteArray identityFileText(const Identity& identity) {
    const QByteArray key(reinterpret_cast<const char*>(identity.secretKey().data()), kKeySize);
    return "# zorv-cli identity: it opens the secrets sealed to the recipient below.\n"
           "# Keep it private; whoever holds it reads every backup sealed to it.\n"
           "# recipient: " +
           recipientText(identity.publicKey()) + "\n" + kIdentityPrefix + base64(key) + "\n";
}

bool readIdentityFile(const QString& path, Identity* identity, QString* error, QString* warning) {
    QByteArray key;
    if (!readKeyFile(path, kIdentityPrefix, &key, error)) {
        *error = QStringLiteral("identity: ") + *error;
        return false;
    }
    *identity = Identity::fromSecretKey(SecretKey::fromBytes(key));
    sodium_memzero(key.data(), static_cast<size_t>(key.size()));
    // Wide permissions only warn; the identity is still read. Mode 0640 warns because of the
    // group's read bit, 0600 does not.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0 &&
        (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *warning = QStringLiteral("others can read the identity %1 (chmod 600 %1)").arg(path);
    }
    return true;
}

// publicKeys is set only when the whole file is valid: one bad line fails it, so no recipient is
// silently left out.
bool readRecipientsFile(const QString& path, QList<QByteArray>* publicKeys, QString* error) {
    QByteArray text;
    QByteArray reason;
    if (!readRegularFile(path, kRecipientsFileLimit, &text, &reason)) {
        *error = QStringLiteral("cannot read %1").arg(QString::fromLocal8Bit(reason));
        return false;
    }
    QList<QByteArray> keys;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // The base64 alphabet used has no '#', so a comment may follow a key on its line.
        const qsizetype comment = line.indexOf('#');
        if (comment >= 0) {
            line.truncate(comment);
        }
        line = line.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        QByteArray key;
        if (!parseRecipient(line, &key)) {
            *error = QStringLiteral(
                         "%1:%2: not a recipient (zorv-recipient:..., as zorv-cli "
                         "keygen prints it)")
                         .arg(path)
                         .arg(i + 1);
            return false;
        }
        // A repeated key would cost a second box and upset the count that isSealedTo compares.
        if (!keys.contains(key)) {
            keys << key;
        }
    }
    if (keys.isEmpty()) {
        *error = QStringLiteral("%1 names no recipient").arg(path);
        return false;
    }
    if (keys.size() > kMostRecipients) {
        *error = QStringLiteral("%1 names more than %2 recipients").arg(path).arg(kMostRecipients);
        return false;
    }
    *publicKeys = keys;
    return true;
}

QString checkKeyPath() {
    return QDir(stateFolder()).filePath(QStringLiteral("check-key"));
}

// Reads the key when the file exists or create is false, in which case a missing file is an error;
// otherwise makes one. An existing file that does not parse fails even with create: a new key
// could not test the tags of values sealed so far.
bool loadCheckKey(bool create, SecretKey* key, QString* error) {
    ensureSodium();
    const QString path = checkKeyPath();
    QByteArray data;
    if (QFileInfo::exists(path) || !create) {
        if (!readKeyFile(path, kCheckKeyPrefix, &data, error)) {
            return false;
        }
        *key = SecretKey::fromBytes(data);
        return true;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    const SecretKey made = SecretKey::random();
    const QByteArray text =
        "# zorv-cli check key: tells unchanged sealed secrets without the identity.\n" +
        kCheckKeyPrefix + base64(QByteArray(reinterpret_cast<const char*>(made.data()), kKeySize)) +
        "\n";
    // Another run may make it at the same moment: the first one's key is the key.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {
            return loadCheckKey(false, key, error);
        }
        *error = QStringLiteral("cannot create %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // A short write counts as a failure. The file is then removed, or later runs would find a cut
    // key and never make another.
    const bool written =
        ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size() &&
        ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(QFile::encodeName(path).constData());
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    *key = made;
    return true;
}

// publicKeys must hold 1 to 255 keys of 32 bytes: the count is one byte, and splitSealed refuses
// zero. Salt and boxes are random, so sealing a secret again gives another text, which is why
// sealScript reuses old values.
QByteArray sealSecret(const QByteArray& secret, const QList<QByteArray>& publicKeys,
                      const SecretKey& checkKey) {
    ensureSodium();
    QByteArray padded = secret;
    // Padding hides the exact length: secrets of 0 to 31 bytes become 32, one of 32 becomes 64.
    // sodium_pad adds 1 to 32 bytes, so 32 spare bytes are enough.
    padded.resize(secret.size() + kPadBlock);
    size_t paddedSize = 0;
    sodium_pad(&paddedSize, bytes(padded), static_cast<size_t>(secret.size()), kPadBlock,
               static_cast<size_t>(padded.size()));
    padded.truncate(static_cast<qsizetype>(paddedSize));

    QByteArray salt(kSaltSize, '\0');
    randombytes_buf(bytes(salt), kSaltSize);
    QByteArray data;
    data += kVersion;
    data += checkKeyId(checkKey) + salt + checkTag(checkKey, salt, secret);
    data += static_cast<char>(publicKeys.size());
    for (const QByteArray& key : publicKeys) {
        QByteArray box(padded.size() + static_cast<qsizetype>(crypto_box_SEALBYTES), '\0');
        crypto_box_seal(bytes(box), bytes(padded), static_cast<unsigned long long>(padded.size()),
                        bytes(key));
        data += recipientId(key) + box;
    }
    sodium_memzero(padded.data(), static_cast<size_t>(padded.size()));
    return kSealedPrefix + base64(data) + ">";
}

// Damaged covers a bad layout, a box that fails its authentication and bad padding. secret is set
// only for Opened. identity must not be null, as 32 bytes of its public key are hashed.
OpenOutcome openSealed(const QByteArray& sealed, const Identity& identity, QByteArray* secret) {
    ensureSodium();
    SealedParts parts;
    if (!splitSealed(sealed, &parts)) {
        return OpenOutcome::Damaged;
    }
    const QByteArray id = recipientId(identity.publicKey());
    for (const auto& [boxId, box] : parts.boxes) {
        if (boxId != id) {
            continue;
        }
        QByteArray padded(box.size() - static_cast<qsizetype>(crypto_box_SEALBYTES), '\0');
        if (crypto_box_seal_open(bytes(padded), bytes(box),
                                 static_cast<unsigned long long>(box.size()),
                                 bytes(identity.publicKey()), identity.secretKey().data()) != 0) {
            return OpenOutcome::Damaged;
        }
        size_t size = 0;
        if (sodium_unpad(&size, bytes(padded), static_cast<size_t>(padded.size()), kPadBlock) !=
            0) {
            return OpenOutcome::Damaged;
        }
        *secret = padded.left(static_cast<qsizetype>(size));
        sodium_memzero(padded.data(), static_cast<size_t>(padded.size()));
        return OpenOutcome::Opened;
    }
    return OpenOutcome::NotARecipient;
}

// The layout is tested before the key, so a null key still tells Damaged from CannotTell. The
// boxes are not opened, so an altered box does not show here.
CheckOutcome checkSealed(const QByteArray& sealed, const SecretKey& checkKey,
                         const QByteArray& secret) {
    ensureSodium();
    SealedParts parts;
    if (!splitSealed(sealed, &parts)) {
        return CheckOutcome::Damaged;
    }
    if (checkKey.isNull() || parts.checkId != checkKeyId(checkKey)) {
        return CheckOutcome::CannotTell;
    }
    const QByteArray tag = checkTag(checkKey, parts.salt, secret);
    return sodium_memcmp(tag.constData(), parts.tag.constData(), kTagSize) == 0
               ? CheckOutcome::Same
               : CheckOutcome::Different;
}

// True for the same recipients in any order: a value sealed to A and B passes for B, A, but not
// for A alone (count) or for A, C (id). publicKeys must have no duplicates, as readRecipientsFile
// ensures.
bool isSealedTo(const QByteArray& sealed, const QList<QByteArray>& publicKeys) {
    SealedParts parts;
    if (!splitSealed(sealed, &parts) || parts.boxes.size() != publicKeys.size()) {
        return false;
    }
    QSet<QByteArray> ids;
    for (const auto& box : parts.boxes) {
        ids.insert(box.first);
    }
    for (const QByteArray& key : publicKeys) {
        if (!ids.contains(recipientId(key))) {
            return false;
        }
    }
    return true;
}
