/*
 * Turns the command line into a filled Options and a ParseOutcome that tells the caller whether to
 * run, print something or report an error. A first pass walks the arguments, storing option values
 * at once and collecting the rest as positionals. The positionals are then split into command,
 * FILE or NAME=VALUE pairs, and targets, which has to wait because the split depends on the
 * command and on --intended. Last come the checks on which options go together; they run in a
 * fixed order, and several lean on what an earlier one has ruled out. Settings files and
 * inventories are not opened here, only their names kept.
 */
#include "cli/options.h"

#include <QRegularExpression>

#include "cli/setting_suggestions.h"
#include "configuration/setting_names.h"
#include "gateway/login_words.h"

namespace {

// Searched by exact, case-sensitive name. The message for an unknown command spells the names out
// again, so a new entry here has to be added there too.
const std::pair<const char*, Command> kCommands[] = {
    {"get", Command::Get},       {"diff", Command::Diff},       {"apply", Command::Apply},
    {"set", Command::Set},       {"restart", Command::Restart}, {"status", Command::Status},
    {"lint", Command::Lint},     {"drift", Command::Drift},     {"keygen", Command::Keygen},
    {"reseal", Command::Reseal}, {"recover", Command::Recover},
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
    Deadline,
    Format,
    Workers,
    Intended,
    Html,
    Confirm,
    Healthy,
    Fallback,
    SettingsFile,
    RestartWait,
    Identity,
    FixDir,
    History,
    Soak,
    Waves,
    MaxFail
};

// Several spellings may share one enumerator. Names must match whole, so --out (a directory) and
// --output (a file) stay distinct and no abbreviation is accepted.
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
    {"--deadline", Takes::Deadline},
    {"--format", Takes::Format},
    {"--workers", Takes::Workers},
    {"-j", Takes::Workers},
    {"--intended", Takes::Intended},
    {"--html", Takes::Html},
    {"--confirm", Takes::Confirm},
    {"--healthy", Takes::Healthy},
    {"--fallback", Takes::Fallback},
    {"--settings-file", Takes::SettingsFile},
    {"--restart-wait", Takes::RestartWait},
    {"--identity", Takes::Identity},
    {"--fix-dir", Takes::FixDir},
    {"--history", Takes::History},
    {"--soak", Takes::Soak},
    {"--waves", Takes::Waves},
    {"--max-fail", Takes::MaxFail},
};

// Both bounds are inclusive. *value is written even when the result is false: with 1 to 86400,
// "abc" leaves 0 and "90000" leaves 90000, so a caller must stop on false rather than go on with
// the field.
bool number(const QString& text, int low, int high, int* value) {
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value >= low && *value <= high;
}

}  // namespace

// Fields are written as the arguments are read, so after any outcome but Run *o may be half filled
// and should not be acted on. Fields for options that were not given keep what the caller put
// there.
ParseOutcome parseOptions(const QStringList& arguments, Options* o, QString* error) {
    QStringList positional;
    // These record that an option was typed, which the stored number cannot show: a user may give
    // the very value the field already had.
    bool confirmGiven = false;
    bool restartWaitGiven = false;
    bool soakGiven = false;
    bool maxFailGiven = false;
    // Stores the message and yields Error, so that a refusal is a single return statement.
    auto fail = [&](const QString& why) {
        *error = why;
        return ParseOutcome::Error;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        // Everything after -- is positional, even with a leading dash: "get -- -x" has the target
        // -x. A -- that directly follows an option wanting a value is taken as that value and
        // never gets here.
        if (arg == QLatin1String("--")) {
            positional << arguments.mid(i + 1);
            break;
        }
        // A lone - is a positional, not an option, and so is an empty argument.
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            positional << arg;
            continue;
        }
        // Returns at once, so no command is needed and later arguments go unread. Earlier mistakes
        // still win: "--bogus --help" is an error, "--help --bogus" shows the help.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            return ParseOutcome::Help;
        }
        if (arg == QLatin1String("--man")) {
            return ParseOutcome::Manual;
        }
        if (arg == QLatin1String("--version")) {
            return ParseOutcome::Version;
        }
        // The table holds addresses inside *o, so it is built here rather than beside kValued. It
        // is compared before any = is split off: "--wait=1" matches no flag, and ends as unknown
        // option --wait.
        const struct {
            const char* name;
            bool* flag;
        } flags[] = {{"--show-secrets", &o->showSecrets},
                     {"--dry-run", &o->dryRun},
                     {"-n", &o->dryRun},
                     {"--wait", &o->wait},
                     {"--git", &o->git},
                     {"--merge", &o->merge},
                     {"--restart", &o->restart},
                     {"--no-rollback", &o->noRollback},
                     {"--ignore-journal", &o->ignoreJournal},
                     {"--halt-revert", &o->haltRevert}};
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
        // Only the first = splits, so "--healthy=a=b" gives the value "a=b". Short options have no
        // such form. inlineValue is kept apart from value because "--out=" gives an empty value
        // and must not swallow the next argument.
        const int eq = static_cast<int>(arg.indexOf(QLatin1Char('=')));
        if (arg.startsWith(QLatin1String("--")) && eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            inlineValue = true;
        }
        // Tested after the split, so that "--password=WORD" is caught here as well.
        if (arg == QLatin1String("--password") || arg == QLatin1String("-p")) {
            // Its value is never repeated: it may well be the password.
            return fail(QStringLiteral(
                "a password is never taken from the command line: set ZORV_PASSWORD, give "
                "--password-file FILE, or let zorv-cli ask on the terminal"));
        }
        const Takes* takes = nullptr;
        for (const auto& [name, where] : kValued) {
            if (arg == QLatin1String(name)) {
                // The address stays good after the loop, since the binding refers to an element of
                // the static table and not to a copy.
                takes = &where;
            }
        }
        if (!takes) {
            // Only the option's name: "-pWORD" may hold a password.
            const QString name = arg.startsWith(QLatin1String("--")) ? arg : arg.left(2);
            // A long option has already lost its value at this point: "--pasword=WORD" is reported
            // as --pasword, and "-pWORD" as -p.
            return fail(QStringLiteral("unknown option %1 (zorv-cli --help)").arg(name));
        }
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) {
                return fail(QStringLiteral("%1 needs a value").arg(arg));
            }
            // The next argument is taken as it is, even with a leading dash. "-o -" depends on
            // this; it also means that "--limit --wait" sets the limit to "--wait". The increment
            // keeps the loop from reading the value again.
            value = arguments[++i];
        }
        // A repeated option that simply assigns its field overwrites the earlier value, so the
        // last one wins; --healthy collects its values instead.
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
                // The check runs on the same local 8-bit bytes that are stored, not on the Unicode
                // text.
                if (!isLoginWord(value.toLocal8Bit())) {
                    return fail(
                        QStringLiteral("--login is one word, without blanks or control "
                                       "characters"));
                }
                o->login = value.toLocal8Bit();
                o->loginGiven = true;
                break;
            case Takes::Timeout:
                if (!number(value, 1, 86400, &o->timeout)) {
                    return fail(QStringLiteral("--timeout is a number of seconds, 1 to 86400"));
                }
                break;
            case Takes::Deadline:
                if (!number(value, 1, 86400, &o->deadline)) {
                    return fail(QStringLiteral("--deadline is a number of seconds, 1 to 86400"));
                }
                break;
            case Takes::Format:
                if (value != QLatin1String("text") && value != QLatin1String("json")) {
                    return fail(QStringLiteral("--format is text or json"));
                }
                o->json = value == QLatin1String("json");
                break;
            case Takes::Workers:
                if (!number(value, 1, kMostWorkers, &o->workers)) {
                    return fail(
                        QStringLiteral("--workers is a number from 1 to %1").arg(kMostWorkers));
                }
                break;
            case Takes::Intended:
                o->intendedDir = value;
                break;
            case Takes::Html:
                o->htmlFile = value;
                break;
            case Takes::Confirm:
                if (!number(value, 1, 86400, &o->confirmSeconds)) {
                    return fail(QStringLiteral("--confirm is a number of seconds, 1 to 86400"));
                }
                confirmGiven = true;
                o->confirmGiven = true;
                break;
            case Takes::RestartWait:
                // Zero is allowed here, unlike for the other options in seconds.
                if (!number(value, 0, 3600, &o->restartWaitSeconds)) {
                    return fail(QStringLiteral("--restart-wait is a number of seconds, 0 to 3600"));
                }
                restartWaitGiven = true;
                break;
            case Takes::Healthy:
                // An empty pattern is a valid expression that matches any text, so it has to be
                // refused separately. The expression is compiled only to test it; the text is what
                // is kept.
                if (value.isEmpty() || !QRegularExpression(value).isValid()) {
                    return fail(QStringLiteral("--healthy %1: not a regular expression: %2")
                                    .arg(value, QRegularExpression(value).errorString()));
                }
                o->healthy << value;
                break;
            case Takes::Fallback:
                // A host of the inventory is looked up with the targets.
                if ((value.startsWith(QLatin1String("tcp:")) ||
                     value.startsWith(QLatin1String("serial:"))) &&
                    !parseEndpoint(value, &o->fallbackEndpoint, error)) {
                    // The reason comes from parseEndpoint through *error. The new text is built
                    // from it before fail overwrites it.
                    return fail(QStringLiteral("--fallback %1").arg(*error));
                }
                if (value.isEmpty()) {
                    return fail(QStringLiteral("--fallback needs a TARGET"));
                }
                o->fallback = value;
                break;
            case Takes::Soak:
                if (!number(value, 1, 86400, &o->soakSeconds)) {
                    return fail(QStringLiteral("--soak is a number of seconds, 1 to 86400"));
                }
                soakGiven = true;
                break;
            case Takes::Waves:
                // This parser is handed error itself, so its failure is returned without fail,
                // which would replace the message. The same goes for --max-fail.
                if (!parseWaves(value, &o->waves, error)) {
                    return ParseOutcome::Error;
                }
                break;
            case Takes::MaxFail:
                if (!parseMaxFail(value, &o->maxFail, error)) {
                    return ParseOutcome::Error;
                }
                maxFailGiven = true;
                break;
            case Takes::SettingsFile:
                o->settingsFile = value;
                break;
            case Takes::Identity:
                o->identityFile = value;
                break;
            case Takes::FixDir:
                o->fixDir = value;
                break;
            case Takes::History:
                o->historyDir = value;
                break;
        }
    }

    if (positional.isEmpty()) {
        return fail(QStringLiteral("no command (zorv-cli --help)"));
    }
    // The command is the first positional, not the first argument, so options may come before it:
    // "-n apply host FILE" works.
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
                                   "lint, drift, keygen, reseal, recover)")
                        .arg(o->commandName));
    }
    // With --intended, drift takes no FILE and its positionals are all targets. That option may
    // stand anywhere on the line, so this can only be decided after the loop.
    const bool needsFile = o->command == Command::Diff || o->command == Command::Apply ||
                           o->command == Command::Lint || o->command == Command::Keygen ||
                           o->command == Command::Reseal ||
                           (o->command == Command::Drift && o->intendedDir.isEmpty());
    if (needsFile) {
        if (positional.isEmpty()) {
            return fail(QStringLiteral("%1 needs a %2")
                            .arg(o->commandName, o->command == Command::Reseal
                                                     ? QStringLiteral("DIR")
                                                     : QStringLiteral("FILE")));
        }
        // FILE is the last positional: "apply a b site.cfg" leaves the targets a and b. With
        // "apply a" alone, a becomes the FILE and the check for a target fails further down.
        o->file = positional.takeLast();
    }
    if (o->command == Command::Set) {
        // Pairs are taken from the end until a positional has no =, and prepended to keep the
        // typed order. "set host a=1 b=x=y" gives a=1, then b with the value "x=y", and the target
        // host. In "set a=1 host" nothing is taken, because host stops the loop at once.
        while (!positional.isEmpty() && positional.last().contains(QLatin1Char('='))) {
            const QString a = positional.takeLast();
            const int eq = static_cast<int>(a.indexOf(QLatin1Char('=')));
            o->assignments.prepend({a.left(eq).toUtf8(), a.mid(eq + 1).toUtf8()});
        }
        if (o->assignments.isEmpty() && o->settingsFile.isEmpty()) {
            return fail(
                QStringLiteral("set needs NAME=VALUE or --settings-file FILE (zorv-cli "
                               "--help lists the names)"));
        }
        for (const auto& [name, value] : o->assignments) {
            if (!isSettingName(name)) {
                return fail(unknownSettingMessage(name));
            }
        }
    }
    o->targets = positional;
    // The option wins over the environment. This stands before the early returns below so that it
    // holds for every command.
    if (o->identityFile.isEmpty()) {
        o->identityFile = qEnvironmentVariable("ZORV_IDENTITY");
    }
    if (o->command == Command::Keygen) {
        if (!o->targets.isEmpty() || !o->inventory.isEmpty()) {
            return fail(QStringLiteral("keygen takes one FILE and no target"));
        }
        return ParseOutcome::Run;
    }
    // These commands return before the general checks, so what they refuse must be tested here.
    // This is also how --merge gets through for lint.
    if (o->command == Command::Lint || o->command == Command::Reseal) {
        if (!o->targets.isEmpty() || !o->inventory.isEmpty()) {
            return fail(QStringLiteral("%1 takes one %2 and no target")
                            .arg(o->commandName, o->command == Command::Lint
                                                     ? QStringLiteral("FILE")
                                                     : QStringLiteral("DIR")));
        }
        if (o->git && o->command != Command::Reseal) {
            return fail(QStringLiteral("--git belongs to get --out DIR and reseal DIR"));
        }
        return ParseOutcome::Run;
    }
    const bool changes = o->command == Command::Apply || o->command == Command::Set;
    // Recover must be settled before the check that demands a target, and before the one that
    // would refuse its --confirm. The --limit test is repeated because of this early return.
    if (o->command == Command::Recover) {
        // Without targets, every unfinished change of the journal.
        if (!o->limit.isEmpty() && o->inventory.isEmpty()) {
            return fail(QStringLiteral("--limit selects hosts of an --inventory"));
        }
        if (o->dryRun || o->restart || !o->backupDir.isEmpty() || !o->healthy.isEmpty() ||
            soakGiven || !o->fallback.isEmpty() || o->noRollback || o->ignoreJournal ||
            !o->waves.isEmpty() || maxFailGiven || o->haltRevert || !o->outFile.isEmpty() ||
            !o->outDir.isEmpty() || o->wait || o->git || o->merge) {
            return fail(QStringLiteral(
                "recover takes the targets, --inventory, --limit, --confirm and the options of "
                "every command: the rest of the change is in its journal record"));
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
    // From here on, a non-empty outFile or outDir implies get, which the standard output check
    // below relies on.
    if ((!o->outFile.isEmpty() || !o->outDir.isEmpty()) && o->command != Command::Get) {
        return fail(QStringLiteral("-o and --out belong to get"));
    }
    if ((o->dryRun || !o->backupDir.isEmpty()) && o->command != Command::Apply &&
        o->command != Command::Set) {
        return fail(QStringLiteral("--dry-run and --backup-dir belong to apply and set"));
    }
    if (!o->settingsFile.isEmpty() && o->command != Command::Set) {
        return fail(QStringLiteral("--settings-file belongs to set"));
    }
    if (o->outFile == QLatin1String("-") && o->json) {
        return fail(QStringLiteral("-o - and --format json both write to standard output"));
    }
    if (o->wait && o->command != Command::Restart) {
        return fail(QStringLiteral("--wait belongs to restart"));
    }
    // Since --wait has just been tied to restart, testing it alone covers the command too.
    if (restartWaitGiven && !o->wait) {
        return fail(QStringLiteral("--restart-wait belongs to restart --wait"));
    }
    if (o->git && (o->command != Command::Get || o->outDir.isEmpty())) {
        return fail(QStringLiteral("--git belongs to get --out DIR and reseal DIR"));
    }
    if ((!o->intendedDir.isEmpty() || !o->htmlFile.isEmpty() || !o->fixDir.isEmpty() ||
         !o->historyDir.isEmpty()) &&
        o->command != Command::Drift) {
        return fail(QStringLiteral("--intended, --html, --fix-dir and --history belong to drift"));
    }
    if (o->merge && o->command != Command::Apply) {
        return fail(QStringLiteral("--merge belongs to apply and lint (set always merges)"));
    }
    if (o->restart && o->command != Command::Apply && o->command != Command::Set) {
        return fail(QStringLiteral("--restart belongs to apply and set"));
    }
    if (confirmGiven && !changes) {
        return fail(QStringLiteral("--confirm belongs to apply, set and recover"));
    }
    // --restart is known to mean apply or set by now, so these options need no command test of
    // their own.
    if ((!o->healthy.isEmpty() || soakGiven || !o->fallback.isEmpty() || o->noRollback) &&
        !o->restart) {
        return fail(
            QStringLiteral("--healthy, --soak, --fallback and --no-rollback belong to --restart"));
    }
    if (soakGiven && o->healthy.isEmpty()) {
        return fail(QStringLiteral("--soak needs the --healthy patterns that must hold"));
    }
    if (o->ignoreJournal && !changes && o->command != Command::Restart) {
        return fail(QStringLiteral("--ignore-journal belongs to apply, set and restart"));
    }
    if (!o->waves.isEmpty() && !changes) {
        return fail(QStringLiteral("--waves belongs to apply and set"));
    }
    // Non-empty waves already imply apply or set, because of the check before.
    if ((maxFailGiven || o->haltRevert) && o->waves.isEmpty()) {
        return fail(QStringLiteral("--max-fail and --halt-revert belong to --waves"));
    }
    if (o->haltRevert && (!o->restart || o->noRollback)) {
        return fail(QStringLiteral(
            "--halt-revert rolls back as --restart does: give --restart, without --no-rollback"));
    }
    return ParseOutcome::Run;
}
