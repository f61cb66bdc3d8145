#pragma once

#include <QByteArray>
#include <QList>

class SettingsPages;

// The configuration script Save sends for the settings, line by line, without the tags
// around it and without line ends. Sends nothing.
QList<QByteArray> configurationScript(const SettingsPages& m);

// Whether a line is one the writer always writes as it stands (headers, fixed commands and
// separators), compared word by word as the gateway splits it.
bool isFixedScriptLine(const QByteArray& line);
