#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Where a gateway is reached.
struct Endpoint {
    bool serial = false;
    QByteArray host;  // TCP: a dotted address or a host name
    int port = 514;
    QByteArray device;  // serial: ttyS0, /dev/ttyUSB0, COM1
    QString text() const;
};

// Where the login password of a target comes from.
struct PasswordSource {
    enum Kind { Default, Environment, File } kind = Default;
    QString value;  // the variable's name or the file's path
};

// One gateway to work on, by the name it is reported under.
struct Target {
    QString name;
    Endpoint endpoint;
    QByteArray login;  // empty: the command line's or the default
    PasswordSource password;
};

// "tcp:HOST[:PORT]" (514 by default) or "serial:DEVICE".
bool parseEndpoint(const QString& targetText, Endpoint* endpoint, QString* error);

// A serial target's device (a name such as ttyS0 is taken from /dev) exists and is a character
// device; false with the reason otherwise. TCP targets pass.
bool checkSerialDevice(const Endpoint& endpoint, QString* error);

// The hosts of an inventory file (YAML: defaults and hosts), in the file's order, with
// their overrides resolved against the defaults.
bool loadInventory(const QString& path, QList<Target>* targets, QString* error);

// The targets whose names match the glob pattern (* ? [..]); several patterns separated by
// commas or colons are joined.
QList<Target> limitTargets(const QList<Target>& targets, const QString& pattern);

// A name usable as a file name: every character outside letters, digits, '.', '_' and '-'
// becomes '_'.
QString fileSafeName(const QString& name);

// A target's name as printed texts show it (a diff's header, a progress line): its control
// characters escaped, since an inventory's host name may hold any.
QByteArray shownName(const QString& name);
