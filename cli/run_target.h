#pragma once

#include <QByteArray>
#include <QString>

#include "cli/options.h"
#include "cli/result.h"
#include "cli/targets.h"

// Runs the command of the options on one target in this process: opens and reads the
// gateway, then hands it to the command.
Result runTarget(const Options& options, const Target& target, const QByteArray& login,
                 const QByteArray& password, const QString& sessionLog);

// The exit code of one target's result for its command.
int exitCodeOf(const Options& options, const Result& result);
