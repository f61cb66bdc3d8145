/*
 * Keeps one file for each gateway under change: a JSON header line, then a line for each stage
 * begun or ended. create() or adopt() yields a ChangeRecord that owns the open, locked descriptor;
 * begin() writes to disk before a stage starts, end() only queues its line, and finish() removes
 * the file. readJournal() and readRecordOf() rebuild the same state from the lines. The file name
 * comes from the gateway's key, so two spellings of one endpoint meet at one record. The flock on
 * the descriptor, not the pid in the header, tells whether a run is still working on it.
 */
#include "cli/change_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>

#include "cli/exit_codes.h"
#include "cli/interruption.h"
#include "cli/worker_pool.h"
#include "configuration/backup_folder.h"
#include "runtime/regular_file.h"

namespace {

// Both recordPath() and the filter in readJournal() use this suffix. The temporary name made in
// create() ends in .tmp instead, so a listing passes over it.
constexpr const char* kSuffix = ".record";
// A record is a header and two lines a stage; anything larger is no record of ours.
constexpr qint64 kLargestRecord = 1024 * 1024;

// The name is what goes into the record and is matched again by stageOf(), so changing one makes
// the lines of existing records unknown. The words are only for messages and can change freely.
struct StageText {
    ChangeStage stage;
    const char* name;
    const char* words;
};

const StageText kStages[] = {
    {ChangeStage::Save, "save", "the save"},
    {ChangeStage::ReadBack, "read-back", "the read-back after the save"},
    {ChangeStage::Restart, "restart", "the restart"},
    {ChangeStage::Await, "await", "the wait for the gateway after its restart"},
    {ChangeStage::Health, "health", "the health check"},
    {ChangeStage::RollbackSave, "rollback-save", "the rollback's save of the backup"},
    {ChangeStage::RollbackRestart, "rollback-restart", "the rollback's restart"},
    {ChangeStage::RollbackAwait, "rollback-await", "the wait for the gateway on its backup"},
};

// Leaves *stage unset when the name is unknown, so callers must look at the result first.
bool stageOf(const QString& name, ChangeStage* stage) {
    for (const StageText& s : kStages) {
        if (name == QLatin1String(s.name)) {
            *stage = s.stage;
            return true;
        }
    }
    return false;
}

QString now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// One line of the record, such as {"at":"...","stage":"save","state":"begun"}. Compact JSON
// escapes line breaks inside strings, so the newline added here is the only one and readRecord()
// can split on it. An empty outcome is left out.
QByteArray stageLine(ChangeStage stage, const QString& state, const QString& outcome) {
    QJsonObject o{{QStringLiteral("stage"), stageName(stage)},
                  {QStringLiteral("state"), state},
                  {QStringLiteral("at"), now()}};
    if (!outcome.isEmpty()) {
        o.insert(QStringLiteral("outcome"), outcome);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

QString systemError(int error) {
    return qt_error_string(error);
}

// The pointers are not owned: the constructor adds a record and the destructor takes it out. Being
// a local static, the list exists from its first use, whatever the order of initialisation.
QList<ChangeRecord*>& registry() {
    static QList<ChangeRecord*> records;
    return records;
}

// A second signal ends the process at once: with changes under way, as a rollback that failed
// (their records stay for recover).
void noteHeldRecords() {
    setSecondSignalExit(registry().isEmpty() ? 0 : exitcode::RollbackFailed);
}

// headerOf() reads these keys back, so a key has to change in both. The number under "record"
// marks the format, and headerOf() refuses any other.
QJsonObject headerObject(const ChangeHeader& h) {
    return QJsonObject{
        {QStringLiteral("record"), 1},
        {QStringLiteral("target"), h.target},
        {QStringLiteral("endpoint"), h.endpoint},
        {QStringLiteral("inventory"), h.inventory},
        {QStringLiteral("login"), QString::fromLocal8Bit(h.login)},
        {QStringLiteral("command"), h.command},
        {QStringLiteral("backup"), h.backup},
        {QStringLiteral("sent_sha256"), QString::fromLatin1(h.sentHash)},
        {QStringLiteral("backup_sha256"), QString::fromLatin1(h.backupHash)},
        {QStringLiteral("restart"), h.restart},
        {QStringLiteral("confirm"), h.confirmSeconds},
        {QStringLiteral("healthy"), QJsonArray::fromStringList(h.healthy)},
        {QStringLiteral("soak"), h.soakSeconds},
        {QStringLiteral("fallback"), h.fallback},
        {QStringLiteral("begun"), h.begun.toString(Qt::ISODateWithMs)},
        {QStringLiteral("deadline"), h.deadline.toString(Qt::ISODateWithMs)},
        {QStringLiteral("pid"), h.pid},
    };
}

// Only the format number, target and endpoint are required. Any other missing key reads as empty,
// zero, false or an invalid date. Patterns are appended to h->healthy, so h should come in freshly
// made.
bool headerOf(const QJsonObject& o, ChangeHeader* h) {
    if (o.value(QStringLiteral("record")).toInt() != 1 ||
        o.value(QStringLiteral("target")).toString().isEmpty() ||
        o.value(QStringLiteral("endpoint")).toString().isEmpty()) {
        return false;
    }
    h->target = o.value(QStringLiteral("target")).toString();
    h->endpoint = o.value(QStringLiteral("endpoint")).toString();
    h->inventory = o.value(QStringLiteral("inventory")).toString();
    h->login = o.value(QStringLiteral("login")).toString().toLocal8Bit();
    h->command = o.value(QStringLiteral("command")).toString();
    h->backup = o.value(QStringLiteral("backup")).toString();
    h->sentHash = o.value(QStringLiteral("sent_sha256")).toString().toLatin1();
    h->backupHash = o.value(QStringLiteral("backup_sha256")).toString().toLatin1();
    h->restart = o.value(QStringLiteral("restart")).toBool();
    h->confirmSeconds = o.value(QStringLiteral("confirm")).toInt();
    for (const QJsonValue& pattern : o.value(QStringLiteral("healthy")).toArray()) {
        h->healthy << pattern.toString();
    }
    h->soakSeconds = o.value(QStringLiteral("soak")).toInt();
    h->fallback = o.value(QStringLiteral("fallback")).toString();
    h->begun =
        QDateTime::fromString(o.value(QStringLiteral("begun")).toString(), Qt::ISODateWithMs);
    h->deadline =
        QDateTime::fromString(o.value(QStringLiteral("deadline")).toString(), Qt::ISODateWithMs);
    h->pid = o.value(QStringLiteral("pid")).toInteger();
    return true;
}

// Only header.endpoint decides the name. The key is hashed and cut to 16 hex digits, which gives a
// plain file name even for a device path with slashes. An endpoint that does not parse is hashed
// as its raw text.
QString recordPath(const QString& folder, const ChangeHeader& header) {
    Endpoint endpoint;
    QString ignored;
    const QString key = parseEndpoint(header.endpoint, &endpoint, &ignored) ? gatewayKey(endpoint)
                                                                            : header.endpoint;
    const QByteArray name =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(folder).filePath(QString::fromLatin1(name) + QLatin1String(kSuffix));
}

// Whether another open of the file holds its lock (a running zorv-cli, this one included).
bool lockedByAnyone(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // A flock belongs to the open file description, so this fresh open conflicts even with a
    // record held by this same process. When nobody holds the lock, the one taken here goes away
    // with the close below.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// Syncing a file does not make its directory entry durable; a new name survives a power cut only
// once the folder itself is synced.
bool syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool readRecord(const QString& path, ChangeRecordState* state) {
    QByteArray bytes;
    QByteArray ignored;
    if (!readRegularFile(path, kLargestRecord, &bytes, &ignored)) {
        return false;
    }
    // Only whole lines count: a line cut by a crash is as if never written.
    const qsizetype end = bytes.lastIndexOf('\n');
    // With the bytes "H\nA\nB" the last newline is the one after A, so the lines are H and A, and
    // the cut B is dropped. Without any newline there is not even a whole header, and the record
    // is refused.
    const QList<QByteArray> lines = bytes.left(end < 0 ? 0 : end).split('\n');
    if (end < 0 || !headerOf(QJsonDocument::fromJson(lines.first()).object(), &state->header)) {
        return false;
    }
    state->path = path;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines[i]).object();
        ChangeStage stage;
        // A line that is not valid JSON gives an empty object, whose stage name matches nothing,
        // so it is skipped here as an unknown stage is. One bad line does not cost the rest of the
        // record.
        if (!stageOf(o.value(QStringLiteral("stage")).toString(), &stage)) {
            continue;
        }
        if (o.value(QStringLiteral("state")).toString() == QLatin1String("begun")) {
            // A stage begun again moves to the end of the list and loses its earlier outcome, so
            // begun.last() is the latest stage and counts as open until a new end line follows.
            state->begun.removeAll(stage);
            state->begun << stage;
            state->ended.remove(stage);
        } else {
            state->ended.insert(stage, o.value(QStringLiteral("outcome")).toString());
        }
    }
    state->locked = lockedByAnyone(path);
    return true;
}

}  // namespace

QString journalFolder() {
    return QDir(stateFolder()).filePath(QStringLiteral("journal"));
}

QString stageName(ChangeStage stage) {
    for (const StageText& s : kStages) {
        if (s.stage == stage) {
            return QLatin1String(s.name);
        }
    }
    return {};
}

QString stageWords(ChangeStage stage) {
    for (const StageText& s : kStages) {
        if (s.stage == stage) {
            return QLatin1String(s.words);
        }
    }
    return {};
}

// Host names are lowered, so tcp:GW1:23 and tcp:gw1:23 share a record. For a serial line the key
// is built from serialDeviceKey() rather than from the name given.
QString gatewayKey(const Endpoint& endpoint) {
    if (endpoint.serial) {
        return QStringLiteral("serial:") + QFile::decodeName(serialDeviceKey(endpoint.device));
    }
    return QStringLiteral("tcp:%1:%2")
        .arg(QString::fromLatin1(endpoint.host).toLower())
        .arg(endpoint.port);
}

QByteArray scriptHash(const QByteArray& script) {
    return QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex();
}

// After save ended "done" and read-back begun, this gives "in read-back"; once read-back has ended
// "failed", it gives "read-back failed". Only the last stage begun counts.
QString ChangeRecordState::reached() const {
    if (begun.isEmpty()) {
        return QStringLiteral("before the save");
    }
    const ChangeStage last = begun.last();
    return ended.contains(last) ? QStringLiteral("%1 %2").arg(stageName(last), ended.value(last))
                                : QStringLiteral("in %1").arg(stageName(last));
}

QList<ChangeRecordState> readJournal(const QString& folder, QStringList* unreadable) {
    QList<ChangeRecordState> records;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("*") + QLatin1String(kSuffix)}, QDir::Files, QDir::Name)) {
        ChangeRecordState state;
        if (readRecord(dir.filePath(name), &state)) {
            records << state;
        } else if (!lockedByAnyone(dir.filePath(name))) {
            // A record being made is locked before its name appears; one that cannot be read
            // and that nobody holds is damaged.
            *unreadable << dir.filePath(name);
        }
    }
    // The entries arrive sorted by file name, and the stable sort keeps that order for records
    // begun at the same moment, so the listing does not vary between runs.
    std::stable_sort(records.begin(), records.end(),
                     [](const ChangeRecordState& a, const ChangeRecordState& b) {
                         return a.header.begun < b.header.begun;
                     });
    return records;
}

// A header holding nothing but the endpoint is enough here, since recordPath() looks at no other
// field.
bool readRecordOf(const Endpoint& endpoint, ChangeRecordState* state) {
    ChangeHeader header;
    header.endpoint = endpoint.text();
    return readRecord(recordPath(journalFolder(), header), state);
}

// Removal goes through adopt(), because that takes the lock first: a record held by a run makes it
// fail, and the file stays. Having no record, or failing to adopt it, is silently accepted.
void dropRecordOf(const Endpoint& endpoint) {
    ChangeRecordState state;
    QString error;
    if (readRecordOf(endpoint, &state)) {
        if (std::unique_ptr<ChangeRecord> record = ChangeRecord::adopt(state, &error)) {
            record->finish();
        }
    }
}

// Takes over fd, which create() and adopt() pass in already locked. From here on the record is
// visible through held().
ChangeRecord::ChangeRecord(int fd, const QString& path, const ChangeHeader& header)
    : m_fd(fd), m_path(path), m_header(header) {
    registry() << this;
    noteHeldRecords();
}

ChangeRecord::~ChangeRecord() {
    registry().removeAll(this);
    noteHeldRecords();
    if (m_fd >= 0) {
        // Left for recover, with how its last stage ended; the lock goes with the descriptor.
        QString ignored;
        sync(&ignored);
        ::close(m_fd);
    }
}

QList<ChangeRecord*> ChangeRecord::held() {
    return registry();
}

std::unique_ptr<ChangeRecord> ChangeRecord::create(const QString& folder,
                                                   const ChangeHeader& header,
                                                   ChangeStage firstStage, bool replace,
                                                   QString* error) {
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the journal folder %1").arg(folder);
        return nullptr;
    }
    // The records name backups, which hold secrets: the folder is its owner's alone.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = recordPath(folder, header);
    ChangeRecordState existing;
    if (QFile::exists(path)) {
        // The lock is checked before `replace` is considered, so even replacing cannot take a
        // record away from a run that holds it.
        if (lockedByAnyone(path)) {
            *error = QStringLiteral("another zorv-cli is changing this gateway now (%1)").arg(path);
            return nullptr;
        }
        if (!replace) {
            const bool known = readRecord(path, &existing);
            *error = QStringLiteral(
                         "an unfinished change of this gateway is in the journal (%1%2): run "
                         "zorv-cli recover first, or give --ignore-journal")
                         .arg(path, known ? QStringLiteral(", begun %1 by %2, %3")
                                                .arg(existing.header.begun.toString(Qt::ISODate),
                                                     existing.header.target, existing.reached())
                                          : QString());
            return nullptr;
        }
        ::unlink(QFile::encodeName(path).constData());
    }
    // The record is made under a name of its own, locked and synced, and only then given its
    // name: nobody ever sees it half written or unlocked.
    const QByteArray temp =
        QFile::encodeName(path + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid()));
    const int fd =
        ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error =
            QStringLiteral("cannot write the journal record %1: %2").arg(path, systemError(errno));
        return nullptr;
    }
    // The header and the first stage begun, synced as one.
    const QByteArray line = QJsonDocument(headerObject(header)).toJson(QJsonDocument::Compact) +
                            '\n' + stageLine(firstStage, QStringLiteral("begun"), QString());
    // Each step runs only if the one before succeeded. The lock comes first and stays with the
    // file itself, so it still holds when link() gives the file its final name.
    bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
              ::write(fd, line.constData(), static_cast<size_t>(line.size())) == line.size() &&
              ::fsync(fd) == 0;
    // errno is kept now, because the unlink and close calls further down may overwrite it before
    // the message is built.
    int saved = errno;
    // link() fails with EEXIST when the name is taken, where rename() would replace the file. If
    // two runs both found no record, this lets exactly one of them win, and the other reports that
    // the gateway is being changed.
    if (ok && ::link(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        saved = errno;
        ok = false;
    }
    ::unlink(temp.constData());
    // If the folder cannot be synced, the name might not survive a crash, so the record is
    // withdrawn and the change is not allowed to start.
    if (ok && !syncFolder(folder)) {
        saved = errno;
        ::unlink(QFile::encodeName(path).constData());
        ok = false;
    }
    if (!ok) {
        ::close(fd);
        *error =
            saved == EEXIST
                ? QStringLiteral("another zorv-cli is changing this gateway now (%1)").arg(path)
                : QStringLiteral("cannot write the journal record %1: %2")
                      .arg(path, systemError(saved));
        return nullptr;
    }
    auto record = std::unique_ptr<ChangeRecord>(new ChangeRecord(fd, path, header));
    // The first stage's line is already on disk, so only the lists in memory are filled in.
    // Calling begin() for it would write the line twice.
    record->m_begun << firstStage;
    record->m_open << firstStage;
    return record;
}

std::unique_ptr<ChangeRecord> ChangeRecord::adopt(const ChangeRecordState& state, QString* error) {
    const QByteArray path = QFile::encodeName(state.path);
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot open the journal record %1: %2")
                     .arg(state.path, systemError(errno));
        return nullptr;
    }
    struct stat held {};
    struct stat named {};
    // Between the open and the lock, the holder may have finished and removed the file, and
    // another run may have made a new one under the same name. The lock would then be on a file no
    // longer in the journal; comparing the inodes catches that, and a name that is gone makes
    // stat() fail.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 ||
        ::stat(path.constData(), &named) != 0 || held.st_ino != named.st_ino) {
        ::close(fd);
        *error =
            QStringLiteral("another zorv-cli is working on this gateway now (%1)").arg(state.path);
        return nullptr;
    }
    auto record = std::unique_ptr<ChangeRecord>(new ChangeRecord(fd, state.path, state.header));
    // Only the begun stages carry over. m_open stays empty, so inStage() finds nothing under way
    // until this process begins a stage itself.
    record->m_begun = state.begun;
    return record;
}

// Writes the queued lines in a single append and waits for the disk. With nothing queued it
// succeeds without touching the file.
bool ChangeRecord::sync(QString* error) {
    if (m_unsynced.isEmpty()) {
        return true;
    }
    const QByteArray lines = m_unsynced;
    // The queue is emptied before the write, so a later call does not append the same lines a
    // second time.
    m_unsynced.clear();
    if (::write(m_fd, lines.constData(), static_cast<size_t>(lines.size())) != lines.size() ||
        ::fdatasync(m_fd) != 0) {
        *error = QStringLiteral("cannot write the journal record %1: %2")
                     .arg(m_path, systemError(errno));
        return false;
    }
    return true;
}

// The queued end of the previous stage and this begun line go out together, which is why a stage
// costs one sync. The lists change only after the sync succeeds; on false the caller must not
// start the stage.
bool ChangeRecord::begin(ChangeStage stage, QString* error) {
    m_unsynced += stageLine(stage, QStringLiteral("begun"), QString());
    if (!sync(error)) {
        return false;
    }
    m_begun.removeAll(stage);
    m_begun << stage;
    m_open << stage;
    return true;
}

// Nothing reaches the disk here. If the process is killed before the next begin() or the
// destructor, the record still shows the stage as begun without an end, so a reader must take its
// outcome as unknown.
void ChangeRecord::end(ChangeStage stage, const QString& outcome) {
    m_open.removeAll(stage);
    m_unsynced += stageLine(stage, QStringLiteral("ended"), outcome);
}

bool ChangeRecord::inStage(ChangeStage* stage) const {
    if (m_open.isEmpty()) {
        return false;
    }
    *stage = m_open.last();
    return true;
}

// The name is removed while the lock is still held, so no other run can adopt the record in
// between. Queued lines are dropped with the file. A second call does nothing, but begin() must
// not follow, as the descriptor is gone.
void ChangeRecord::finish() {
    if (m_finished) {
        return;
    }
    m_finished = true;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    // Tells the destructor that there is nothing left to sync or close.
    m_fd = -1;
}
