#include "configuration/script_file.h"

#include <QFileInfo>

#include "runtime/regular_file.h"
#include "settings/settings_pages.h"
#include "toolkit/text_codec.h"

QByteArray scriptFileHeader(const SettingsPages& m, const QDateTime& read) {
    return "# model " + m.L_model.caption() + "\n# version " + m.L_version.caption() + "\n# read " +
           read.toUTC().toString(Qt::ISODate).toLatin1() + "\n";
}

ScriptFileHeader readScriptFileHeader(const QByteArray& contents) {
    ScriptFileHeader header;
    for (QByteArray line : contents.split('\n')) {
        line = line.trimmed();
        if (!line.startsWith('#')) {
            continue;
        }
        line = line.mid(1).trimmed();
        const qsizetype blank = line.indexOf(' ');
        const QByteArray word = line.left(blank);
        const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1).trimmed();
        if (word == "model") {
            header.model = value;
        } else if (word == "version") {
            header.version = value;
        } else if (word == "read") {
            header.read = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
        }
    }
    return header;
}

QByteArray joinScriptLines(const QList<QByteArray>& lines) {
    QByteArray out;
    for (const QByteArray& line : lines) {
        out += line + '\n';
    }
    return out;
}

QList<QByteArray> scriptLinesOf(const QByteArray& contents) {
    QList<QByteArray> lines;
    for (const QByteArray& line : contents.split('\n')) {
        if (!line.trimmed().startsWith('#')) {
            lines << line;
        }
    }
    return lines;
}

namespace {

// A control character other than the tab is no text a field takes.
bool hasControlCharacter(const QByteArray& line) {
    for (const char b : line) {
        const auto c = static_cast<unsigned char>(b);
        if ((c < 0x20 && c != '\t') || c == 0x7f) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool readScriptFile(const QString& path, ScriptFile* out, QString* error) {
    QByteArray all;
    QByteArray reason;
    if (!readRegularFile(path, kScriptFileLimit, &all, &reason)) {
        *error = QStringLiteral("cannot read %1").arg(QString::fromLocal8Bit(reason));
        if (QFileInfo(path).size() > kScriptFileLimit) {
            *error += QStringLiteral(" (no configuration is that large); nothing was read");
        }
        return false;
    }
    if (all.count('\n') > kScriptLineLimit) {
        *error = QStringLiteral(
                     "%1: more than %2 lines (no configuration is that long); nothing "
                     "was read")
                     .arg(path)
                     .arg(kScriptLineLimit);
        return false;
    }
    QList<QByteArray> lines = all.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    const bool cp949 = isCp949Text(all);
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (hasControlCharacter(line) || (!cp949 && !isCp949Text(line))) {
            *error = QStringLiteral(
                         "%1:%2: not text (a control character or bytes that are no "
                         "CP949 text); nothing was read")
                         .arg(path)
                         .arg(i + 1);
            out->script.clear();
            out->numbers.clear();
            return false;
        }
        if (line.trimmed().startsWith('#')) {
            continue;
        }
        out->script += line + '\n';
        out->numbers << i + 1;
    }
    out->header = readScriptFileHeader(all);
    return true;
}
