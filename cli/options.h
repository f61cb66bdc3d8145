#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "cli/targets.h"
#include "cli/waves.h"
#include "configuration/sealed_script.h"

enum class Command { Get, Diff, Apply, Set, Restart, Status, Lint, Drift, Keygen, Reseal, Recover };

// The command line, checked for its shape; nothing is looked up or opened here.
struct Options {
    Command command = Command::Get;
    QString commandName;
    QStringList targets;   // as given: tcp:..., serial:..., or inventory host names
    QString file;          // diff, apply, lint, drift; keygen: the identity; reseal: the folder
    QString intendedDir;   // drift: DIR/<target name>.cfg
    QString htmlFile;      // drift
    QString fixDir;        // drift: a merge file for each group of identical drifts
    QString historyDir;    // drift: the backup history, for compliance over time
    bool git = false;      // get --out DIR, reseal DIR
    QString identityFile;  // --identity, or ZORV_IDENTITY
    // The identity read from identityFile, and this machine's check key: filled in before the
    // run starts, not by parseOptions.
    SealingKeys keys;
    QList<std::pair<QByteArray, QByteArray>> assignments;  // set
    QString settingsFile;  // set: more NAME=VALUE lines from a file, "-" standard input
    QString inventory;
    QString limit;
    QString outFile;
    QString outDir;
    QString backupDir;
    QString passwordFile;
    QString sessionLog;
    QByteArray login = "admin";
    bool loginGiven = false;
    int timeout = 15;
    int deadline = 300;  // seconds a step with a gateway may take, talking or not
    bool json = false;
    bool showSecrets = false;
    bool dryRun = false;
    bool wait = false;
    // restart --wait: how long the gateway is left to restart before it is first tried again,
    // as the window keeps Connect disabled.
    int restartWaitSeconds = 0;
    // apply and set: how the file is read, and whether the change is made to take effect.
    bool merge = false;
    bool restart = false;
    // How long the gateway has to answer again after its save (a lost link is retried) and
    // after its restart (to be back and healthy).
    int confirmSeconds = 120;
    QStringList healthy;  // patterns the status must match after the restart
    int soakSeconds = 0;  // how long they must go on matching
    QString fallback;     // another way to the gateway, for the rollback
    // The fallback as parsed; a host of the inventory is looked up with the targets.
    Endpoint fallbackEndpoint;
    bool noRollback = false;
    // A target with an unfinished change in the journal is changed all the same.
    bool ignoreJournal = false;
    // A rollout in waves: how far each reaches, the failures that halt it, and whether the
    // halted wave's changes are rolled back too.
    QList<Share> waves;
    Share maxFail;
    bool haltRevert = false;
    bool confirmGiven = false;
    // Set by the run itself, never on the command line: a wave's changes that held keep their
    // records until the wave is judged, and a halted wave's are then rolled back through them.
    bool keepRecords = false;
    bool revertHalted = false;
    int workers = 8;
};

// The most --workers takes; the memory and the open files there are cut it further at run.
constexpr int kMostWorkers = 100000;

enum class ParseOutcome { Run, Help, Manual, Version, Error };

ParseOutcome parseOptions(const QStringList& arguments, Options* options, QString* error);

// The whole manual, as --help prints it.
QByteArray helpText();
// The same manual as a manual page (troff), as --man prints it.
QByteArray manualPage(const QByteArray& version);
