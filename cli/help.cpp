#include "cli/options.h"
#include "writer/setting_names.h"

namespace {

const char* const kHead = R"(NAME
    zorv-cli - back up, compare, preview and apply VoIP gateway configurations

SYNOPSIS
    zorv-cli get     TARGET... [-o FILE | --out DIR]
    zorv-cli diff    TARGET... FILE
    zorv-cli apply   TARGET... FILE [--dry-run] [--backup-dir DIR]
    zorv-cli set     TARGET... NAME=VALUE... [--dry-run] [--backup-dir DIR]
    zorv-cli restart TARGET... [--wait]
    zorv-cli status  TARGET...
    zorv-cli lint    FILE
    Instead of TARGETs: --inventory FILE [--limit PATTERN]

DESCRIPTION
    zorv-cli talks to the gateway exactly as the zorv-config window does: it opens the
    link, logs in, reads the whole configuration, and saves through the same checks and
    handshake. It needs no display. What the window shows in message boxes becomes an
    error message on standard error and an exit code.

    The configuration is kept as the gateway's own configuration script, one command per
    line, LF line ends, after a header of comment lines starting with "#" (model, version
    and time of the read). Lines starting with "#" are comments everywhere in a FILE.

COMMANDS
    get TARGET [-o FILE | --out DIR]
        Reads the gateway and prints its configuration script (secrets masked unless
        --show-secrets), or writes it to FILE, or to DIR/<target name>.cfg. A file holds
        the secrets, so that it restores the gateway, and is created with mode 0600. No
        file is written unless the whole read completed.

    diff TARGET FILE
        Reads the gateway, reads FILE into the settings and writes it again (so only
        settings count, not formatting), and prints a unified diff from the gateway's
        script to FILE's. Exit 0 when they are the same, 2 when they differ.

    apply TARGET FILE [--dry-run] [--backup-dir DIR]
        Reads the gateway, then FILE into the settings. Lines of FILE that no setting
        takes are refused with their line numbers and nothing is sent; the save checks of
        the window run next. The diff is shown. With --dry-run nothing is sent (exit 2
        when there are changes). Without changes nothing is sent (exit 0). Otherwise the
        gateway's current script is backed up to DIR (when given), the new one is saved,
        the gateway is read again and compared: exit 3 when it differs from what was
        sent.

    set TARGET NAME=VALUE... [--dry-run] [--backup-dir DIR]
        Changes the named settings over the gateway's current ones, then as apply: checks,
        diff, dry run, backup, save and verify. The names are listed below.

    restart TARGET [--wait]
        Restarts the gateway (about 40 seconds). With --wait, waits until it answers a
        login and a read again (at most 180 seconds).

    status TARGET
        Prints the WAN and gatekeeper status of the gateway.

    lint FILE
        Offline: reads FILE into the settings and reports the lines no setting takes and
        the save checks that fail. Exit 0 when clean, 1 otherwise.

TARGETS
    tcp:HOST[:PORT]    TCP, port 514 unless given; HOST is an IPv4 address or a name.
    serial:DEVICE      a serial line at 9600 baud, 8N1: ttyS0, ttyUSB0, /dev/ttyUSB0.
    NAME               a host of the --inventory.

OPTIONS
    -i, --inventory FILE
        Hosts from a YAML inventory (see INVENTORY). With no TARGET, all of its hosts.
    -l, --limit PATTERN
        Only inventory hosts whose names match the glob PATTERN (* ? [...]); several
        patterns separated by commas.
    --login ID
        The login ID (default admin, or the inventory's).
    --password-file FILE
        The login password is the first line of FILE.
    --timeout S
        Give up when the gateway sends nothing for S seconds (default 15); every received
        byte starts the count again.
    --format text|json
        text (default) for people; json prints one object per target and line.
    --show-secrets
        Print secret values instead of <secret>.
    --session-log FILE
        Write every byte sent and received, with timestamps and secrets masked. With
        several targets, each writes FILE.<target name>.
    -j, --workers N
        With several targets, work on N at a time (default 8), each in a process of its
        own; one serial device is never used by two at once.
    -o, --output FILE      (get) write the script to FILE.
    --out DIR              (get) write DIR/<target name>.cfg for each target.
    -n, --dry-run          (apply, set) show what would change; send nothing.
    --backup-dir DIR       (apply, set) keep the script read before saving in
                           DIR/<target name>-<time>.cfg (mode 0600).
    --wait                 (restart) wait until the gateway is back.
    -h, --help             this manual.
    --man                  this manual as a manual page (troff).
    --version              the version.

PASSWORDS
    The login password is never taken from the command line. Sources, first found wins:
    --password-file; the inventory's password_file or password_env (host, then
    defaults); the environment variable ZORV_PASSWORD; a prompt on the terminal (echo
    off). Everything printed - standard output, diffs, JSON, messages, session logs -
    shows secret settings (PPPoE, PSTN, SIP, gatekeeper and auto-upgrade passwords) as
    <secret> unless --show-secrets is given; a changed secret shows as a changed line.
    The login password is never printed. A secret given to set (sip.password=...) stands
    on the command line, where other users of the machine can see it; change secrets with
    apply and a file instead.

INVENTORY
    defaults:
      login: admin
      password_env: ZORV_PASSWORD       # or password_file: /path
    hosts:
      gw1: { target: "tcp:192.0.2.10" }
      gw2: { target: "serial:/dev/ttyUSB0", login: other }

    --login and --password-file on the command line win over the inventory.

OUTPUT
    text: get prints the script; diff, apply and set print the diff; with several
    targets each target's output follows a line "== NAME". A summary goes to standard
    error at the end, listing the failed targets; while working, a progress line shows
    on standard error when it is a terminal.

    json: one object per target and line on standard output:
      {"target": NAME, "ok": true|false, "changed": true|false, "diff": TEXT,
       "error": {"code": N, "message": TEXT} | null, "seconds": S, ...}
    get adds "model", "version", "script" and "settings" (every NAME below with its
    current value); apply and set add "before", "after" and "backup"; status adds
    "status".

SETTINGS
    The names set takes, and get --format json reports under "settings":
)";

const char* const kTail = R"(
    Choices and flags change as a click in the window does, with the same rules (for
    example wan.type=pppoe selects pc.mode=dhcp). service.h323 and service.sip are kept
    by the window only; the gateway's script carries neither.

EXIT STATUS
    0  success, or nothing to change
    1  usage or other error (also: a save check refused the settings)
    2  differences found (diff, and dry runs with changes)
    3  verification failed: the gateway reports other settings than were sent
    4  some targets failed (several targets)
    5  login or model refused
    6  connection failed or timed out

EXAMPLES
    export ZORV_PASSWORD; read -rs ZORV_PASSWORD
    zorv-cli get tcp:192.0.2.10 -o gw.cfg
    zorv-cli diff tcp:192.0.2.10 gw.cfg
    zorv-cli apply tcp:192.0.2.10 gw.cfg --dry-run
    zorv-cli apply tcp:192.0.2.10 gw.cfg --backup-dir backups
    zorv-cli set tcp:192.0.2.10 sip.server1=10.0.0.5 --dry-run
    zorv-cli get --inventory fleet.yml --out backups --workers 32
)";

}  // namespace

QByteArray helpText() {
    QByteArray text = kHead;
    for (const SettingInfo& s : settingNames()) {
        text += "    " + s.name.leftJustified(20) + " " + s.values + "\n";
    }
    return text + kTail;
}

QByteArray manualPage(const QByteArray& version) {
    QByteArray page = ".TH ZORV-CLI 1 \"\" \"zorv-cli " + version + "\" \"User Commands\"\n";
    for (QByteArray line : helpText().split('\n')) {
        line.replace('\\', "\\e");
        // A section's body is indented by the page itself.
        if (line.startsWith("    ")) {
            line.remove(0, 4);
        }
        const bool heading = !line.isEmpty() && line[0] != ' ' && line == line.toUpper();
        if (heading) {
            page += ".SH " + line + "\n.nf\n";
        } else if (line.startsWith('.') || line.startsWith('\'')) {
            page += "\\&" + line + "\n";
        } else {
            page += line + "\n";
        }
    }
    return page + ".fi\n";
}
