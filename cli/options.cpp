#include "cli/options.h"

#include "writer/setting_names.h"

namespace {

const std::pair<const char*, Command> kCommands[] = {
    {"get", Command::Get},   {"diff", Command::Diff},       {"apply", Command::Apply},
    {"set", Command::Set},   {"restart", Command::Restart}, {"status", Command::Status},
    {"lint", Command::Lint},
};

// Options that take a value, with where it goes.
enum class Takes {
    Inventory,
    Limit,
    Out,
    OutDir,
    BackupDir,
    PasswordFile,
    SessionLog,
    Login,
    Timeout,
    Format,
    Workers,
    WorkerName
};

const std::pair<const char*, Takes> kValued[] = {
    {"--inventory", Takes::Inventory},
    {"-i", Takes::Inventory},
    {"--limit", Takes::Limit},
    {"-l", Takes::Limit},
    {"--output", Takes::Out},
    {"-o", Takes::Out},
    {"--out", Takes::OutDir},
    {"--backup-dir", Takes::BackupDir},
    {"--password-file", Takes::PasswordFile},
    {"--session-log", Takes::SessionLog},
    {"--login", Takes::Login},
    {"--timeout", Takes::Timeout},
    {"--format", Takes::Format},
    {"--workers", Takes::Workers},
    {"-j", Takes::Workers},
    {"--worker-name", Takes::WorkerName},
};

bool number(const QString& text, int low, int high, int* value) {
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value >= low && *value <= high;
}

}  // namespace

ParseOutcome parseOptions(const QStringList& arguments, Options* o, QString* error) {
    QStringList positional;
    auto fail = [&](const QString& why) {
        *error = why;
        return ParseOutcome::Error;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        if (arg == QLatin1String("--")) {
            positional << arguments.mid(i + 1);
            break;
        }
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            positional << arg;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            return ParseOutcome::Help;
        }
        if (arg == QLatin1String("--man")) {
            return ParseOutcome::Manual;
        }
        if (arg == QLatin1String("--version")) {
            return ParseOutcome::Version;
        }
        const struct {
            const char* name;
            bool* flag;
        } flags[] = {{"--show-secrets", &o->showSecrets},
                     {"--dry-run", &o->dryRun},
                     {"-n", &o->dryRun},
                     {"--wait", &o->wait},
                     {"--worker", &o->worker}};
        bool isFlag = false;
        for (const auto& f : flags) {
            if (arg == QLatin1String(f.name)) {
                *f.flag = true;
                isFlag = true;
            }
        }
        if (isFlag) {
            continue;
        }
        QString value;
        bool inlineValue = false;
        const int eq = static_cast<int>(arg.indexOf(QLatin1Char('=')));
        if (arg.startsWith(QLatin1String("--")) && eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            inlineValue = true;
        }
        if (arg == QLatin1String("--password") || arg == QLatin1String("-p")) {
            // Its value is never repeated: it may well be the password.
            return fail(QStringLiteral(
                "a password is never taken from the command line: set ZORV_PASSWORD, give "
                "--password-file FILE, or let zorv-cli ask on the terminal"));
        }
        const Takes* takes = nullptr;
        for (const auto& [name, where] : kValued) {
            if (arg == QLatin1String(name)) {
                takes = &where;
            }
        }
        if (!takes) {
            // Only the option's name: "-pWORD" may hold a password.
            const QString name = arg.startsWith(QLatin1String("--")) ? arg : arg.left(2);
            return fail(QStringLiteral("unknown option %1 (zorv-cli --help)").arg(name));
        }
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) {
                return fail(QStringLiteral("%1 needs a value").arg(arg));
            }
            value = arguments[++i];
        }
        switch (*takes) {
            case Takes::Inventory:
                o->inventory = value;
                break;
            case Takes::Limit:
                o->limit = value;
                break;
            case Takes::Out:
                o->outFile = value;
                break;
            case Takes::OutDir:
                o->outDir = value;
                break;
            case Takes::BackupDir:
                o->backupDir = value;
                break;
            case Takes::PasswordFile:
                o->passwordFile = value;
                break;
            case Takes::SessionLog:
                o->sessionLog = value;
                break;
            case Takes::Login:
                if (value.isEmpty() || value.contains(QLatin1Char(' '))) {
                    return fail(QStringLiteral("--login is one word"));
                }
                o->login = value.toLocal8Bit();
                o->loginGiven = true;
                break;
            case Takes::Timeout:
                if (!number(value, 1, 86400, &o->timeout)) {
                    return fail(QStringLiteral("--timeout is a number of seconds, 1 to 86400"));
                }
                break;
            case Takes::Format:
                if (value != QLatin1String("text") && value != QLatin1String("json")) {
                    return fail(QStringLiteral("--format is text or json"));
                }
                o->json = value == QLatin1String("json");
                break;
            case Takes::Workers:
                if (!number(value, 1, 1024, &o->workers)) {
                    return fail(QStringLiteral("--workers is a number from 1 to 1024"));
                }
                break;
            case Takes::WorkerName:
                o->workerName = value;
                break;
        }
    }

    if (positional.isEmpty()) {
        return fail(QStringLiteral("no command (zorv-cli --help)"));
    }
    o->commandName = positional.takeFirst();
    bool known = false;
    for (const auto& [name, command] : kCommands) {
        if (o->commandName == QLatin1String(name)) {
            o->command = command;
            known = true;
        }
    }
    if (!known) {
        return fail(QStringLiteral("unknown command %1 (get, diff, apply, set, restart, status, "
                                   "lint)")
                        .arg(o->commandName));
    }
    const bool needsFile =
        o->command == Command::Diff || o->command == Command::Apply || o->command == Command::Lint;
    if (needsFile) {
        if (positional.isEmpty()) {
            return fail(QStringLiteral("%1 needs a FILE").arg(o->commandName));
        }
        o->file = positional.takeLast();
    }
    if (o->command == Command::Set) {
        while (!positional.isEmpty() && positional.last().contains(QLatin1Char('='))) {
            const QString a = positional.takeLast();
            const int eq = static_cast<int>(a.indexOf(QLatin1Char('=')));
            o->assignments.prepend({a.left(eq).toUtf8(), a.mid(eq + 1).toUtf8()});
        }
        if (o->assignments.isEmpty()) {
            return fail(QStringLiteral("set needs NAME=VALUE (zorv-cli --help lists the names)"));
        }
        for (const auto& [name, value] : o->assignments) {
            if (!isSettingName(name)) {
                return fail(QStringLiteral("unknown setting %1 (zorv-cli --help lists them)")
                                .arg(QString::fromUtf8(name)));
            }
        }
    }
    o->targets = positional;
    if (o->command == Command::Lint) {
        if (!o->targets.isEmpty() || !o->inventory.isEmpty()) {
            return fail(QStringLiteral("lint takes one FILE and no target"));
        }
        return ParseOutcome::Run;
    }
    if (o->targets.isEmpty() && o->inventory.isEmpty()) {
        return fail(QStringLiteral("%1 needs a TARGET or --inventory FILE").arg(o->commandName));
    }
    if (!o->limit.isEmpty() && o->inventory.isEmpty()) {
        return fail(QStringLiteral("--limit selects hosts of an --inventory"));
    }
    if (!o->outFile.isEmpty() && !o->outDir.isEmpty()) {
        return fail(QStringLiteral("give -o FILE or --out DIR, not both"));
    }
    if ((!o->outFile.isEmpty() || !o->outDir.isEmpty()) && o->command != Command::Get) {
        return fail(QStringLiteral("-o and --out belong to get"));
    }
    if ((o->dryRun || !o->backupDir.isEmpty()) && o->command != Command::Apply &&
        o->command != Command::Set) {
        return fail(QStringLiteral("--dry-run and --backup-dir belong to apply and set"));
    }
    if (o->wait && o->command != Command::Restart) {
        return fail(QStringLiteral("--wait belongs to restart"));
    }
    return ParseOutcome::Run;
}

QStringList workerArguments(const Options& o, const QString& name, const QString& targetText,
                            const QByteArray& login, const QString& sessionLog) {
    QStringList args{o.commandName,
                     QStringLiteral("--worker"),
                     QStringLiteral("--worker-name"),
                     name,
                     QStringLiteral("--login"),
                     QString::fromLocal8Bit(login),
                     QStringLiteral("--timeout"),
                     QString::number(o.timeout)};
    if (o.showSecrets) {
        args << QStringLiteral("--show-secrets");
    }
    if (o.dryRun) {
        args << QStringLiteral("--dry-run");
    }
    if (o.wait) {
        args << QStringLiteral("--wait");
    }
    const std::pair<const char*, QString> valued[] = {{"--out", o.outDir},
                                                      {"--output", o.outFile},
                                                      {"--backup-dir", o.backupDir},
                                                      {"--session-log", sessionLog}};
    for (const auto& [option, value] : valued) {
        if (!value.isEmpty()) {
            args << QLatin1String(option) << value;
        }
    }
    args << QStringLiteral("--") << targetText;
    if (!o.file.isEmpty()) {
        args << o.file;
    }
    for (const auto& [setting, value] : o.assignments) {
        args << QString::fromUtf8(setting + "=" + value);
    }
    return args;
}
