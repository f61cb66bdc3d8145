#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

#include "cli/change_journal.h"
#include "cli/options.h"
#include "cli/result.h"
#include "cli/targets.h"

class GatewayDriver;

// The fields every apply and set reports in JSON, before anything is known.
void startChangeReport(const Options& options, Result& result);

// A change that passed the save checks, from the gateway's script `before` to `after`:
// back it up, record it in the journal, save it and read it back (a lost link is tried
// again within --confirm); with --restart restart the gateway, wait until it answers a login
// again, read it back and check its health. When a step after the save fails, the backup is
// restored (saved, restarted, waited for and read back): exit 7 when the gateway is verified
// on it again, 8 when that fails too, the journal then keeping the change for recover. The
// rollback runs here, in zorv-cli: the gateway keeps no timer of its own.
void saveChange(GatewayDriver& driver, const Options& options, const Target& target,
                const QList<QByteArray>& before, const QList<QByteArray>& after,
                const QByteArray& fileHeader, Result& result);

// recover: finishes the change that a killed run left in `record`. The gateway is read (the
// driver is not open yet); when it holds the change, verified after its restart where the
// change asked for one, and is healthy, the record is closed (exit 0); otherwise it is rolled
// back to the backup as --restart would (7, or 8 with the record kept). With revertHalted
// (a halted wave's change that held) it is rolled back whatever it holds.
void recoverChange(GatewayDriver& driver, const Options& options, const Target& target,
                   const ChangeRecordState& record, Result& result);

// Says on standard error, at the first signal, what each change under way is finishing and
// what comes after it.
void announceUnfinishedChanges(int signal);
