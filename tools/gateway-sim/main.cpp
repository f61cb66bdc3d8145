/*
 * Turns the command line into one set of server options and one starting configuration, then runs
 * one or many simulated gateways in a single event loop until a signal ends it. Option values are
 * checked before any gateway starts, and a refused one ends the program with exit code 2. Each
 * gateway then gets its own copy of both, with its port and its fault worked out from its index.
 * The helpers raise the limit on open files, which bounds the number of gateways, spread the
 * faulty ones evenly and turn signals into a normal end of the loop.
 */
#include <sys/resource.h>
#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/dotted_address.h"
#include "tools/gateway-sim/gateway_server.h"

namespace {

// main() reads this text as Latin-1, so it has to stay plain ASCII to print correctly in --help.
const char* kDescription =
    "A simulated VoIP gateway for zorv-config: it answers the gateway's line protocol on a\n"
    "TCP port and, with --pty, on a pseudo-terminal that stands in for a serial cable.\n"
    "\n"
    "Commands it understands (each answered first by an echo of its command word):\n"
    "  ?                          the command list (answered at once, no line end needed)\n"
    "  start-login ID PASSWORD    'Login ok' or 'Login incorrect'\n"
    "  get-model, get-version, get-wan, get-lan, get-dns-server, get-auto-upgrade,\n"
    "  get-service, get-service-port, get-voip, get-pstn\n"
    "                             the configuration in script syntax, then !END-TAG!\n"
    "  write-system, then !START-TAG!, script lines, !END-TAG!\n"
    "                             takes a new configuration (kept only if it parses)\n"
    "  get-wan-status, get-gatekeeper-status\n"
    "                             status text, paused with '-- more --' until a blank\n"
    "  reboot-system              restarts: TCP closes and refuses connections,\n"
    "                             the pseudo-terminal stays silent, for --reboot-ms\n"
    "  end-zorv-setup, end, exit\n"
    "Reading and saving need a login first. Blanks before a command and ESC bytes are\n"
    "ignored.\n"
    "\n"
    "Try it: gateway-sim & then socat - TCP:127.0.0.1:5140,crlf";

// Global because a signal handler is a plain function pointer and cannot capture anything. The
// handler writes to the second descriptor and the notifier watches the first.
int signalPipe[2] = {-1, -1};

// A signal only writes a byte; the event loop sees it and ends the run cleanly, so the
// pseudo-terminal's link is removed.
void quitOnSignals() {
    if (::pipe(signalPipe) != 0) {
        // Without the pipe the signals keep their default action, which ends the process without
        // running the destructors.
        return;
    }
    // Needs the application object to exist already, as its parent and as the target of the quit.
    // The byte is never read, since ending the run is the only response to it.
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { QCoreApplication::quit(); });
    // write() may be called from a signal handler, while QCoreApplication::quit() may not.
    auto handler = [](int) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    };
    std::signal(SIGTERM, handler);
    std::signal(SIGINT, handler);
    std::signal(SIGHUP, handler);
}

// Raises the soft limit on open files to the hard one: each gateway's port and each of its
// connections is a descriptor. The soft limit in force is returned (0: unlimited or unknown).
qint64 raiseOpenFiles() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        // A process may raise its soft limit up to the hard one without privileges. With a soft
        // limit of 1024 and a hard one of 4096 the function returns 4096, or 1024 if the change is
        // refused.
        rlimit raised{limit.rlim_max, limit.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return limit.rlim_cur == RLIM_INFINITY ? 0 : static_cast<qint64>(limit.rlim_cur);
}

// Descriptors the program keeps beside its gateways' ports and connections.
constexpr qint64 kOwnOpenFiles = 32;

// Picks `picks` of `count` items, spread evenly: item i is picked when it takes the running
// share past a whole number.
bool pickedEvenly(int i, int picks, int count) {
    // Integer division makes the running share step up exactly `picks` times over all the items.
    // For 2 of 5 the shares after each item are 0, 0, 1, 1, 2, so items 2 and 4 are picked. The
    // count must not be 0.
    return (qint64(i) + 1) * picks / count != qint64(i) * picks / count;
}

// Zero is accepted; negative numbers, empty text and trailing characters are not. The value is
// written even on failure, so callers must look at the result first.
bool positive(const QString& text, qint64* value) {
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok && *value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gateway-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZORV_VERSION));
    // Writing to a connection the client has closed then returns an error instead of ending the
    // whole process.
    std::signal(SIGPIPE, SIG_IGN);

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    // Has no default in the parser: without the option, the host and port set in ServerOptions
    // apply, and the help text has to agree with them.
    const QCommandLineOption listen(
        "listen", "Listen on HOST:PORT (default 127.0.0.1:5140; port 0: any).", "HOST:PORT");
    const QCommandLineOption noTcp("no-tcp", "Do not listen on TCP (use with --pty).");
    const QCommandLineOption pty("pty", "Create a pseudo-terminal and link PATH to it.", "PATH");
    const QCommandLineOption eol("eol", "Line end of the output: cr, lf or crlf (default).",
                                 "cr|lf|crlf", "crlf");
    const QCommandLineOption config(
        "config", "Start from this configuration script instead of the sample.", "FILE");
    const QCommandLineOption state(
        "state", "Keep the configuration in FILE: read at start, written after every save.",
        "FILE");
    const QCommandLineOption login("login", "The login ID (default admin).", "ID", "admin");
    const QCommandLineOption password("password", "The login password (default admin).", "PASSWORD",
                                      "admin");
    const QCommandLineOption model("model", "The model name (QX820 is refused by the utility).",
                                   "NAME");
    const QCommandLineOption softwareVersion(
        "software-version", "The gateway's software version (get-version answers it).", "TEXT");
    // Numeric options like this one carry their default as text, so the same check runs whether or
    // not the option was given.
    const QCommandLineOption pageLines(
        "page-lines", "Status lines per page before '-- more --' (default 24; 0: no pager).", "N",
        "24");
    const QCommandLineOption chunk(
        "chunk", "Send output in random pieces of 1 to N bytes, each written on its own.", "N",
        "0");
    const QCommandLineOption seed("seed", "Seed of the random pieces (default 1).", "N", "1");
    const QCommandLineOption delay("delay-ms", "Wait N ms before each answer.", "N", "0");
    // Left without a default so that "not given" can be told from 0, which cuts a link before its
    // first byte.
    const QCommandLineOption drop("drop-after", "Close the link after N bytes sent (once per run).",
                                  "N");
    const QCommandLineOption transcript(
        "transcript", "Append every byte received to FILE (login passwords masked).", "FILE");
    const QCommandLineOption reboot("reboot-ms", "How long a restart takes (default 40000).", "N",
                                    "40000");
    const QCommandLineOption gateways(
        "gateways",
        "Serve N independent gateways, each with its own configuration, on N consecutive TCP "
        "ports from --listen's port (port 0: any free port for each). Default 1. A port that "
        "another program holds is named and its gateway left out; the others are served.",
        "N", "1");
    const QCommandLineOption silentGateways(
        "silent-gateways",
        "Of the --gateways, N (spread evenly) take connections and never answer; their "
        "listening lines end with (silent).",
        "N", "0");
    const QCommandLineOption droppingGateways(
        "dropping-gateways",
        "Of the --gateways, N others (spread evenly) close every connection in the middle of "
        "a read, after --drop-after bytes of their answers (default 700, about half a read); "
        "their listening lines end with (dropping).",
        "N", "0");
    const QCommandLineOption corruptSave(
        "corrupt-save",
        "A faulty gateway: keep every saved script with the first service (ftpd) switched "
        "over, so what is read back differs from what was saved.");
    const QCommandLineOption corruptSaveWhen(
        "corrupt-save-when",
        "Like --corrupt-save, only for a saved script whose line SETTING has VALUE, such as "
        "h323-id=bad or \"service-port httpd=8080\".",
        "SETTING=VALUE");
    const QCommandLineOption refuseSaveWhen(
        "refuse-save-when",
        "A faulty gateway: a saved script whose line SETTING has VALUE is answered as one that "
        "does not parse (an error line, then a failed end tag), the configuration unchanged.",
        "SETTING=VALUE");
    const QCommandLineOption unhealthyWhen(
        "unhealthy-when",
        "While the configuration's line SETTING has VALUE, the status shows the WAN link down "
        "and the gatekeeper unregistered.",
        "SETTING=VALUE");
    const QCommandLineOption unreachableWhen(
        "unreachable-when",
        "A change that cuts the network: after a restart, TCP takes no connection while the "
        "configuration's line SETTING has VALUE (the serial line still answers).",
        "SETTING=VALUE");
    const QCommandLineOption unhealthyReads(
        "unhealthy-reads",
        "A gateway still coming up: after the start and after each restart, the first N status "
        "reads show the WAN link down and the gatekeeper unregistered.",
        "N", "0");
    const QCommandLineOption endlessStatus(
        "endless-status",
        "A faulty gateway: the WAN status never ends, its lines repeat page after page, each sent "
        "once the last has gone out (with "
        "--page-lines 0 it ends after one round).");
    // An option is recognised only if it is in this list, so a new one needs its entry here as
    // well as its definition.
    parser.addOptions({listen,
                       noTcp,
                       pty,
                       eol,
                       config,
                       state,
                       login,
                       password,
                       model,
                       softwareVersion,
                       pageLines,
                       chunk,
                       seed,
                       delay,
                       drop,
                       transcript,
                       reboot,
                       gateways,
                       silentGateways,
                       droppingGateways,
                       corruptSave,
                       corruptSaveWhen,
                       refuseSaveWhen,
                       unhealthyWhen,
                       unreachableWhen,
                       unhealthyReads,
                       endlessStatus});
    // Handles --help, --version and unknown options by ending the program itself, so the code
    // below sees only options that parsed.
    parser.process(app);

    // Used as `return fail(...)`, so main() returns normally and gateways already started are
    // destroyed properly.
    auto fail = [](const QString& message) {
        std::fprintf(stderr, "gateway-sim: %s\n", qPrintable(message));
        return 2;
    };

    gwsim::ServerOptions options;
    if (parser.isSet(listen)) {
        const QString value = parser.value(listen);
        const int colon = value.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const uint port = value.mid(colon + 1).toUInt(&ok);
        if (colon <= 0 || !ok || port > 65535) {
            return fail(QStringLiteral("--listen wants HOST:PORT"));
        }
        options.host = value.left(colon).toLatin1();
        // The range was checked above, so the cast to 16 bits loses nothing.
        options.port = static_cast<quint16>(port);
        if (!readDottedAddress(options.host).valid()) {
            return fail(QStringLiteral("--listen: %1").arg(dottedAddressProblem(options.host)));
        }
    }
    options.tcp = !parser.isSet(noTcp);
    options.ptyPath = parser.value(pty).toLocal8Bit();
    // For crlf nothing is assigned: the session keeps its own default line end, which therefore
    // has to be CR LF.
    const QString eolValue = parser.value(eol);
    if (eolValue == QLatin1String("cr")) {
        options.session.eol = "\r";
    } else if (eolValue == QLatin1String("lf")) {
        options.session.eol = "\n";
    } else if (eolValue != QLatin1String("crlf")) {
        return fail(QStringLiteral("--eol is cr, lf or crlf"));
    }
    options.session.login = parser.value(login).toLocal8Bit();
    options.session.password = parser.value(password).toLocal8Bit();
    // Scratch value shared by the checks that follow; each result is copied out before the next
    // check overwrites it.
    qint64 n = 0;
    if (!positive(parser.value(pageLines), &n)) {
        return fail(QStringLiteral("--page-lines wants a number"));
    }
    options.session.pageLines = static_cast<int>(n);
    if (!positive(parser.value(chunk), &n)) {
        return fail(QStringLiteral("--chunk wants a number"));
    }
    options.chunk = static_cast<int>(n);
    if (!positive(parser.value(seed), &n)) {
        return fail(QStringLiteral("--seed wants a number"));
    }
    options.seed = static_cast<quint32>(n);
    if (!positive(parser.value(delay), &n)) {
        return fail(QStringLiteral("--delay-ms wants a number"));
    }
    options.delayMs = static_cast<int>(n);
    // Without the option dropAfter stays -1, which takeDrop() reads as never.
    if (parser.isSet(drop)) {
        if (!positive(parser.value(drop), &n)) {
            return fail(QStringLiteral("--drop-after wants a number"));
        }
        options.dropAfter = n;
    }
    if (!positive(parser.value(reboot), &n)) {
        return fail(QStringLiteral("--reboot-ms wants a number"));
    }
    options.rebootMs = static_cast<int>(n);
    if (!positive(parser.value(unhealthyReads), &n) || n > 1000000) {
        return fail(QStringLiteral("--unhealthy-reads wants a number"));
    }
    options.unhealthyReads = static_cast<int>(n);
    options.session.corruptSave = parser.isSet(corruptSave);
    options.session.endlessStatus = parser.isSet(endlessStatus);
    // Pairs each option with the field it fills, so the four share one check and one conversion.
    const std::pair<const QCommandLineOption*, QByteArray*> lineFaults[] = {
        {&corruptSaveWhen, &options.session.corruptSaveWhen},
        {&refuseSaveWhen, &options.session.refuseSaveWhen},
        {&unhealthyWhen, &options.session.unhealthyWhen},
        {&unreachableWhen, &options.unreachableWhen}};
    for (const auto& [option, line] : lineFaults) {
        if (!parser.isSet(*option)) {
            continue;
        }
        const QByteArray value = parser.value(*option).toLocal8Bit();
        // Splits at the first equals sign, so the value may contain more of them: "service-port
        // httpd=8080" becomes the script line "service-port httpd 8080". A missing sign or an
        // empty setting is refused; an empty value is not.
        const qsizetype eq = value.indexOf('=');
        if (eq <= 0) {
            return fail(QStringLiteral("--%1 wants SETTING=VALUE").arg(option->names().first()));
        }
        *line = value.left(eq) + ' ' + value.mid(eq + 1);
    }
    options.transcript = parser.value(transcript);
    options.statePath = parser.value(state);

    gwsim::GatewayConfig configuration = gwsim::GatewayConfig::sample();
    QString error;
    // An existing state file wins over --config. On a first run it does not exist yet, so --config
    // is read, and the first save creates the state file that later runs start from.
    const QString start = !options.statePath.isEmpty() && QFile::exists(options.statePath)
                              ? options.statePath
                              : parser.value(config);
    // With neither file the name is empty and the built-in sample stays.
    if (!start.isEmpty() && !gwsim::GatewayServer::loadConfig(start, &configuration, &error)) {
        return fail(error);
    }
    // Applied after the load, so the model and version given on the command line override those in
    // the configuration.
    if (parser.isSet(model)) {
        configuration.model = parser.value(model).toLocal8Bit();
    }
    if (parser.isSet(softwareVersion)) {
        configuration.version = parser.value(softwareVersion).toLocal8Bit();
    }
    if (!options.tcp && options.ptyPath.isEmpty()) {
        return fail(QStringLiteral("nothing to serve: give --pty or leave TCP on"));
    }

    if (!positive(parser.value(gateways), &n) || n < 1 || n > 10000) {
        return fail(QStringLiteral("--gateways wants a number from 1 to 10000"));
    }
    const int count = static_cast<int>(n);
    // The pseudo-terminal and the state file are single paths, which several gateways would take
    // from one another.
    if (count > 1 && (!options.tcp || !options.ptyPath.isEmpty() || !options.statePath.isEmpty())) {
        return fail(QStringLiteral("--gateways serves TCP only, without --pty and --state"));
    }
    // The last port is the first plus count minus 1: from 65530, 6 gateways end at 65535 and fit,
    // 7 do not. Port 0 is exempt because each gateway then gets any free port.
    if (count > 1 && options.port != 0 && options.port + count - 1 > 65535) {
        return fail(QStringLiteral("--gateways runs past port 65535"));
    }

    qint64 silent = 0;
    qint64 dropping = 0;
    // The two groups never overlap, so together they cannot exceed the number of gateways.
    if (!positive(parser.value(silentGateways), &silent) ||
        !positive(parser.value(droppingGateways), &dropping) || silent + dropping > count) {
        return fail(QStringLiteral(
            "--silent-gateways and --dropping-gateways want numbers that add up to at most "
            "--gateways"));
    }
    // Taken before dropAfter is cleared below. With dropping gateways, --drop-after applies to
    // them alone; without any, it stays in the options every gateway copies.
    const qint64 dropBytes = options.dropAfter >= 0 ? options.dropAfter : 700;
    if (dropping > 0) {
        // The drop is the dropping gateways' own, on every connection.
        options.dropAfter = -1;
    }
    const qint64 openFiles = raiseOpenFiles();
    // One descriptor per port is the least that can work. With a limit of 1024, 1000 gateways need
    // 1032 and are refused. A result of 0 means no known limit and skips both checks.
    if (openFiles > 0 && count + kOwnOpenFiles > openFiles) {
        return fail(QStringLiteral("--gateways %1 needs an open file for each port and each "
                                   "connection; this process may hold %2 (ulimit -n)")
                        .arg(count)
                        .arg(openFiles));
    }
    // Only a warning, for when there is not room for one connection to each gateway at once. With
    // a limit of 1024 and 600 gateways, 1232 would be needed, and 1024 - 600 - 32 = 392
    // connections fit.
    if (openFiles > 0 && 2 * count + kOwnOpenFiles > openFiles) {
        std::fprintf(stderr,
                     "gateway-sim: %d ports leave room for %lld connections at once (ulimit -n "
                     "%lld)\n",
                     count, openFiles - count - kOwnOpenFiles, openFiles);
    }

    // Each gateway keeps its own copy of the configuration.
    std::vector<std::unique_ptr<gwsim::GatewayServer>> servers;
    int notServed = 0;
    // `healthy` numbers only the gateways that are not silent, so the dropping ones are spread
    // over those. With 10 gateways, 2 silent and 2 dropping, indexes 4 and 9 are silent, and 3 and
    // 8 drop.
    for (int i = 0, healthy = 0; i < count; ++i) {
        gwsim::ServerOptions own = options;
        if (options.port != 0) {
            // The port follows the index, so one that is taken leaves a gap and does not shift the
            // gateways after it.
            own.port = static_cast<quint16>(options.port + i);
        }
        const char* fault = "";
        // When every gateway is silent, the second test would divide by zero, but it is never
        // reached because this one then picks each index.
        if (pickedEvenly(i, static_cast<int>(silent), count)) {
            own.silent = true;
            fault = " (silent)";
        } else if (pickedEvenly(healthy++, static_cast<int>(dropping),
                                count - static_cast<int>(silent))) {
            own.dropAfter = dropBytes;
            // Without this only the first connection of the gateway would be cut, as takeDrop()
            // strikes once per server by default.
            own.dropEachLink = true;
            fault = " (dropping)";
        }
        auto server = std::make_unique<gwsim::GatewayServer>(configuration, own);
        // Set anew for each gateway, since start() does not touch it unless listening fails.
        bool portTaken = false;
        if (!server->start(&error, &portTaken)) {
            // Only a taken port is passed over, and only with several gateways. Another failure
            // ends the whole run, and the gateways already started close as main() returns.
            if (!portTaken || count == 1) {
                return fail(error);
            }
            std::fprintf(stderr, "gateway-sim: %s; gateway %d of %d is not served\n",
                         qPrintable(error), i + 1, count);
            ++notServed;
            continue;
        }
        if (options.tcp) {
            // The port is asked of the server, because with port 0 only the server knows which
            // number it was given.
            std::printf("gateway-sim: listening on %s:%u%s\n", options.host.constData(),
                        server->tcpPort(), fault);
        }
        servers.push_back(std::move(server));
    }
    // Comes about only with several gateways; a single one whose port is taken has already
    // returned above.
    if (servers.empty()) {
        return fail(QStringLiteral("no gateway is served: every port was taken"));
    }
    if (notServed > 0) {
        std::fprintf(stderr, "gateway-sim: serving %d of %d gateways\n", count - notServed, count);
    }
    if (!options.ptyPath.isEmpty()) {
        // A pseudo-terminal was allowed only with one gateway, so the first server is the one that
        // owns it.
        std::printf("gateway-sim: serial line at %s (%s)\n", options.ptyPath.constData(),
                    servers.front()->ptyDevice().constData());
    }
    // Output to a pipe or file is held in a buffer, and the loop below may run for long; a program
    // waiting for the listening lines would not see them without this.
    std::fflush(stdout);
    // Comes after the gateways have started, so a signal during the start still ends the process
    // by its default action.
    quitOnSignals();
    // Once the loop ends, the servers are destroyed before the application object, as they were
    // declared after it. Their destructors remove the pseudo-terminal's link and write the last of
    // the transcript.
    return QCoreApplication::exec();
}
