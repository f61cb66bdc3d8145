#include "cli/backup_history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/exit_codes.h"
#include "cli/interruption.h"
#include "cli/output_paths.h"
#include "cli/setting_sections.h"
#include "configuration/backup_file.h"
#include "configuration/script_file.h"
#include "configuration/sealed_script.h"
#include "configuration/setting_names.h"
#include "configuration/unified_diff.h"
#include "gateway/script_reader.h"
#include "gateway/secret_mask.h"
#include "settings/settings_pages.h"

namespace {

// Returns the first line with the prefix, or an empty one. Two headers that both lack the line
// therefore compare as equal.
QByteArray headerLine(const QByteArray& contents, const QByteArray& prefix) {
    for (const QByteArray& line : contents.split('\n')) {
        if (line.startsWith(prefix)) {
            return line;
        }
    }
    return {};
}

// Leaves out the comment lines, indented ones included, so that only script lines are read into
// the settings.
QByteArray scriptOf(const QByteArray& contents) {
    QByteArray script;
    for (const QByteArray& line : contents.split('\n')) {
        if (!line.trimmed().startsWith('#')) {
            script += line + '\n';
        }
    }
    return script;
}

// The settings of the gateway (in m) against those of the old file, and its header. A
// sealed secret of the old file is opened or checked against the gateway's; one that cannot
// be told is left to the sealing, which names it.
QStringList changedSince(const QByteArray& old, const QByteArray& header, SettingsPages& m,
                         const SealingKeys& keys) {
    QStringList names;
    for (const char* field : {"model", "version"}) {
        const QByteArray prefix = "# " + QByteArray(field) + " ";
        if (headerLine(old, prefix) != headerLine(header, prefix)) {
            names << QLatin1String(field);
        }
    }
    const auto now = currentSettings(m, true);
    QList<std::pair<QByteArray, QByteArray>> secrets;
    for (const auto& [name, value] : now) {
        if (isSecretSetting(name)) {
            secrets.append({name, value});
        }
    }
    readConfigurationScript(m, openSealedScript(scriptOf(old), keys, &secrets).script);
    for (const QByteArray& name : differingSettings(currentSettings(m, true), now)) {
        names << QString::fromUtf8(name);
    }
    return names;
}

// How the commit message names a changed setting: a secret as "<secret, changed>" (or what
// sealing it found), never with its value.
QString historyName(const Result& r, const QString& name) {
    if (!isSecretSetting(name.toUtf8())) {
        return name;
    }
    const SealedChange change = sealedChangeOfWord(
        r.fields.value(QStringLiteral("secrets")).toObject().value(name).toString());
    return sealedChangeText({name.toUtf8(), change});
}

QString gitProgram() {
    // Searches the PATH and gives an empty string when there is no git, which prepareHistory()
    // checks for.
    return QStandardPaths::findExecutable(QStringLiteral("git"));
}

// When ok is false, error holds a text for the operator; otherwise it stays empty.
struct GitOutcome {
    bool ok = false;
    QByteArray out;
    QString error;
};

// Settings that the repository's own configuration must not change: no hooks, no signing,
// no monitor, no upkeep in the background, no attributes file and no permissions of a shared
// repository (core.sharedRepository=0666 would write the secrets' objects readable by all).
// On the command line they win over every configuration file.
const char* const kFixedSettings[] = {
    "core.hooksPath=/dev/null",
    "commit.gpgSign=false",
    "core.autocrlf=false",
    "core.fsmonitor=false",
    "core.attributesFile=/dev/null",
    "core.sharedRepository=false",
    "gc.auto=0",
    "maintenance.auto=false",
    "user.name=zorv-cli",
    "user.email=zorv-cli@localhost",
};

// One git command on the repository DIR. Nothing of the user's git setup reaches it: no
// GIT_* variable of ours is inherited, the global and system configuration files are
// replaced by none, and kFixedSettings override the repository's. Only plumbing commands
// run on an existing repository, and none of them reads the work tree through filters or
// attributes: a filter.*.clean that the repository's configuration names never runs.
// Whatever git creates is private to the owner (umask 077). Every command but init names
// the repository, so that git never looks for one in the folders above.
GitOutcome git(const QString& dir, const QStringList& arguments, const QByteArray& input = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys()) {
        if (key.startsWith(QLatin1String("GIT_"))) {
            env.remove(key);
        }
    }
    const QString repository = QDir(dir).absolutePath();
    if (arguments.value(0) != QLatin1String("init")) {
        env.insert(QStringLiteral("GIT_DIR"), repository + QStringLiteral("/.git"));
    }
    const std::pair<const char*, QString> fixed[] = {
        {"GIT_CONFIG_NOSYSTEM", QStringLiteral("1")},
        {"GIT_CONFIG_GLOBAL", QStringLiteral("/dev/null")},
        {"GIT_CONFIG_SYSTEM", QStringLiteral("/dev/null")},
        {"GIT_AUTHOR_NAME", QStringLiteral("zorv-cli")},
        {"GIT_AUTHOR_EMAIL", QStringLiteral("zorv-cli@localhost")},
        {"GIT_COMMITTER_NAME", QStringLiteral("zorv-cli")},
        {"GIT_COMMITTER_EMAIL", QStringLiteral("zorv-cli@localhost")},
        {"GIT_TERMINAL_PROMPT", QStringLiteral("0")},
        {"GIT_PAGER", QStringLiteral("cat")},
        {"LC_ALL", QStringLiteral("C")},
    };
    for (const auto& [name, value] : fixed) {
        env.insert(QLatin1String(name), value);
    }
    QStringList settings;
    for (const char* setting : kFixedSettings) {
        settings << QStringLiteral("-c") << QLatin1String(setting);
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(repository);
    process.setProgram(gitProgram());
    process.setArguments(settings + arguments);
    process.setChildProcessModifier([] { ::umask(077); });
    GitOutcome outcome;
    process.start();
    if (!process.waitForStarted()) {
        outcome.error = QStringLiteral("cannot run git: %1").arg(process.errorString());
        return outcome;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        outcome.error = QStringLiteral("git %1 did not finish").arg(arguments.value(0));
        return outcome;
    }
    outcome.out = process.readAllStandardOutput();
    outcome.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!outcome.ok) {
        outcome.error = QStringLiteral("git %1 failed in %2: %3")
                            .arg(arguments.value(0), dir,
                                 QString::fromLocal8Bit(process.readAllStandardError().trimmed()));
    }
    return outcome;
}

// One entry of a tree, as git ls-tree prints it and git mktree takes it.
struct TreeEntry {
    QByteArray mode;
    QByteArray type;
    QByteArray id;
};

// The top level of HEAD's tree, by name; empty when there is no commit yet.
QMap<QString, TreeEntry> treeEntries(const QByteArray& ls) {
    QMap<QString, TreeEntry> entries;
    for (const QByteArray& record : ls.split('\0')) {
        const qsizetype tab = record.indexOf('\t');
        const QList<QByteArray> fields = record.left(tab).split(' ');
        if (tab < 0 || fields.size() != 3) {
            continue;
        }
        entries.insert(QFile::decodeName(record.mid(tab + 1)), {fields[0], fields[1], fields[2]});
    }
    return entries;
}

// The files of the history (names in DIR) as git stores them now, laid over HEAD's tree.
struct StagedFiles {
    QByteArray parent;  // HEAD, empty before the first commit
    QMap<QString, TreeEntry> tree;
    QStringList changed;    // the files that differ from HEAD's
    QSet<QString> tracked;  // the files HEAD has
};

bool stageFiles(const QString& dir, const QStringList& files, StagedFiles* staged, QString* error) {
    const GitOutcome head = git(dir, {"rev-parse", "-q", "--verify", "HEAD^{commit}"});
    staged->parent = head.ok ? head.out.trimmed() : QByteArray();
    QMap<QString, TreeEntry>& tree = staged->tree;
    if (!staged->parent.isEmpty()) {
        const GitOutcome listed = git(dir, {"ls-tree", "-z", QString::fromLatin1(staged->parent)});
        if (!listed.ok) {
            *error = listed.error;
            return false;
        }
        tree = treeEntries(listed.out);
    }
    if (files.isEmpty()) {
        return true;
    }
    // The files as they are, stored without the repository's filters and attributes.
    QByteArray paths;
    for (const QString& file : files) {
        paths += QFile::encodeName(QDir(dir).absoluteFilePath(file)) + '\n';
    }
    const GitOutcome hashed =
        git(dir, {"hash-object", "-w", "--no-filters", "--stdin-paths"}, paths);
    const QList<QByteArray> ids = hashed.out.trimmed().split('\n');
    if (!hashed.ok || ids.size() != files.size()) {
        *error = hashed.ok ? QStringLiteral("git hash-object answered unexpectedly in %1").arg(dir)
                           : hashed.error;
        return false;
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        const auto old = tree.constFind(files[i]);
        if (old != tree.constEnd()) {
            staged->tracked.insert(files[i]);
        }
        if (old == tree.constEnd() || old->id != ids[i]) {
            staged->changed << files[i];
        }
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (staged->changed.contains(files[i])) {
            tree.insert(files[i], {"100644", "blob", ids[i]});
        }
    }
    return true;
}

// Commits the staged tree on HEAD with the message (its first line the subject).
bool commitStaged(const QString& dir, const StagedFiles& staged, const QByteArray& message,
                  QString* id, QString* error) {
    QByteArray listing;
    for (auto it = staged.tree.constBegin(); it != staged.tree.constEnd(); ++it) {
        listing +=
            it->mode + ' ' + it->type + ' ' + it->id + '\t' + QFile::encodeName(it.key()) + '\0';
    }
    const GitOutcome made = git(dir, {"mktree", "-z"}, listing);
    QStringList commitArguments{"commit-tree", QString::fromLatin1(made.out.trimmed())};
    if (!staged.parent.isEmpty()) {
        commitArguments << QStringLiteral("-p") << QString::fromLatin1(staged.parent);
    }
    commitArguments << QStringLiteral("-F") << QStringLiteral("-");
    const GitOutcome commit = made.ok ? git(dir, commitArguments, message) : made;
    *id = QString::fromLatin1(commit.out.trimmed());
    const QString subject = QString::fromUtf8(message.left(message.indexOf('\n')));
    QStringList update{"update-ref", "-m", "zorv-cli: " + subject, "HEAD", *id};
    if (!staged.parent.isEmpty()) {
        update << QString::fromLatin1(staged.parent);
    }
    const GitOutcome moved = commit.ok ? git(dir, update) : commit;
    // The index follows the commit, so that git status in the folder starts from it.
    const GitOutcome indexed = moved.ok ? git(dir, {"read-tree", *id}) : moved;
    if (!indexed.ok) {
        *error = indexed.error;
        return false;
    }
    return true;
}

// The history's own lock, held from prepareHistory to the end of the process: a second run
// on the same folder waits for the first rather than failing on git's.
int g_historyLock = -1;

bool lockHistory(const QString& dir, QString* error) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot open %1: %2")
                     .arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    bool said = false;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            *error = QStringLiteral("cannot lock %1: %2")
                         .arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return false;
        }
        if (interruption() != 0) {
            *error = QStringLiteral("interrupted while waiting for %1").arg(dir);
            ::close(fd);
            return false;
        }
        if (!said) {
            std::fprintf(stderr, "zorv-cli: history: another zorv-cli run keeps %s; waiting\n",
                         QFile::encodeName(dir).constData());
            said = true;
        }
        ::usleep(100000);
    }
    g_historyLock = fd;
    return true;
}

// Takes from every file and folder of the history what its group and others may do; a
// repository that once was shared, or files copied in, keep no secret open. Symbolic links
// are not followed. Returns how many were mended, or -1 with the reason.
int mendModes(const QString& dir, QString* error) {
    int mended = 0;
    auto mend = [&](const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0) {
            return true;
        }
        if (::chmod(name.constData(), st.st_mode & 07700) != 0) {
            *error = QStringLiteral("cannot make %1 private: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        ++mended;
        return true;
    };
    if (!mend(dir)) {
        return -1;
    }
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (!mend(it.next())) {
            return -1;
        }
    }
    return mended;
}

}  // namespace

void keepBackup(const QString& path, const QByteArray& header, const QList<QByteArray>& script,
                bool showSecrets, SettingsPages& m, const SealingKeys& keys, Result& r) {
    const QFileInfo where(path);
    BackupOutcome done;
    QString error;
    r.fields.insert(QStringLiteral("file"), path);
    if (!writeBackupFile(where.path(), where.fileName(), header, script, keys, &done, &error)) {
        r.fail(exitcode::Error, error);
        return;
    }
    for (const QString& note : done.notes) {
        r.notes << QStringLiteral("%1: %2").arg(path, note);
    }
    if (!done.written) {
        r.notes << QStringLiteral("unchanged %1").arg(path);
        return;
    }
    QStringList names = done.hadFile ? changedSince(done.previous, header, m, keys) : QStringList();
    QJsonObject secrets;
    if (done.sealed) {
        // What sealing found decides for the secrets: a check that cannot tell is no change
        // to the settings' comparison, but its secret was sealed anew.
        names.removeIf([](const QString& name) { return isSecretSetting(name.toUtf8()); });
        for (const SealedSecret& s : done.secrets) {
            secrets.insert(QString::fromUtf8(s.setting), sealedChangeWord(s.change));
            if (done.hadFile && s.change != SealedChange::Kept) {
                names << QString::fromUtf8(s.setting);
            }
            if (s.change == SealedChange::Unknown) {
                r.notes << QStringLiteral(
                               "%1: %2: sealed anew; neither an identity nor this machine's "
                               "check key tells whether it changed")
                               .arg(path, QString::fromUtf8(s.setting));
            }
        }
        r.fields.insert(QStringLiteral("secrets"), secrets);
    }
    r.changed = true;
    // The patch from the file as it was. A sealed file's secrets are no text to compare: both
    // sides show them masked, and "secrets" says which changed.
    QList<QByteArray> kept = done.previous.split('\n');
    if (kept.last().isEmpty()) {
        kept.removeLast();
    }
    kept.removeIf([](const QByteArray& line) { return line.trimmed().startsWith('#'); });
    const bool clear = showSecrets && !done.sealed;
    r.diff = unifiedDiff(done.sealed ? maskSecretLines(kept) : kept,
                         done.sealed ? maskSecretLines(script) : script,
                         done.hadFile ? QFile::encodeName(path) : "/dev/null",
                         shownName(r.target) + " (gateway)", clear ? nullptr : maskSecretLine);
    r.fields.insert(QStringLiteral("new"), !done.hadFile);
    r.fields.insert(QStringLiteral("changed_settings"), QJsonArray::fromStringList(names));
    QStringList shown;
    for (const QString& name : names) {
        shown << historyName(r, name);
    }
    r.notes << (done.hadFile ? QStringLiteral("wrote %1 (changed: %2)")
                                   .arg(path, shown.isEmpty() ? QStringLiteral("the file's lines")
                                                              : shown.join(QStringLiteral(", ")))
                             : QStringLiteral("wrote %1 (new)").arg(path));
}

bool prepareHistory(const QString& dir, QString* note, QString* error) {
    if (gitProgram().isEmpty()) {
        *error = QStringLiteral(
            "--git needs the program git on the PATH (on Debian: apt-get install git)");
        return false;
    }
    if (QFileInfo::exists(dir) && !QFileInfo(dir).isDir()) {
        *error = QStringLiteral("%1 is not a folder").arg(dir);
        return false;
    }
    const QByteArray path = QFile::encodeName(dir);
    if (!QDir().mkpath(QFileInfo(dir).absolutePath()) ||
        (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)) {
        *error = QStringLiteral("cannot make %1 a private folder: %2")
                     .arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!lockHistory(dir, error)) {
        return false;
    }
    QStringList notes;
    const QFileInfo dotGit(QDir(dir).filePath(QStringLiteral(".git")));
    if (dotGit.exists() || dotGit.isSymLink()) {
        // A link or a file naming another repository would take the backups elsewhere.
        if (dotGit.isSymLink() || !dotGit.isDir()) {
            *error = QStringLiteral("%1 is no folder of a repository; --git keeps its own")
                         .arg(dotGit.filePath());
            return false;
        }
    } else {
        const GitOutcome init =
            git(dir, {"init", "-q", "--template=", "--initial-branch=main", "."});
        if (!init.ok) {
            *error = init.error;
            return false;
        }
        notes << QStringLiteral("history: made %1 a git repository (mode 0700)").arg(dir);
    }
    const int mended = mendModes(dir, error);
    if (mended < 0) {
        return false;
    }
    if (mended > 0) {
        notes << QStringLiteral(
                     "history: %1 files and folders in %2 were open to others; made "
                     "private to their owner")
                     .arg(mended)
                     .arg(dir);
    }
    *note = notes.join(QLatin1Char('\n'));
    return true;
}

bool recordHistory(const QString& dir, QList<Result>& results, QString* note, QString* error) {
    QMap<QString, int> byFile;
    QList<int> failed;
    for (int i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        const QString file = r.fields.value(QStringLiteral("file")).toString();
        if (r.ok && !file.isEmpty()) {
            byFile.insert(QFileInfo(file).fileName(), i);
        } else if (!r.ok) {
            failed << i;
        }
    }
    const QStringList files = byFile.keys();
    StagedFiles staged;
    if (!stageFiles(dir, files, &staged, error)) {
        return false;
    }
    const QMap<QString, TreeEntry>& tree = staged.tree;
    const QStringList& changed = staged.changed;
    const QSet<QString>& tracked = staged.tracked;
    QStringList notRead;
    QStringList neverRead;
    for (int i : failed) {
        const Result& r = results[i];
        const QString line = QStringLiteral("%1 (%2: %3)").arg(r.target).arg(r.code).arg(r.cause());
        // Only a gateway with a file in the history has a last backup to keep.
        (tree.contains(QFileInfo(outputFileOf(dir, r.target)).fileName()) ? notRead : neverRead)
            << line;
    }
    if (files.isEmpty()) {
        *note = QStringLiteral("history: no backup written; no commit");
        return true;
    }
    if (changed.isEmpty()) {
        *note = QStringLiteral("history: nothing changed; no commit");
        return true;
    }
    QByteArray body;
    QStringList gateways;
    for (const QString& file : changed) {
        const Result& r = results[byFile.value(file)];
        QStringList list;
        for (const QJsonValue& name :
             r.fields.value(QStringLiteral("changed_settings")).toArray()) {
            list << historyName(r, name.toString());
        }
        const QString what = !tracked.contains(file) ? QStringLiteral("first backup")
                             : list.isEmpty()        ? QStringLiteral("the file's lines changed")
                                                     : list.join(QStringLiteral(", "));
        body += (r.target + ": " + what + "\n").toUtf8();
        gateways << r.target;
    }
    for (const auto& [title, lines] :
         {std::pair<const char*, const QStringList&>{"Not read, last backup kept:", notRead},
          {"Not read, no backup yet:", neverRead}}) {
        if (!lines.isEmpty()) {
            body += "\n" + QByteArray(title) + "\n";
            for (const QString& line : lines) {
                body += ("  " + line + "\n").toUtf8();
            }
        }
    }
    const QByteArray subject =
        QStringLiteral("Backup: %1 of %2 gateways changed%3")
            .arg(changed.size())
            .arg(results.size())
            .arg(failed.isEmpty() ? QString() : QStringLiteral(", %1 not read").arg(failed.size()))
            .toUtf8();
    QString id;
    if (!commitStaged(dir, staged, subject + "\n\n" + body, &id, error)) {
        return false;
    }
    for (const QString& file : changed) {
        results[byFile.value(file)].fields.insert(QStringLiteral("commit"), id);
    }
    *note = QStringLiteral("history: commit %1 in %2: %3")
                .arg(id.left(12), dir, gateways.join(QStringLiteral(", ")));
    return true;
}

bool commitFiles(const QString& dir, const QStringList& files, const QByteArray& message,
                 QString* id, QString* error) {
    StagedFiles staged;
    id->clear();
    if (!stageFiles(dir, files, &staged, error)) {
        return false;
    }
    return staged.changed.isEmpty() || commitStaged(dir, staged, message, id, error);
}

bool runGit(const QString& dir, const QStringList& arguments, const QByteArray& input,
            QByteArray* out, QString* error) {
    const GitOutcome outcome = git(dir, arguments, input);
    *out = outcome.out;
    *error = outcome.error;
    return outcome.ok;
}
