#pragma once

class QSettings;

// Where the connection dialog keeps the last connection that worked (the link, the serial
// port, the host and the TCP port) between runs. Set before the windows are created: the
// dialog starts on what it holds. Without one (the default) nothing is kept.
void setConnectionMemory(QSettings* settings);
