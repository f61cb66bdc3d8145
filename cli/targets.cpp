/*
 * Turns target texts and the YAML inventory into the list of gateways a run works on.
 * loadInventory starts each host from the defaults, lays the host's own credentials over them and
 * reads its target with parseEndpoint, the function that also defines the tcp: and serial: forms.
 * Results are handed out only when the whole input was good, so a failed read leaves the caller's
 * endpoint or list as it was. limitTargets then narrows a list by name, and checkSerialDevice
 * looks at the file system, which parsing does not.
 */
#include "cli/targets.h"

#include <sys/stat.h>
#include <yaml-cpp/yaml.h>

#include <QFile>
#include <QSet>

#include <QRegularExpression>

#include "cli/session_log.h"
#include "configuration/backup_folder.h"
#include "toolkit/dotted_address.h"

QString Endpoint::text() const {
    if (serial) {
        return QStringLiteral("serial:") + QString::fromLocal8Bit(device);
    }
    return QStringLiteral("tcp:%1:%2").arg(QString::fromLatin1(host)).arg(port);
}

bool parseEndpoint(const QString& targetText, Endpoint* endpoint, QString* error) {
    // Filled locally and copied out only on success.
    Endpoint e;
    if (targetText.startsWith(QLatin1String("serial:"))) {
        e.serial = true;
        e.device = targetText.mid(7).toLocal8Bit();
        if (e.device.isEmpty()) {
            *error = QStringLiteral("%1: a serial target names its device, e.g. serial:ttyS0")
                         .arg(targetText);
            return false;
        }
        *endpoint = e;
        return true;
    }
    if (!targetText.startsWith(QLatin1String("tcp:"))) {
        *error = QStringLiteral(
                     "%1: a target is tcp:HOST[:PORT], serial:DEVICE or a host of "
                     "the inventory")
                     .arg(targetText);
        return false;
    }
    QString rest = targetText.mid(4);
    // Without a colon the port keeps the default that Endpoint gives it.
    const int colon = static_cast<int>(rest.lastIndexOf(QLatin1Char(':')));
    if (colon >= 0) {
        // Plain decimal digits: no sign, no blank, no leading zero that could be read as octal.
        const QString digits = rest.mid(colon + 1);
        static const QRegularExpression decimal(QStringLiteral("^[1-9][0-9]{0,4}$"));
        // At most five digits reach toInt, so it cannot overflow. "023" fails the pattern and
        // becomes 0, while 70000 passes it and is stopped by the range check.
        const int port = decimal.match(digits).hasMatch() ? digits.toInt() : 0;
        if (port < 1 || port > 65535) {
            *error = QStringLiteral("%1: the port is a number from 1 to 65535, in plain digits")
                         .arg(targetText);
            return false;
        }
        e.port = port;
        rest = rest.left(colon);
    }
    // Both "tcp:" and "tcp::23" end up here with an empty host.
    if (rest.isEmpty() || rest.contains(QLatin1Char(' '))) {
        *error = QStringLiteral("%1: no host").arg(targetText);
        return false;
    }
    e.host = rest.toLatin1();
    // Only text that looks like a dotted address has to be a valid one; other names pass without
    // being looked up.
    if (meantAsAddress(e.host) && !readDottedAddress(e.host).valid()) {
        *error = QStringLiteral("%1: %2").arg(targetText, dottedAddressProblem(e.host));
        return false;
    }
    *endpoint = e;
    return true;
}

namespace {

// Reads login and password source keys of one mapping into a target.
bool readCredentials(const YAML::Node& node, Target* target, const QString& where, QString* error) {
    // as<std::string>() throws when the value is a list or a mapping; loadInventory catches that
    // and reports it with the path.
    if (node["login"]) {
        target->login = QByteArray::fromStdString(node["login"].as<std::string>());
    }
    const bool env = static_cast<bool>(node["password_env"]);
    const bool file = static_cast<bool>(node["password_file"]);
    // Only one mapping is judged here. A host may name password_file although the defaults name
    // password_env.
    if (env && file) {
        *error = QStringLiteral("%1: password_env and password_file both given").arg(where);
        return false;
    }
    // The source is replaced as a whole, so a host's password_file displaces an inherited
    // password_env; with neither key the inherited source stays.
    if (env) {
        target->password = {PasswordSource::Environment,
                            QString::fromStdString(node["password_env"].as<std::string>())};
    } else if (file) {
        target->password = {PasswordSource::File,
                            QString::fromStdString(node["password_file"].as<std::string>())};
    }
    // target is let through because hosts are read here too; loadInventory refuses it under
    // defaults before calling.
    for (const auto& entry : node) {
        const std::string key = entry.first.as<std::string>();
        if (key != "login" && key != "password_env" && key != "password_file" && key != "target") {
            *error = QStringLiteral(
                         "%1: unknown key %2 (known: target, login, password_env, "
                         "password_file)")
                         .arg(where, QString::fromStdString(key));
            return false;
        }
    }
    return true;
}

}  // namespace

bool loadInventory(const QString& path, QList<Target>* targets, QString* error) {
    YAML::Node root;
    // Reading and parsing have a try of their own, so that a file that cannot be opened gets a
    // plain message. BadFile is itself a YAML::Exception and has to be caught before it.
    try {
        root = YAML::LoadFile(path.toStdString());
    } catch (const YAML::BadFile&) {
        *error = QStringLiteral("%1: cannot read the inventory").arg(path);
        return false;
    } catch (const YAML::Exception& e) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromStdString(e.what()));
        return false;
    }
    try {
        // The test for a map comes first, since looking up a key in a plain scalar throws.
        if (!root.IsMap() || !root["hosts"] || !root["hosts"].IsMap()) {
            *error = QStringLiteral("%1: an inventory has a hosts: mapping").arg(path);
            return false;
        }
        for (const auto& entry : root) {
            const std::string key = entry.first.as<std::string>();
            if (key != "defaults" && key != "hosts") {
                *error = QStringLiteral("%1: unknown key %2 (known: defaults, hosts)")
                             .arg(path, QString::fromStdString(key));
                return false;
            }
        }
        Target defaults;
        if (root["defaults"]) {
            if (!root["defaults"].IsMap() || root["defaults"]["target"]) {
                *error = QStringLiteral(
                             "%1: defaults: is a mapping of login, password_env or "
                             "password_file")
                             .arg(path);
                return false;
            }
            if (!readCredentials(root["defaults"], &defaults, path + ": defaults", error)) {
                return false;
            }
        }
        // Gathered apart from the caller's list, which is replaced only after the last host has
        // been read.
        QList<Target> out;
        QSet<QString> names;
        for (const auto& entry : root["hosts"]) {
            // Each host begins as a copy of the defaults, so whatever it leaves out is inherited.
            Target t = defaults;
            t.name = QString::fromStdString(entry.first.as<std::string>());
            const QString where = path + ": host " + t.name;
            // Targets are picked by name later on, so two hosts under one name could not be told
            // apart.
            if (names.contains(t.name)) {
                *error = QStringLiteral("%1: given twice").arg(where);
                return false;
            }
            names.insert(t.name);
            const YAML::Node& host = entry.second;
            if (!host.IsMap()) {
                *error = QStringLiteral("%1: a host is a mapping with a target:").arg(where);
                return false;
            }
            // A misspelt key is named as such, not taken for a missing target.
            if (!readCredentials(host, &t, where, error)) {
                return false;
            }
            if (!host["target"]) {
                *error = QStringLiteral("%1: no target").arg(where);
                return false;
            }
            QString why;
            if (!parseEndpoint(QString::fromStdString(host["target"].as<std::string>()),
                               &t.endpoint, &why)) {
                *error = QStringLiteral("%1: %2").arg(where, why);
                return false;
            }
            out.append(t);
        }
        *targets = out;
        return true;
    } catch (const YAML::Exception& e) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromStdString(e.what()));
        return false;
    }
}

bool checkSerialDevice(const Endpoint& endpoint, QString* error) {
    if (!endpoint.serial) {
        return true;
    }
    // A bare name is looked for under /dev, so ttyS0 means /dev/ttyS0; a name with a slash is
    // taken as the path it is.
    const QString path = endpoint.device.contains('/')
                             ? QString::fromLocal8Bit(endpoint.device)
                             : QStringLiteral("/dev/") + QString::fromLocal8Bit(endpoint.device);
    struct stat status {};
    // stat follows symbolic links, so a link to a device is judged by the device it points to.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        *error = QStringLiteral("no serial device %1").arg(path);
        return false;
    }
    if (!S_ISCHR(status.st_mode)) {
        *error = QStringLiteral("%1 is no serial device").arg(path);
        return false;
    }
    return true;
}

QList<Target> limitTargets(const QList<Target>& targets, const QString& pattern) {
    QList<QRegularExpression> globs;
    // "gw-*,lab1:lab2" gives three globs. Empty parts are dropped, so an empty pattern yields no
    // glob and selects no target.
    for (const QString& part :
         pattern.split(QRegularExpression(QStringLiteral("[,:]")), Qt::SkipEmptyParts)) {
        // The converted expression is anchored at both ends: gw1 does not select gw10, gw1* does.
        globs << QRegularExpression(
            QRegularExpression::wildcardToRegularExpression(part.trimmed()));
    }
    QList<Target> out;
    for (const Target& t : targets) {
        // The targets are the outer loop, so the result keeps their order whatever the order of
        // the globs, and the break lists a target once even if several globs match it.
        for (const QRegularExpression& glob : globs) {
            if (glob.match(t.name).hasMatch()) {
                out << t;
                break;
            }
        }
    }
    return out;
}

QString fileSafeName(const QString& name) {
    return fileSafeText(name);
}

// Control bytes and backslashes come out as escapes, so a name holding a line feed still prints on
// one line.
QByteArray shownName(const QString& name) {
    return escapeBytes(name.toLocal8Bit());
}
