#pragma once

#include <QByteArray>
#include <QList>

// A line of a configuration script that no section of the settings takes.
struct UnplacedLine {
    int number;  // 1-based
    QByteArray text;
};

// Reads a configuration script (as the writer produces it; LF or CR LF line ends) into the
// main window's settings. The settings are first reset as before a read from the gateway;
// each line then goes to the reader's rules of the section it belongs to, the sections in
// the order a read takes them, so the option rules fire as they do during a read. Sends
// nothing. Returns the lines it could not place.
QList<UnplacedLine> readConfigurationScript(const QByteArray& script);
