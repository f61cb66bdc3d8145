/*
 * Builds the command line's manual in two forms, plain text for a terminal and a troff manual
 * page. helpText() joins a fixed head, one entry per setting from settingNames() and a fixed tail,
 * and wrapped() breaks the settings' descriptions into indented lines. manualPage() takes that
 * finished text and turns it line by line into troff, so the wording exists once and the page
 * follows each edit of it. The text's layout is therefore also input: headings stand at the left
 * margin without small letters, and section bodies are indented by four blanks. Nothing is kept
 * between calls; each call builds its result anew.
 */
#include "cli/options.h"
#include "configuration/setting_names.h"

namespace {

// NAME stands directly after the opening parenthesis so that the text starts with a heading and
// not with an empty line; manualPage() turns off line filling at a heading, so the first line has
// to be one. The newline at the end lets the first setting start on a line of its own. In a raw
// string backslashes and quotes stand as typed, but a closing parenthesis followed at once by a
// double quote would end it. Defaults are repeated here by hand: 15 seconds is GatewayDriver's
// idleMs of 15000, 300 seconds its deadlineMs of 300000, 512 KiB its kStepBytes.
const char* const kHead = R"(NAME
    zorv-cli - back up, compare, preview and apply VoIP gateway configurations

SYNOPSIS
    zorv-cli get     TARGET... [-o FILE | --out DIR [--git]]
    zorv-cli diff    TARGET... FILE
    zorv-cli apply   TARGET... FILE [--merge] [--dry-run] [--backup-dir DIR] [CHANGE]
    zorv-cli set     TARGET... NAME=VALUE... [--settings-file FILE] [--dry-run]
                     [--backup-dir DIR] [CHANGE]
    zorv-cli recover [TARGET...] [--confirm S]
    zorv-cli restart TARGET... [--wait] [--ignore-journal]
    zorv-cli status  TARGET...
    zorv-cli lint    FILE [--merge]
    zorv-cli drift   TARGET... (FILE | --intended DIR) [--html FILE] [--fix-dir DIR]
                     [--history DIR]
    zorv-cli keygen  FILE
    zorv-cli reseal  DIR [--git]
    Instead of TARGETs: --inventory FILE [--limit PATTERN]
    Sealed secrets: [--identity FILE] (or ZORV_IDENTITY)
    CHANGE: [--confirm S] [--ignore-journal] [--waves LIST [--max-fail N|P%]
            [--halt-revert]] [--restart [--healthy REGEX]... [--soak S]
            [--fallback TARGET] [--no-rollback]]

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
        the secrets, so that it restores the gateway, and is created with mode 0600; -o -
        writes that file to standard output (for a pipe). No file is written unless the
        whole read completed. A file that already holds the same configuration (all but
        its "# read" line) is left untouched and reported "unchanged"; otherwise the
        changed settings are named.
        In JSON, "diff" is the patch from the file as it was to the gateway's script.
        With --git, DIR is a git repository (made on first use, mode 0700): each run
        commits the files that changed in one commit naming each gateway and its changed
        settings (never a value) and the gateways that could not be read, each with the
        cause, whose files stay as they were ("last backup kept" for those that have
        one). Nothing changed, no commit. A second run on DIR waits for the first. Needs
        git on the PATH, run with a fixed configuration: the user's, the machine's and
        the repository's own settings of hooks, signing, filters, attributes and shared
        permissions play no part, and what in DIR is open to others is made private to
        its owner. The repository holds the secrets, unless DIR holds .zorv-recipients
        (see SEALED SECRETS): then every secret is sealed, and one that did not change
        keeps its sealed value, so that an unchanged gateway leaves its file as it was.
        A commit names a changed secret as NAME <secret, changed>.

    diff TARGET FILE
        Reads the gateway, reads FILE into the settings and writes it again (so only
        settings count, not formatting), and prints a unified diff from the gateway's
        script to FILE's. Exit 0 when they are the same, 2 when they differ.

    apply TARGET FILE [--merge] [--dry-run] [--backup-dir DIR] [CHANGE]
        Reads the gateway, then FILE into the settings. Without --merge FILE replaces
        the whole configuration, as a backup restores a gateway: what FILE does not say
        is reset. With --merge FILE is laid over the gateway's settings and only what it
        names changes: a file of the two lines "gateway" and "h323-id office-gw" changes
        the H323 ID and nothing else; a block (voice-port 0/0, dial-peer voice 1 pots,
        sip-ua) changes that block's lines, an interface block the whole interface.
        Lines of FILE that no setting takes are refused with their line numbers and
        nothing is sent; the save checks of the window run next. A FILE refused whole
        that --merge would take is named a fragment, with the command that merges it.
        A password given as <secret> (as get prints them) is a mask, never a password:
        the gateway's own is kept, and a note says so; when the gateway has none, the
        line is refused. What the gateway answers to the save besides its tags is
        reported; the read-back decides (exit 3 when it differs). The diff is shown.
        With --dry-run nothing is sent (exit 2 when there are changes). Without changes
        nothing is sent (exit 0). Otherwise the gateway's current script is backed up
        (to DIR, or to $XDG_STATE_HOME/zorv-cli/backups), the change is written to the
        journal (see JOURNAL), the new script is saved, the gateway is read again and
        compared: exit 3 when it differs from what was sent. A save the gateway answers
        with its failure tag ("!END-TAG! failed ...") is not saved: exit 3, "saved":
        false, and nothing changed. When the link is lost after the save began, zorv-cli
        connects again (at least three tries, with pauses, within --confirm) and reads
        the gateway back: a save whose end was not seen counts by what the gateway
        holds. A gateway that does not answer for the whole of --confirm ends the run
        with a message in capitals of its own ("!!!"), exit 8, and its change left in
        the journal for recover. The gateway applies a saved configuration when it
        restarts: without --restart the output says so ("restart_needed").

        With --restart, after the save and its check: restart the gateway, wait until
        it takes a login and a whole read again (polling, at most --confirm seconds),
        compare it with what was sent, then read its status until every --healthy
        pattern matches (within the same --confirm seconds) and, with --soak S, goes on
        matching for S seconds more. The gateway closing the link (TCP) or falling
        silent (serial) after the restart command shows that it went, however short its
        restart. A pattern on which the matcher gives up (its match limit) is no verdict:
        "the health could not be judged". When any of these fails, zorv-cli restores
        the backup taken before the save (save, restart, wait, read back): exit 7 when
        the gateway is verified on it again, 8 when the rollback fails too (the message
        names the backup to restore by hand; the journal keeps the change for recover).
        The rollback runs in zorv-cli, not in the gateway: if the machine running it
        stops or loses every way to the gateway, nothing rolls back until recover runs.
        --fallback TARGET is another way to the same gateway for the rollback (a serial
        line when the change may cut the network): before anything is saved through it,
        the gateway there is read and must hold what was sent to TARGET or TARGET's
        backup; any other gateway is left untouched (exit 8). The output says when the
        rollback went through the fallback.

    set TARGET NAME=VALUE... [--settings-file FILE] [--dry-run] [--backup-dir DIR]
            [CHANGE]
        Changes the named settings over the gateway's current ones (always a merge), in
        their order, then as apply: checks, diff, dry run, backup, save, verify and, with
        --restart, confirm and roll back. The names are listed below; a misspelt one
        gets the nearest. A setting the gateway keeps fixed, or one the configuration
        does not carry as the settings before it stand, is refused. --settings-file FILE
        (- for standard input) gives more NAME=VALUE lines (# comments and blank lines
        skipped): a value there, a password above all, stands on no command line. A
        password given as <secret> or <secret, changed> (as get, facts and diffs print
        them) is a mask, never a password: the gateway's own is kept, and a note says
        so; when the gateway has none, the setting is refused and nothing is sent.

    recover [TARGET...]
        Finishes the changes that a run left unfinished in the journal (it was killed,
        crashed, lost the gateway, or its machine lost power), each of the given targets
        (or --inventory hosts), or all of them. For each, the gateway is read (tried
        again within --confirm, by default the change's own; through its --fallback
        too): when it holds the change, verified after a restart where the change asked
        for one, and every --healthy pattern of the change matches (for its --soak),
        the record is closed (exit 0); otherwise the backup is restored as --restart
        would (exit 7 when verified on it, 8 when that fails, the record kept). A
        change stopped before its save sent nothing: its record is closed. The login
        ID is the change's; the password comes as for every command (the change's
        inventory is asked for its host's password source). A backup whose secrets are
        sealed opens with --identity.

    restart TARGET [--wait [--restart-wait S]]
        Restarts the gateway (about 40 seconds). With --wait, tries it at once and every
        half second, as --restart does, until it has gone and answers a login and a read
        again (at most 180 seconds); on a terminal a line shows the wait. --restart-wait
        S leaves it S seconds first (default 0). A gateway with an unfinished change in the
        journal is not restarted (--ignore-journal: all the same).

    status TARGET
        Prints the WAN and gatekeeper status of the gateway.

    lint FILE [--merge]
        Offline: reads FILE into the settings and reports the lines no setting takes and
        the save checks that fail; a <secret> mask is noted (apply keeps the gateway's
        password there). With --merge FILE is a fragment, checked as apply --merge takes
        it: laid over the settings of a gateway that passes the save checks, every line
        must be taken and the checks must still pass. Each sealed line is named, with
        whether the identity opens it: one that the identity given does not open, or
        that is damaged, is an error. Says so when clean (exit 0); exit 1 otherwise,
        naming a file that --merge would take a fragment.

    drift TARGET... (FILE | --intended DIR) [--html FILE]
        Reads each gateway and compares it with its intended configuration, FILE or
        DIR/<target name>.cfg: compliant or drifted as a whole and per section (WAN, PC,
        VoIP, voice ports and phone numbers, services, auto upgrade), the settings that
        differ, and the patch from the gateway to the intended file, each hunk naming
        its section after its ranges ("@@ -60,3 +60,3 @@ VoIP"). Exit 0 when every
        gateway complies, 2 when some drifted, 4 when some of several could not be
        read. --html FILE writes one self-contained page: the drifted and the unread
        gateways first, then the compliant, a chart per section and each drifted
        gateway's patch with a legend (- what the gateway holds, + what is intended; a
        secret of the gateway's that differs shows as <secret, changed>), secrets always
        masked. The page is checked before any gateway is read; a page that cannot be
        written fails the run (exit 1). Fixing drift is apply.
        Gateways whose fixes are identical form a group ("3 gateways share this drift",
        listed after the gateways and on the page). --fix-dir DIR writes DIR/fix-N.cfg
        for each group, a file for apply --merge that names only what differs (its
        comment lines name the group's gateways); a fix never holds a secret: a group
        whose drift changes a secret, or that a merge cannot fix (it removes lines), is
        named and no file is written. fix-N.cfg files of an earlier run that this one
        does not write are removed. --history DIR reads the backup history of get --out
        DIR --git: for each of the last 90 days, how many gateways' backups (as they
        stood at the end of that day, UTC) matched their intended files, as a chart on
        the page and in the output.

    keygen FILE
        Writes a new identity to FILE (mode 0600; an existing file is never replaced)
        and prints its recipient (zorv-recipient:...), the line to add to a backup
        folder's .zorv-recipients.

    reseal DIR [--git]
        Seals every secret of the DIR/*.cfg files to the recipients DIR/.zorv-recipients
        names now: after a recipient was added or removed, or to seal backups that hold
        secrets in the clear. A value sealed to exactly those recipients is kept; the
        others are opened with the identity (needed for them) and sealed anew. A folder
        is resealed whole or not at all. With --git, one commit. Old commits keep the
        old sealed values: a recipient removed can still open those.

TARGETS
    tcp:HOST[:PORT]    TCP, port 514 unless given (plain decimal digits, 1 to 65535);
                       HOST is an IPv4 address or a name.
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
        The login password is the first line of FILE, a regular file (a warning when
        others may read it).
    --timeout S
        Give up when the gateway sends nothing for S seconds (default 15); every received
        byte starts the count again.
    --deadline S
        Give up on a step with the gateway (the read, a save, the status, a read-back)
        that has not finished after S seconds (default 300), however much the gateway
        keeps sending: a gateway that floods or sends a byte now and then is never
        silent, and ends here with its own message (exit 6). A read or a save that takes
        more than 512 KiB from the gateway, more than any configuration, ends as a flood
        (exit 6) whatever the time.
    --format text|json
        text (default) for people; json prints one object per target and line.
    --show-secrets
        Print secret values instead of <secret>.
    --session-log FILE
        Write every byte sent and received, with timestamps and secrets masked. With
        several targets, each writes FILE.<target name>.
    -j, --workers N
        With several targets, work on N at a time (default 8), all in this one process;
        a target whose gateway has said nothing for a second makes room for another
        beside it, up to 2N under way; one serial device, however it is named, is never
        used by two at once. N is cut to what the free memory holds (16 MiB a target,
        half of what is free) and to the open files the process may hold (three a target
        under way; the soft limit is raised to the hard one at start), and a message says
        so. A signal starts no further target (see SIGNALS); every target is reported, and
        the summary names the gateways that took a save.
    -o, --output FILE      (get) write the script to FILE; - is standard output.
    --out DIR              (get) write DIR/<target name>.cfg for each target.
    -n, --dry-run          (apply, set) show what would change; send nothing.
    --backup-dir DIR       (apply, set) keep the script read before saving in
                           DIR/<target name>-<time>.cfg (mode 0600). Without it:
                           $XDG_STATE_HOME/zorv-cli/backups
                           (~/.local/state/zorv-cli/backups); every change keeps one.
    --merge                (apply) lay FILE over the gateway's settings; (lint) check
                           FILE as such a fragment.
    --confirm S            (apply, set, recover) how long the gateway has to answer
                           again after its save (a lost link is tried again) and
                           after its restart, to be back and healthy (default 120).
    --ignore-journal       (apply, set, restart) change a gateway that has an
                           unfinished change in the journal all the same; its record
                           gives way to the new change's.
    --waves LIST           (apply, set) roll out in waves: see WAVES.
    --max-fail N|P%        (--waves) how many targets may fail, a count or a
                           percentage of all, before no further wave starts
                           (default 0).
    --halt-revert          (--waves with --restart) when the rollout halts, roll back
                           the halted wave's changes that held too.
    --restart              (apply, set) restart, confirm, roll back on failure.
    --healthy REGEX        (--restart) a pattern the status must match after the
                           restart; repeatable, all must match, polled within
                           --confirm. A pattern that is no regular expression is
                           refused at the start (exit 1).
    --soak S               (--restart with --healthy) the patterns must go on
                           matching for S seconds once they all matched.
    --fallback TARGET      (--restart, one target) another way to the same gateway
                           (serial:ttyUSB0, or a host of the --inventory), tried for
                           the rollback when TARGET does not answer; refused at the
                           start when it is no target.
    --no-rollback          (--restart) report a failure (exit 3, or 6 when the
                           gateway is not back) and leave the gateway as it is.
    --wait                 (restart) wait until the gateway is back.
    --restart-wait S       (restart --wait) seconds before the gateway is first tried
                           again (default 0: at once).
    --git                  (get --out DIR) keep DIR as a git history; (reseal DIR)
                           commit the resealed files.
    --intended DIR         (drift) the intended files, DIR/<target name>.cfg.
    --html FILE            (drift) also write the report as an HTML page.
    --fix-dir DIR          (drift) write a merge file for each group of identical
                           drifts, DIR/fix-N.cfg.
    --history DIR          (drift) compliance over the last 90 days from the backup
                           history DIR (of get --out DIR --git).
    --identity FILE        the identity (from keygen) that opens sealed secrets; the
                           environment variable ZORV_IDENTITY names one otherwise.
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
    The login password is never printed. The login ID and password are single words:
    one with a blank or a control character is refused before anything is sent. A
    secret given to set as sip.password=... stands on the command line, where other
    users of the machine can see it; give it with --settings-file instead.

SEALED SECRETS
    A backup folder that holds a file .zorv-recipients (one recipient a line, as keygen
    prints it; blank lines and what follows "#" are comments) gets every secret of the
    files written into it sealed to all its recipients: get -o FILE in it, get --out
    DIR (with --git too), the backups of apply and set (--backup-dir, and the default
    folder of --restart) and the window's Export and backups. A sealed secret stays in
    its line, so the file is still a script to read, diff and keep:
        sip-password <sealed:BASE64>
        security password <sealed:BASE64> hash
    Each value is a libsodium sealed box (X25519) for each recipient, holding the
    secret padded to a whole number of 32-byte blocks, and a check: a keyed BLAKE2b
    hash of the secret with a salt of its own, under this machine's check key
    ($XDG_STATE_HOME/zorv-cli/check-key, made with mode 0600 on first sealing; never in
    a backup folder). An unchanged secret keeps its sealed value byte for byte when the
    identity opens it or the check says it is the same; otherwise it is sealed anew and
    the output says whether it changed or that it cannot be told (without the identity,
    on another machine). Nothing is guessed.
    apply, set (a value given as <sealed:...>) and apply --merge open sealed values with
    the identity; without one that opens every value they stop before connecting: a
    sealed value is never sent as a password. diff and drift compare a value the
    identity cannot open by its check, and leave it out (with a note) when the check
    cannot tell. drift --fix-dir never writes a secret.

FILES WRITTEN
    -o, --out, --backup-dir, --session-log and --html write a new file or replace a
    regular file whole (mode 0600, under a temporary name first). Anything else at the
    path - a symbolic link, a device, a FIFO, a socket, a folder - is refused before
    the gateway is contacted, and so is any file a run would use twice: two targets
    whose names make the same file name (shop/1 and shop_1) for --out, the backups
    (--backup-dir, or the default folder), --intended or the session logs, and two
    options naming one file. A name made of a long host name is cut and given a digest
    of the whole, so that every file name stays within 239 bytes and its temporary name
    within the system's 255.
    The state folder $XDG_STATE_HOME/zorv-cli (~/.local/state/zorv-cli) holds backups/
    and journal/, both mode 0700.

JOURNAL
    Before each save, zorv-cli writes a small record of the change to
    $XDG_STATE_HOME/zorv-cli/journal (one per gateway, mode 0600, synced to the disk):
    the target, its inventory, the login ID, the backup file, a SHA-256 hash of the
    script sent and of the one backed up (no secret), the options of the change, the
    deadline, and each stage (save, read-back, restart, await, health, and the
    rollback's save, restart and await), written before the stage starts, with how the
    one before ended (one sync a stage). A finished change removes its record; a run
    that could not finish leaves it (exit 8), and so does one that was killed. Every
    run says when the journal holds unfinished changes, and apply, set and restart
    leave a gateway that has one alone (exit 1) until zorv-cli recover ran, or
    --ignore-journal is given. A running zorv-cli holds a lock on each record it
    writes: no other run takes it over.

SIGNALS
    HUP (a closed terminal or SSH session), TERM and INT are handled alike. Before a
    change's save, the run stops at once and sends nothing (exit 128+N). After the save
    began, zorv-cli says at once on standard error what it is finishing, lets the
    stage under way end (at most 10 seconds, where the link allows), then: a change
    that nothing is left to check for is done (exit 0); one not restarted yet is
    rolled back to its backup (exit 7); one the gateway runs unverified is left in the
    journal for recover (exit 8). A second signal ends zorv-cli at once (exit 8 with
    the changes under way left in the journal, 128+N otherwise). Each target's diff,
    backup and notes are printed as soon as they are known, not only at its end.

WAVES
    --waves LIST rolls a change out over the selected targets in their order (the
    inventory's, or the command line's): each mark is how far a wave reaches, a count
    or a percentage of the targets rounded up, e.g. 1,10%,50%,100% (a mark that
    reaches no further makes no wave; targets beyond the last mark make a last wave).
    Each wave is changed, restarted and checked (with --restart) before the next
    starts. When the failures so far are more than --max-fail (default 0: any), no
    further wave starts; with --halt-revert the halted wave's changes that held are
    rolled back to their backups too (each reports exit 7). Every target's result
    says its "wave" and whether the rollout "halted"; targets never started are
    reported as "not started" ("started": false). A summary line per wave and one for
    the rollout go to standard error; a halted rollout or any failure exits 4.

INVENTORY
    defaults:
      login: admin
      password_env: ZORV_PASSWORD       # or password_file: /path
    hosts:
      gw1: { target: "tcp:192.0.2.10" }
      gw2: { target: "serial:/dev/ttyUSB0", login: other }

    --login and --password-file on the command line win over the inventory. A key
    other than these is refused by its name.

OUTPUT
    text: get prints the script; diff, apply and set print the diff; with several
    targets each target's output follows a line "== NAME", in the order of the
    targets (the inventory's), whatever order they finish in. A failure's message
    says its cause on its first line and its details on the lines after it; on
    standard error each line starts "zorv-cli: NAME: ". A summary goes to standard
    error at the end: how many changed (for a dry run, would change; for drift,
    drifted) and the failed targets, each with its exit code and cause. Control
    characters of host names and messages are escaped. While working, a progress line
    shows on standard error when it is a terminal.

    json: one object per target and line on standard output:
      {"target": NAME, "ok": true|false, "changed": true|false, "diff": TEXT,
       "error": {"code": N, "message": TEXT} | null, "seconds": S,
       "notes": [TEXT...] (what text mode says of it on standard error), ...}
    get adds "model", "version", "script" and "settings" (every NAME below with its
    current value), and with -o or --out "file", "changed" (false: the file was left
    as it was), "changed_settings", "diff" (the patch from the file as it was) and,
    with --git, "commit"; apply, set and recover add "before", "after" (what the
    gateway holds: once a save went out, its script as last read back, the backup's
    after a rollback, null when it could not be read again; for a dry run or no change,
    the script it would hold), "backup" (a path or null), "saved" (true once the gateway
    took the script, false when it refused it or never got it, null when nobody can
    say: the link was lost after the whole script went out and the gateway was not read
    back), "dry_run", "changed_settings" (the NAMEs that change), "restart_needed"
    (true whenever the gateway may hold a saved change that no restart confirmed),
    "restarted", "healthy" (after --restart: the gateway came back and every --healthy
    pattern matched; null before, or when it could not be judged), "status" (the
    status the --healthy patterns were matched against), "rolled_back",
    "rollback_reason" (one line; a failed --healthy pattern is named with the status
    line nearest to it), "rollback_via" (the --fallback, when the rollback went
    through it) and "journal" (the record kept for recover, or null); with --waves,
    "wave", "halted" and, for targets never started, "started": false; status adds
    "status"; drift adds "intended",
    "compliant" (null when not read), "sections": {"wan": {"compliant": true|false,
    "settings": [NAME...]}, "pc", "voip", "voice_ports", "services", "auto_upgrade"}
    and, for a gateway that drifted, "fix": {"lines", "touches_secret", "complete"};
    with --fix-dir or --history a last line {"fleet": {"groups": [{"title", "gateways",
    "settings", "fix", "touches_secret", "complete", "file", "not_written"}...],
    "history_gateways": N, "compliance_history": [{"date", "matched", "known"}...]}};
    keygen adds "identity" and "recipient"; reseal adds "files", "recipients" and, with
    --git, "commit". get with a sealing folder adds "secrets": {NAME: "new" | "kept" |
    "sealed" | "changed" | "unknown"}.

SETTINGS
    The names set takes, and get --format json reports under "settings", each with the
    values it takes and what it is:
)";

// Starts with a newline on purpose: the last setting's description has already ended its own line,
// so this one shows as an empty line between the list and the paragraph after it. That paragraph
// still belongs to the SETTINGS section opened in kHead, since no heading comes before it; EXIT
// STATUS is the first new section here. The exit codes are plain text, tied to nothing the
// compiler checks, so a change to the codes that Failure carries has to be made here by hand as
// well.
const char* const kTail = R"(
    Choices and flags change as a click in the window does, with the same rules (for
    example wan.type=pppoe selects pc.mode=dhcp). service.h323 and service.sip are kept
    by the window only; the gateway's script carries neither, and set refuses them.

EXIT STATUS
    0  success, or nothing to change
    1  usage or other error (also: a save check refused the settings, the --git
       commit or the --html page failed)
    2  differences found (diff, drift, and dry runs with changes)
    3  verification failed: the gateway reports other settings than were sent, or
       refused the save
    4  some targets failed (several targets), or a rollout in waves halted; when every
       one failed for the same reason, that reason's code (5 when every login was
       refused)
    5  login or model refused
    6  connection failed or timed out
    7  rolled back: the change did not hold after --restart; the gateway was
       restored from the backup and verified on it
    8  the rollback failed, or the gateway did not answer after its save: its state
       is unknown; the journal keeps the change for recover, and the message names
       the backup to restore by hand
    128+N  stopped by signal N before any save (HUP: 129, INT: 130, TERM: 143); see
       SIGNALS

EXAMPLES
    export ZORV_PASSWORD; read -rs ZORV_PASSWORD
    zorv-cli get tcp:192.0.2.10 -o gw.cfg
    zorv-cli diff tcp:192.0.2.10 gw.cfg
    zorv-cli apply tcp:192.0.2.10 gw.cfg --dry-run
    zorv-cli apply tcp:192.0.2.10 gw.cfg --backup-dir backups
    zorv-cli set tcp:192.0.2.10 sip.server1=10.0.0.5 --dry-run
    zorv-cli apply tcp:192.0.2.10 sip.cfg --merge --restart --healthy 'WAN[^L]*Link +: up'
    zorv-cli get --inventory fleet.yml --out backups --workers 32
    zorv-cli set --inventory fleet.yml sip.server1=10.0.0.5 --restart --waves 1,10%,100%
        --max-fail 1 --halt-revert --healthy 'WAN[^L]*Link +: up' --soak 60
    zorv-cli recover
    zorv-cli get --inventory fleet.yml --out history --git
    zorv-cli drift --inventory fleet.yml --intended golden --html drift.html
    zorv-cli keygen ~/.config/zorv/identity >> history/.zorv-recipients
    zorv-cli drift --inventory fleet.yml --intended golden --fix-dir fixes --history history
    zorv-cli apply shop-1 history/shop-1.cfg -i fleet.yml --identity ~/.config/zorv/identity
)";

// Words laid into lines of at most `width` characters after an indent.
QByteArray wrapped(const QByteArray& text, int indent, int width) {
    // Fills greedily: a line takes words until the next one does not fit, and finished lines are
    // collected here with their indent and newline. The last line ends with a newline too, so a
    // caller can append what follows without adding one. The width is counted from the left margin
    // and includes the indent: with an indent of 25 and a width of 92, 67 places are left for the
    // words.
    QByteArray out;
    // The line being filled, without its indent. The indent is put in front when the line is
    // written out, which is why the test for the width has to add it. While this is empty there is
    // nothing to write out yet.
    QByteArray line;
    // split() keeps empty parts, so two blanks in a row give an empty word between them. Inside a
    // line that word still brings its own blank, and the double blank survives; at the start of a
    // line it adds nothing and the blank is lost. Blanks are the one place where a line may be
    // broken: a newline inside the text would stay within a word, be counted like a letter, and
    // leave the text after it without an indent.
    for (const QByteArray& word : text.split(' ')) {
        // The 1 is the blank that would join the word to the line. With indent 25 and width 92, a
        // line of 60 and a word of 6 make 25 + 60 + 1 + 6 = 92, which still fits; a word of 7
        // makes 93 and starts a new line. The check for an empty line lets a word that is too long
        // by itself stand whole on its own line, past the width, instead of putting a line of bare
        // blanks before it. Sizes are in bytes, so a letter that takes two bytes in UTF-8 counts
        // as two.
        if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width) {
            // Each line gets the full indent, the first as well as those that continue it, so the
            // whole description stands as one block. The blank at which the text was broken is not
            // written, because a joining blank is added together with the word after it and not
            // with the word before it.
            out += QByteArray(indent, ' ') + line + "\n";
            // The word that did not fit is not lost: it is laid into the emptied line just below,
            // in the same pass of the loop. Without this the finished words would be written out
            // again with the next line.
            line.clear();
        }
        // A blank goes before each word except the first of a line, so the words "a" and "b" give
        // "a b" with no blank at either end. The parentheses are needed: + binds tighter than ?:,
        // and without them the first word of each line, chosen together with the empty string,
        // would be dropped.
        line += (line.isEmpty() ? "" : " ") + word;
    }
    // The loop writes a line out just when a further word fails to fit, so the last line is still
    // waiting here, whether it is full or not. For an empty text the result is a single line
    // holding nothing but the indent, not an empty array.
    return out + QByteArray(indent, ' ') + line + "\n";
}

}  // namespace

// The parts are joined without separators, so the line ends at the seams have to come from the
// parts themselves: kHead ends with a newline, each entry ends with the newline from wrapped(),
// and kTail brings the one that makes the empty line. Text added between them has to keep to this,
// or two lines run together. manualPage() reads the result back by its layout, so a change of
// indent here changes the page too.
QByteArray helpText() {
    // Copies the head into an array that can grow; the constant itself stays as it is. The head is
    // not passed through wrapped(), and neither is the tail: their line breaks are the ones typed
    // above, so a line added there has to be kept to a fitting length by hand.
    QByteArray text = kHead;
    // Entries appear in the order in which settingNames() gives them; nothing is sorted or grouped
    // here. A setting added to that table shows up in the help and in the manual page without a
    // change to this file, while the prose in kHead and kTail that mentions settings by name does
    // not follow the table.
    for (const SettingInfo& s : settingNames()) {
        // Four blanks, a name padded to 20 and one blank make 25, so the values start where the
        // description below them starts. For example, sip.server1 has 11 letters and gets 9 blanks
        // of padding. leftJustified() does not cut: a name longer than 20 stays whole and pushes
        // its values to the right. The values are not wrapped, so a long list of them runs past
        // the width used for the description.
        text += "    " + s.name.leftJustified(20) + " " + s.values + "\n";
        // The 25 has to stay equal to the 4 + 20 + 1 of the line above; if the padding of the name
        // changes, this indent changes with it, or the description no longer stands under the
        // values. No newline is added, because wrapped() ends its last line itself.
        text += wrapped(s.english, 25, 92);
    }
    // The tail goes after the loop because its first paragraph speaks of the settings just listed
    // and closes their section. Its final newline ends the whole text, which gives manualPage()
    // one empty line more at the end when it splits the text.
    return text + kTail;
}

// Works on the finished help text and not on its parts, so the settings are on the page as well.
// Each line goes through the same steps in a fixed order: escape backslashes, take off the section
// indent, then decide whether it is a heading, a line that troff would take for a request, or
// plain text. Both decisions look at the first character, so they have to come after the indent is
// gone.
QByteArray manualPage(const QByteArray& version) {
    // The arguments of .TH are the title, the manual section, the date, the source and the name of
    // the manual. The date is left empty, so the page depends on nothing but the version and the
    // help text. The version is put between the quotes as it is given, without the escaping that
    // the lines below get, so it has to be a plain word or number without quotes, backslashes or
    // newlines.
    QByteArray page = ".TH ZORV-CLI 1 \"\" \"zorv-cli " + version + "\" \"User Commands\"\n";
    // split() returns a list of its own, so the lines stay valid after the temporary help text is
    // gone. Each line is taken by value because the steps below change it. Empty lines come
    // through as empty items and keep the paragraphs apart on the page.
    for (QByteArray line : helpText().split('\n')) {
        // A backslash starts an escape in troff, and \e is the escape that prints one, so a\b
        // becomes a\eb. This has to come before the \& is put in front of a line further down:
        // done afterwards, it would turn that escape into visible text.
        line.replace('\\', "\\e");
        // A section's body is indented by the page itself.
        if (line.startsWith("    ")) {
            // Takes off exactly four blanks, so deeper levels keep their distance from each other:
            // a command at 4 moves to 0 and its description at 8 moves to 4. Left in, the four
            // blanks would be added to the indent that .SH gives the body. Headings have no indent
            // and pass unchanged.
            line.remove(0, 4);
        }
        // A heading is a line that starts at the margin and does not change when put in capitals,
        // such as EXIT STATUS. An empty line also equals its own capitals and has to be ruled out
        // first, both for line[0] and because it would give a .SH without a title. The test for a
        // blank keeps out continuation lines such as the [CHANGE] in the entry for set, which
        // stands at 12 blanks and still has 8 here. A body line at exactly four blanks needs a
        // small letter somewhere, or it counts as a heading.
        const bool heading = !line.isEmpty() && line[0] != ' ' && line == line.toUpper();
        if (heading) {
            // .nf turns off filling, so troff keeps the line breaks and the columns of the help
            // text instead of running the lines together into paragraphs; the tables of options
            // and settings depend on it. It is given again after each heading, so a section does
            // not rely on the mode the one before it left behind.
            page += ".SH " + line + "\n.nf\n";
        } else if (line.startsWith('.') || line.startsWith('\'')) {
            // troff takes a line that starts with a dot or an apostrophe for a request and would
            // not print it. \& prints nothing and has no width, but it moves that character away
            // from the start of the line, so a line starting with .cfg comes out as typed. Lines
            // that still have blanks in front need no such guard, since the character is not the
            // first one there.
            page += "\\&" + line + "\n";
        } else {
            // Everything else goes out as it stands, blanks at the start included; with filling
            // off they are what indents the descriptions under their options. Empty lines come
            // this way too and show as empty lines on the page.
            page += line + "\n";
        }
    }
    // Turns filling on again after the last section, closing the .nf that its heading opened.
    // Earlier sections need no such line, because the next heading sets the mode for its own body.
    return page + ".fi\n";
}
