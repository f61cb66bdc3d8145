/*
 * Gathers the gateways that need the same fix into groups and writes each group's fix as a merge
 * file. A gateway's fix travels in the JSON fields of its result: setDriftFix puts it there and
 * groupDrifts reads it back, so the first must have run and both must use the same keys. The
 * sorted order of the groups gives the files their numbers, and the path writeFixFiles stores in a
 * group tells the text and JSON output that its fix was written.
 */
#include "cli/drift_groups.h"

#include <QDir>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>

#include "cli/drift_report.h"
#include "configuration/script_file.h"
#include "runtime/output_file.h"

namespace {

// The clean-up in writeFixFiles deletes what this matches, so it is anchored at both ends:
// fix-12.cfg matches, my-fix-1.cfg and fix-a.cfg do not.
const QRegularExpression kFixFileName(QStringLiteral("^fix-[0-9]+\\.cfg$"));

// A name as a comment line of the fix file may hold it: a host name's control characters
// would end the comment and start a line of the script.
QByteArray commentText(const QString& text) {
    QByteArray out = text.toUtf8();
    for (char& c : out) {
        // The cast keeps bytes of 0x80 and above, which UTF-8 uses for other letters, from
        // counting as negative and being replaced. A line feed in "gw\nx" gives "gw?x".
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return out;
}

}  // namespace

// The secret is tested first, so a group with both obstacles reports that one. Empty when neither
// applies.
QString DriftGroup::notWrittenReason() const {
    if (touchesSecret) {
        return QStringLiteral(
            "not written: it changes a secret, which a fix file never holds (apply each "
            "gateway's intended file)");
    }
    if (!complete) {
        return QStringLiteral(
            "not written: a merge cannot make this change (it removes lines); apply each "
            "gateway's intended file");
    }
    return {};
}

// The bytes become text by the local encoding, and groupDrifts turns them back the same way; the
// two conversions must stay a pair.
void setDriftFix(Result& r, const QList<QByteArray>& lines, bool touchesSecret, bool complete) {
    r.fields.insert(
        QStringLiteral("fix"),
        QJsonObject{{QStringLiteral("lines"), QString::fromLocal8Bit(joinScriptLines(lines))},
                    {QStringLiteral("touches_secret"), touchesSecret},
                    {QStringLiteral("complete"), complete}});
}

QList<DriftGroup> groupDrifts(const QList<Result>& results) {
    QList<DriftGroup> groups;
    QMap<QString, qsizetype> byKey;
    for (const Result& r : results) {
        // Failed and compliant gateways join no group.
        if (!r.ok || !r.changed) {
            continue;
        }
        const QJsonObject fix = r.fields.value(QStringLiteral("fix")).toObject();
        const QString lines = fix.value(QStringLiteral("lines")).toString();
        const bool secret = fix.value(QStringLiteral("touches_secret")).toBool();
        const bool complete = fix.value(QStringLiteral("complete")).toBool();
        // The flags belong to the key, so equal lines with different flags make separate groups.
        // They always take the last two characters, for example "s-" or "-c", and so cannot be
        // confused with the lines.
        const QString key =
            lines + QLatin1Char(secret ? 's' : '-') + QLatin1Char(complete ? 'c' : '-');
        if (!byKey.contains(key)) {
            DriftGroup g;
            // The settings are taken from the group's first gateway; later ones with the same key
            // add only their name.
            g.settings = driftedSettings(r);
            for (const QByteArray& line : lines.toLocal8Bit().split('\n')) {
                if (!line.isEmpty()) {
                    g.fix << line;
                }
            }
            g.touchesSecret = secret;
            g.complete = complete;
            // The size before the append is the new group's index. An index stays right when the
            // list grows and moves its elements, which a pointer would not.
            byKey.insert(key, groups.size());
            groups << g;
        }
        groups[byKey.value(key)].gateways << r.target;
    }
    // The largest group comes first, and groups of equal size go by their first gateway's name.
    // Each group got a gateway when it was made, so first() has an element. The indexes in byKey
    // no longer hold after this.
    std::stable_sort(groups.begin(), groups.end(), [](const DriftGroup& a, const DriftGroup& b) {
        if (a.gateways.size() != b.gateways.size()) {
            return a.gateways.size() > b.gateways.size();
        }
        return a.gateways.first() < b.gateways.first();
    });
    return groups;
}

QString groupTitle(const DriftGroup& g) {
    return g.gateways.size() == 1
               ? QStringLiteral("1 gateway has this drift")
               : QStringLiteral("%1 gateways share this drift").arg(g.gateways.size());
}

// Stops at the first file that cannot be written: files already written stay, and those of an
// earlier run are not cleared.
bool writeFixFiles(const QString& dir, QList<DriftGroup>& groups, QString* error) {
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    QStringList written;
    for (int i = 0; i < groups.size(); ++i) {
        DriftGroup& g = groups[i];
        if (!g.writable()) {
            continue;
        }
        // The number is the group's place in the list, not a count of files: if the second of
        // three groups is not writable, the files are fix-1.cfg and fix-3.cfg.
        const QString name = QStringLiteral("fix-%1.cfg").arg(i + 1);
        const QString path = QDir(dir).filePath(name);
        // Joined by blanks because the same text also serves as the arguments of the apply command
        // in the header.
        const QByteArray gateways = commentText(g.gateways.join(QLatin1Char(' ')));
        const QByteArray text =
            "# zorv-cli drift --fix-dir: " + commentText(groupTitle(g)) +
            "\n# gateways: " + gateways +
            "\n# settings: " + commentText(g.settings.join(QStringLiteral(", "))) +
            "\n# apply it: zorv-cli apply " + gateways + " " + commentText(path) +
            " --merge --dry-run\n" + joinScriptLines(g.fix);
        if (!writeOutputFile(path, text, error)) {
            return false;
        }
        // Set only after the write succeeded, since the outputs take a path here as proof of a
        // written file.
        g.file = path;
        written << name;
    }
    // A fix of an earlier run no longer fits the fleet: left there, it would be applied.
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        // If an earlier run left fix-1.cfg to fix-3.cfg and this one wrote only fix-1.cfg, the
        // other two go. Files with other names stay.
        if (kFixFileName.match(name).hasMatch() && !written.contains(name)) {
            QFile::remove(QDir(dir).filePath(name));
        }
    }
    return true;
}

QByteArray groupsText(const QList<DriftGroup>& groups) {
    QByteArray text;
    for (const DriftGroup& g : groups) {
        text += groupTitle(g).toUtf8() + ": " + g.gateways.join(QStringLiteral(", ")).toUtf8() +
                "\n  settings: " + g.settings.join(QStringLiteral(", ")).toUtf8() + "\n  ";
        if (!g.file.isEmpty()) {
            text += "fix: " + g.file.toUtf8() + " (apply --merge)\n";
        } else if (!g.writable()) {
            text += g.notWrittenReason().toUtf8() + "\n";
        } else {
            // The lines are printed in full only here, where no file holds them and nothing
            // prevents writing one.
            text += "fix (--fix-dir DIR writes it):\n";
            for (const QByteArray& line : g.fix) {
                text += "    " + line + "\n";
            }
        }
    }
    return text;
}

// Each object has the same keys, with null where there is nothing to say. When both "file" and
// "not_written" are null, the fix could be written but no file was.
QJsonArray groupsJson(const QList<DriftGroup>& groups) {
    QJsonArray array;
    for (const DriftGroup& g : groups) {
        array.append(QJsonObject{
            {QStringLiteral("title"), groupTitle(g)},
            {QStringLiteral("gateways"), QJsonArray::fromStringList(g.gateways)},
            {QStringLiteral("settings"), QJsonArray::fromStringList(g.settings)},
            {QStringLiteral("fix"), QString::fromLocal8Bit(joinScriptLines(g.fix))},
            {QStringLiteral("touches_secret"), g.touchesSecret},
            {QStringLiteral("complete"), g.complete},
            {QStringLiteral("file"), g.file.isEmpty() ? QJsonValue() : QJsonValue(g.file)},
            {QStringLiteral("not_written"),
             g.writable() ? QJsonValue() : QJsonValue(g.notWrittenReason())},
        });
    }
    return array;
}
