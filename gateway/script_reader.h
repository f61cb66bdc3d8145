#pragma once

#include <QByteArray>
#include <QList>

class Control;
class SettingsPages;

// A line of a configuration script that no section of the settings takes, that gives
// <secret> for a password the settings do not have, or whose password is still sealed.
struct UnplacedLine {
    int number;  // 1-based
    QByteArray text;
    bool maskWithoutValue = false;
    bool sealed = false;
};

// A line that gave <secret> for a password: a printed script's mask is never a value, so the
// password the settings had before the reading was kept.
struct KeptSecret {
    int number;
    QByteArray setting;  // what it is, in English, e.g. "SIP password"
    // The field's label in the settings, inside the group that says whose password it is:
    // how a window names it in its own language.
    const Control* label;
};

// Reads a configuration script (as the writer produces it; LF or CR LF line ends) into the
// settings. The settings are first reset as before a read from the gateway;
// each line then goes to the reader's rules of the section it belongs to, the sections in
// the order a read takes them, so the option rules fire as they do during a read. Sends
// nothing. Returns the lines it could not place.
//
// A password given as <secret> (as printed scripts show them) keeps the value the settings
// held before the reading, listed in `kept`; with none to keep, its line is returned
// (maskWithoutValue). A sealed password (<sealed:...>) is never a value: its line is returned
// (sealed) until it has been opened.
QList<UnplacedLine> readConfigurationScript(SettingsPages& pages, const QByteArray& script,
                                            QList<KeptSecret>* kept = nullptr);
