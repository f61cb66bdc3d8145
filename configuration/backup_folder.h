#pragma once

#include <QDateTime>
#include <QString>

// zorv-cli's folder of state on this machine, which the window shares: $XDG_STATE_HOME/zorv-cli,
// by default ~/.local/state/zorv-cli.
QString stateFolder();

// Where the configurations read before a change are kept, by the window before every Save
// and by zorv-cli before every change: $XDG_STATE_HOME/zorv-cli/backups, by
// default ~/.local/state/zorv-cli/backups.
QString backupFolder();

// A name usable as a file name: every character outside letters, digits, '.', '_' and '-'
// becomes '_'.
QString fileSafeText(const QString& name);

// The file name of a gateway's backup, as zorv-cli names them: its target's name
// (tcp:HOST:PORT, serial:DEVICE), made file-safe, and the time it was taken, in UTC to the
// millisecond.
QString backupFileName(const QString& targetName, const QDateTime& when);
