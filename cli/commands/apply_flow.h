#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

#include "cli/options.h"
#include "cli/result.h"
#include "cli/targets.h"

class GatewayDriver;

// The fields every apply and set reports in JSON, before anything is known.
void startChangeReport(const Options& options, Result& result);

// A change that passed the save checks, from the gateway's script `before` to `after`:
// back it up, save it and read it back; with --restart restart the gateway, wait until it
// answers a login again, read it back and check its status. When a step after the save
// fails, the backup is restored (saved, restarted, waited for and read back): exit 7 when
// the gateway is verified on it again, 8 when that fails too. The rollback runs here, in
// zorv-cli: the gateway keeps no timer of its own.
void saveChange(GatewayDriver& driver, const Options& options, const Target& target,
                const QList<QByteArray>& before, const QList<QByteArray>& after,
                const QByteArray& fileHeader, Result& result);
