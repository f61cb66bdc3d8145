#include "cli/output_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include "runtime/output_file.h"

namespace {

bool checkFolder(const QString& folder, const char* option, QString* error) {
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        *error = QStringLiteral("%1 %2: not a folder").arg(QLatin1String(option), folder);
        return false;
    }
    return true;
}

}  // namespace

QString outputFileOf(const QString& folder, const QString& targetName) {
    return QDir(folder).filePath(fileSafeName(targetName) + QStringLiteral(".cfg"));
}

bool checkRunOutputs(const Options& o, const QList<Job>& jobs, QString* error) {
    QMap<QString, QString> named;  // target name -> the first job of that name
    QMap<QString, QString> safe;   // file-safe name -> the target that has it
    const bool namesFiles = !o.outDir.isEmpty() || !o.backupDir.isEmpty() ||
                            (!o.sessionLog.isEmpty() && jobs.size() > 1);
    for (const Job& job : jobs) {
        const QString& name = job.target.name;
        if (named.contains(name)) {
            *error = QStringLiteral("%1 is named twice; each gateway is worked on once").arg(name);
            return false;
        }
        named.insert(name, name);
        const QString file = fileSafeName(name);
        if (namesFiles && safe.contains(file)) {
            *error = QStringLiteral(
                         "hosts %1 and %2 would write the same files (%3); rename one "
                         "of them")
                         .arg(safe.value(file), name, file);
            return false;
        }
        safe.insert(file, name);
    }
    if (!o.outFile.isEmpty() && o.outFile != QLatin1String("-") &&
        !checkOutputPath(o.outFile, error)) {
        return false;
    }
    if (!checkFolder(o.outDir, "--out", error) ||
        !checkFolder(o.backupDir, "--backup-dir", error)) {
        return false;
    }
    for (const Job& job : jobs) {
        if (!o.outDir.isEmpty() && QFileInfo(o.outDir).isDir() &&
            !checkOutputPath(outputFileOf(o.outDir, job.target.name), error)) {
            return false;
        }
        if (!job.sessionLog.isEmpty() && !checkOutputPath(job.sessionLog, error)) {
            return false;
        }
    }
    return true;
}
