#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "cli/targets.h"

// The change journal: while zorv-cli changes a gateway, a record under its state folder says
// what it is doing, so that a run that was killed (a signal it cannot catch, a crash, a power
// cut of the machine) can be finished or rolled back by `zorv-cli recover`. Each stage is
// written and synced before it starts; how it ended is synced with the start of the next one
// (or when the record is left), so that a stage costs one sync; a finished change removes its
// record. A running zorv-cli holds a lock on each record it writes, so another one sees that
// the change is still under way.

// Where the records are: the state folder's journal/ (configuration/backup_folder.h).
QString journalFolder();

// The steps of a change that the journal follows, in their order.
enum class ChangeStage {
    Save,
    ReadBack,
    Restart,
    Await,
    Health,
    RollbackSave,
    RollbackRestart,
    RollbackAwait,
};
QString stageName(ChangeStage stage);
// What a stage does, for the operator ("the save", "the wait for the gateway").
QString stageWords(ChangeStage stage);

// One gateway as the journal knows it: one record at most for each, however it is named
// (tcp:host:port, a serial device under any of its names).
QString gatewayKey(const Endpoint& endpoint);

// What a change is, written once when its record is made.
struct ChangeHeader {
    QString target;     // the name the run reported it under
    QString endpoint;   // tcp:... or serial:..., as parsed
    QString inventory;  // the inventory the target came from, absolute; empty when none
    QByteArray login;
    QString command;        // apply, set, or revert for a rollout's halt
    QString backup;         // the file that restores the gateway as it was
    QByteArray sentHash;    // SHA-256 (hex) of the script sent
    QByteArray backupHash;  // SHA-256 (hex) of the script backed up
    bool restart = false;
    int confirmSeconds = 0;
    QStringList healthy;
    int soakSeconds = 0;
    QString fallback;
    QDateTime begun;
    QDateTime deadline;
    qint64 pid = 0;
};

// The SHA-256 (hex) under which the journal knows a script: secrets stay out of the record.
QByteArray scriptHash(const QByteArray& script);

// A record as read back from the disk.
struct ChangeRecordState {
    QString path;
    ChangeHeader header;
    // A running zorv-cli holds it: its change is under way.
    bool locked = false;
    // The stages begun and those ended, with how they ended ("done", "failed", "unknown").
    QList<ChangeStage> begun;
    QMap<ChangeStage, QString> ended;
    bool hasBegun(ChangeStage stage) const { return begun.contains(stage); }
    bool endedDone(ChangeStage stage) const { return ended.value(stage) == QLatin1String("done"); }
    // The stage reached: the last one begun, and whether it ended.
    QString reached() const;
};

// Every record of the folder, oldest first; records that cannot be read are named in
// `unreadable` (left as they are).
QList<ChangeRecordState> readJournal(const QString& folder, QStringList* unreadable);

// The record of the gateway at `endpoint`, if it has one.
bool readRecordOf(const Endpoint& endpoint, ChangeRecordState* state);

// Removes the record of the gateway at `endpoint` when no run holds it (a change of a wave
// that held, once the wave passed).
void dropRecordOf(const Endpoint& endpoint);

// A record held by this process: written as the change goes, removed when it is over.
class ChangeRecord {
public:
    ~ChangeRecord();
    ChangeRecord(const ChangeRecord&) = delete;
    ChangeRecord& operator=(const ChangeRecord&) = delete;

    // Makes the record of a new change, its first stage begun (the file and its folder
    // synced), and takes its lock; with `replace`, an unfinished record of the same gateway
    // that no run holds gives way. Null with the reason when the gateway has a record already
    // or the disk refuses.
    static std::unique_ptr<ChangeRecord> create(const QString& folder, const ChangeHeader& header,
                                                ChangeStage firstStage, bool replace,
                                                QString* error);
    // Takes over the record of a killed run (for recover); null when a run holds it.
    static std::unique_ptr<ChangeRecord> adopt(const ChangeRecordState& state, QString* error);

    // Before a stage starts (synced, with how the one before ended); false when the record
    // could not be synced. When it ends ("done", "failed", "refused" or "unknown").
    bool begin(ChangeStage stage, QString* error);
    void end(ChangeStage stage, const QString& outcome);

    // The change is over: the record goes.
    void finish();

    const QString& path() const { return m_path; }
    const ChangeHeader& header() const { return m_header; }
    bool hasBegun(ChangeStage stage) const { return m_begun.contains(stage); }
    // The stage under way (begun and not ended), if any.
    bool inStage(ChangeStage* stage) const;

    // The records this process holds now, as a signal finds them.
    static QList<ChangeRecord*> held();

private:
    ChangeRecord(int fd, const QString& path, const ChangeHeader& header);
    bool sync(QString* error);

    int m_fd;
    QString m_path;
    ChangeHeader m_header;
    QList<ChangeStage> m_begun;
    QList<ChangeStage> m_open;
    QByteArray m_unsynced;
    bool m_finished = false;
};
