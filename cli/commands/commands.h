#pragma once

#include "cli/options.h"
#include "cli/result.h"
#include "cli/targets.h"

class GatewayDriver;

// One function a command: each runs on one target whose gateway the driver has opened and
// read (lint on a file alone), filling the target's result. None calls another.

// get: the configuration script, printed or kept as a backup file.
void runGet(const Options& options, const Target& target, GatewayDriver& driver, Result& result);

// diff FILE: the change from the gateway to the file.
void runDiff(const Options& options, const Target& target, GatewayDriver& driver, Result& result);

// apply FILE and set NAME=VALUE...: the change checked, shown, saved and verified.
void runChange(const Options& options, const Target& target, GatewayDriver& driver, Result& result);

// status: the gateway's status pages.
void runStatus(const Options& options, const Target& target, GatewayDriver& driver, Result& result);

// restart [--wait].
void runRestart(const Options& options, const Target& target, GatewayDriver& driver,
                Result& result);

// drift: the gateway against its intended file, section by section.
void runDrift(const Options& options, const Target& target, GatewayDriver& driver, Result& result);

// recover: the unfinished change of the target's gateway in the journal, finished or rolled
// back; the driver is not open yet.
void runRecover(const Options& options, const Target& target, GatewayDriver& driver,
                Result& result);

// lint FILE, offline.
Result runLint(const Options& options);

// keygen FILE: a new identity, and its recipient printed.
Result runKeygen(const Options& options);

// reseal DIR: every secret of DIR's backups sealed to the recipients of DIR/.zorv-recipients
// (with --git in one commit).
Result runReseal(const Options& options);
