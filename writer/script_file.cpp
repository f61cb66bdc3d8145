#include "writer/script_file.h"

#include "app/U_zorv_config_main.h"
#include "platform/regular_file.h"

QByteArray scriptFileHeader(const TF_zorv_config_main& m, const QDateTime& read) {
    return "# model " + m.L_model.caption() + "\n# version " + m.L_version.caption() + "\n# read " +
           read.toUTC().toString(Qt::ISODate).toLatin1() + "\n";
}

QByteArray joinScriptLines(const QList<QByteArray>& lines) {
    QByteArray out;
    for (const QByteArray& line : lines) {
        out += line + '\n';
    }
    return out;
}

bool readScriptFile(const QString& path, ScriptFile* out, QString* error) {
    QByteArray all;
    QByteArray reason;
    if (!readRegularFile(path, kScriptFileLimit, &all, &reason)) {
        *error = QStringLiteral("cannot read %1").arg(QString::fromLocal8Bit(reason));
        return false;
    }
    QList<QByteArray> lines = all.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.trimmed().startsWith('#')) {
            continue;
        }
        out->script += line + '\n';
        out->numbers << i + 1;
    }
    return true;
}
