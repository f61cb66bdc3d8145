#pragma once

#include <QByteArray>

// What the console shows in place of a login password, whatever its length.
inline const QByteArray kPasswordMask = "********";
inline const QByteArray kLoginCommand = "start-login";

// A command for the trace: a login command keeps its ID and line end, its password
// (everything after the blank that follows the ID, up to the line end) becomes the mask.
QByteArray maskLoginCommand(const QByteArray& command);
