#!/usr/bin/env bash
# The Ansible collection zorv.gateway, as a user runs it, against five simulated gateways:
# a check run reports the change and sends nothing, a real run changes every gateway, a
# second run none; a refused login fails its host only; backups keep the secrets while no
# output shows the login password or a secret setting.
# Usage: run.sh BUILD_DIR. Ends with 77 (skipped) when BUILD_DIR holds no zorv-cli.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
collections=$root/contrib/ansible
collection=$collections/ansible_collections/zorv/gateway
examples=$collections/examples
cli=$build/cli/zorv-cli
sim=$build/tools/gateway-sim/gateway-sim
gateways=5
old_server=10.20.0.4
sip_secret=Sip-k3y-5ecret

tmp=$(mktemp -d)
sim_pid=
slow_pid=
cleanup() {
    for pid in $sim_pid $slow_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

export PYTHONDONTWRITEBYTECODE=1
export ANSIBLE_COLLECTIONS_PATH=$collections
export ANSIBLE_CONFIG=$tmp/ansible.cfg
export ANSIBLE_LOCAL_TEMP=$tmp/ansible-local
export ANSIBLE_REMOTE_TEMP=$tmp/ansible-remote
export ANSIBLE_NOCOLOR=1
export ANSIBLE_RETRY_FILES_ENABLED=0
: >"$ANSIBLE_CONFIG"
cd "$tmp"

# The Python that Ansible runs on.
ansible_python=$(sed -n '1s/^#! *//p' "$(command -v ansible-test)")

# What runs without a gateway: the module documentation, the playbooks' syntax and the
# offline part of ansible-test sanity. The sanity tests left out install their own Python
# packages from the network.
for module in config facts; do
    ansible-doc "zorv.gateway.$module" >"$tmp/doc-$module.txt" 2>&1 ||
        fail "ansible-doc zorv.gateway.$module: $(cat "$tmp/doc-$module.txt")"
    for part in "> ZORV.GATEWAY.${module^^}" "OPTIONS" "EXAMPLES:" "RETURN VALUES:" "= target"; do
        grep -qF -- "$part" "$tmp/doc-$module.txt" ||
            fail "ansible-doc zorv.gateway.$module lacks '$part': $(cat "$tmp/doc-$module.txt")"
    done
done
# Each module's documented options are its argument_spec: names, types, defaults, required.
"$ansible_python" -c 'import importlib, json, subprocess, sys
sys.path.insert(0, sys.argv[1])
for name in ("config", "facts"):
    full = "zorv.gateway." + name
    doc = json.loads(subprocess.check_output(["ansible-doc", "--json", full]))[full]["doc"]
    arguments = importlib.import_module(
        "ansible_collections.zorv.gateway.plugins.modules." + name).argument_spec()
    if set(doc["options"]) != set(arguments):
        sys.exit("%s documents %s but takes %s" % (full, sorted(doc["options"]), sorted(arguments)))
    for option, taken in arguments.items():
        documented = doc["options"][option]
        for key, fallback in (("type", "str"), ("default", None), ("required", False)):
            if documented.get(key, fallback) != taken.get(key, fallback):
                sys.exit("%s %s: %s documented as %r, taken as %r" % (
                    full, option, key, documented.get(key), taken.get(key)))' "$collections"

for playbook in "$examples"/*.yml "$here/verify.yml" "$here/secret.yml" "$here/restore.yml" \
    "$here/drift.yml" "$here/writeback.yml" "$here/early-failure.yml"; do
    case "$playbook" in */inventory*.yml) continue ;; esac
    ansible-playbook -i "$here/inventory.yml" --syntax-check "$playbook" >"$tmp/syntax.txt" 2>&1 ||
        fail "syntax of $playbook: $(cat "$tmp/syntax.txt")"
done
"$ansible_python" -c 'import sys
for path in sys.argv[1:]:
    with open(path) as f:
        compile(f.read(), path, "exec")' "$collection"/plugins/*/*.py
sanity=$tmp/sanity/ansible_collections/zorv
mkdir -p "$sanity"
cp -r "$collection" "$sanity/"
(cd "$sanity/gateway" &&
    ansible-test sanity --python "$("$ansible_python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')" \
        --skip-test ansible-doc --skip-test import --skip-test pep8 --skip-test pylint \
        --skip-test pslint --skip-test runtime-metadata --skip-test shellcheck \
        --skip-test validate-modules --skip-test yamllint) >"$tmp/sanity.txt" 2>&1 ||
    fail "ansible-test sanity: $(cat "$tmp/sanity.txt")"

# The README shows the example inventory and playbooks as they are.
"$ansible_python" -c 'import sys
readme = open(sys.argv[1]).read()
for path in sys.argv[2:]:
    lines = open(path).read().splitlines(True)
    while lines and lines[0].startswith("#"):
        lines.pop(0)
    if "".join(lines) not in readme:
        sys.exit("README.md does not show " + path + " as it is")' "$root/README.md" "$examples"/*.yml

# Installed from the repository as a user would; the plays below use the installed copy.
ansible-galaxy collection install -p "$tmp/collections" "$collection" >"$tmp/install.txt" 2>&1 ||
    fail "ansible-galaxy collection install: $(cat "$tmp/install.txt")"
export ANSIBLE_COLLECTIONS_PATH=$tmp/collections

if [ ! -x "$cli" ]; then
    echo "SKIP: $cli is not built"
    exit 77
fi
export PATH=$build/cli:$PATH

# A password and a secret setting that occur nowhere else, to look for in every output.
password="Zp-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
export ZORV_TEST_PASSWORD=$password
export ZORV_TEST_BACKUPS=$tmp/backups
# zorv-cli's own backups and its journal stay in the scratch folder.
export XDG_STATE_HOME=$tmp/state

# Every byte the gateways receive goes to one transcript: a run that saves shows there as
# write-system.
transcript=$tmp/transcript.txt
: >"$tmp/sim.txt"
: >"$transcript"
# A restart takes half a second; a gateway given the SIP server 10.20.0.66 comes back with
# its WAN link down, one given 10.20.0.44 takes no TCP connection after its restart, and one
# given 10.20.0.33 refuses the save.
"$sim" --gateways "$gateways" --listen 127.0.0.1:0 --password "$password" \
    --config "$here/gateway.cfg" --transcript "$transcript" --reboot-ms 500 \
    --unhealthy-when sip-server=10.20.0.66 --unreachable-when sip-server=10.20.0.44 \
    --refuse-save-when sip-server=10.20.0.33 >"$tmp/sim.txt" 2>&1 &
sim_pid=$!
for _ in $(seq 300); do
    [ "$(grep -c 'listening on' "$tmp/sim.txt")" -ge "$gateways" ] && break
    kill -0 "$sim_pid" 2>/dev/null || fail "gateway-sim ended: $(cat "$tmp/sim.txt")"
    sleep 0.1
done
ZORV_TEST_PORTS=$(sed -n 's/^gateway-sim: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$tmp/sim.txt" |
    tr '\n' ' ')
export ZORV_TEST_PORTS
[ "$(wc -w <<<"$ZORV_TEST_PORTS")" -eq "$gateways" ] ||
    fail "gateway-sim does not listen on $gateways ports: $(cat "$tmp/sim.txt")"

# The client ends its lines with CR.
saves() {
    tr '\r' '\n' <"$transcript" | grep -c '^write-system$' || true
}
restarts() {
    tr '\r' '\n' <"$transcript" | grep -c '^reboot-system$' || true
}

hosts=(gw1 gw2 gw3 gw4 gw5)

# play NAME WANTED_EXIT ARGS...: one ansible-playbook run, at -vvv, kept in NAME.log.
play() {
    local log=$tmp/$1.log wanted=$2
    shift 2
    local rc=0
    ansible-playbook -vvv -i "$here/inventory.yml" "$@" >"$log" 2>&1 || rc=$?
    [ "$rc" -eq "$wanted" ] || fail "$(basename "$log" .log): ansible-playbook ended with $rc, not $wanted:
$(grep -A40 -E '^fatal:|FAILED!' "$log" | head -n 120)
$(tail -n 20 "$log")"
}

# recap NAME HOST CHANGED FAILED: the host's line of the play recap.
recap() {
    local line
    line=$(grep -E "^$2 +:" "$tmp/$1.log" | tail -n 1)
    [[ "$line" == *"changed=$3 "* && "$line" == *"failed=$4 "* ]] ||
        fail "$1: $2 should have changed=$3 failed=$4: '$line'"
}

# verify NAME SERVER [LIMIT]: the facts module reads SERVER as every gateway's SIP server.
verify() {
    ZORV_PASSWORD=$password play "$1" 0 "$here/verify.yml" -e "expected_server=$2" \
        ${3:+--limit "$3"}
}

# Back up every gateway; a second backup finds nothing new.
play backup 0 "$examples/backup.yml"
play backup-again 0 "$examples/backup.yml"
for host in "${hosts[@]}"; do
    recap backup "$host" 1 0
    recap backup-again "$host" 0 0
    file=$tmp/backups/$host.cfg
    [ "$(stat -c %a "$file")" = 600 ] || fail "backup $file has mode $(stat -c %a "$file")"
    grep -qx "sip-password $sip_secret" "$file" || fail "backup $file lacks the SIP secret"
    grep -qx "sip-server $old_server" "$file" || fail "backup $file lacks the SIP server"
done

# The gateways hold what their backups say; the status text comes with the facts.
ZORV_PASSWORD=$password play drift-none 0 "$here/drift.yml" -e "intended_dir=$tmp/backups" \
    -e expected_setting=
play example-drift 0 "$examples/drift.yml" -e "zorv_intended_dir=$tmp/backups"
for host in "${hosts[@]}"; do
    recap example-drift "$host" 0 0
done

# Check mode: every gateway would change, the diff shows how, nothing is sent.
play check 0 "$examples/sip_server.yml" -e sip_server=10.20.0.77 --check --diff
for host in "${hosts[@]}"; do
    recap check "$host" 1 0
done
grep -qx -- "-sip-server $old_server" "$tmp/check.log" || fail "check: the diff lacks the old server"
grep -qx -- "+sip-server 10.20.0.77" "$tmp/check.log" || fail "check: the diff lacks the new server"
grep -qx -- " sip-password <secret>" "$tmp/check.log" || fail "check: the diff shows no masked secret"
[ "$(saves)" -eq 0 ] || fail "check mode sent a configuration"
verify verify-check "$old_server"
[ ! -e "$tmp/backups/gw1" ] || fail "check mode wrote a backup"

# The real run changes every gateway, backing each up first; a second run changes nothing.
play apply 0 "$examples/sip_server.yml" -e sip_server=10.20.0.77 --diff
play apply-again 0 "$examples/sip_server.yml" -e sip_server=10.20.0.77
for host in "${hosts[@]}"; do
    recap apply "$host" 1 0
    recap apply-again "$host" 0 0
    saved=("$tmp/backups/$host"/*)
    [ "${#saved[@]}" -eq 1 ] && [ -f "${saved[0]}" ] ||
        fail "$host: one backup expected in $tmp/backups/$host: ${saved[*]}"
    [ "$(stat -c %a "${saved[0]}")" = 600 ] || fail "backup ${saved[0]} is not mode 600"
    grep -qx "sip-server $old_server" "${saved[0]}" || fail "backup ${saved[0]} lacks the old server"
    grep -qx "sip-password $sip_secret" "${saved[0]}" || fail "backup ${saved[0]} lacks the secret"
done
verify verify-apply 10.20.0.77
# Against the backups taken before, every gateway drifted in its SIP server, and the
# patch leads back to the backup; in check mode too, and nothing is sent.
sent=$(saves)
ZORV_PASSWORD=$password play drift-server 0 "$here/drift.yml" --check \
    -e "intended_dir=$tmp/backups" -e expected_setting=sip.server1 \
    -e gateway_server=10.20.0.77 -e intended_server=$old_server
for host in "${hosts[@]}"; do
    recap drift-server "$host" 0 0
done
[ "$(saves)" -eq "$sent" ] || fail "drift sent a configuration"
[ "$(saves)" -eq "$gateways" ] || fail "$gateways saves expected, not $(saves)"
play backup-changed 0 "$examples/backup.yml" --diff
for host in "${hosts[@]}"; do
    recap backup-changed "$host" 1 0
done
# The diff of a backup that changes: from what the file held to what the gateway holds.
grep -qx -- "-sip-server $old_server" "$tmp/backup-changed.log" &&
    grep -qx -- "+sip-server 10.20.0.77" "$tmp/backup-changed.log" ||
    fail "backup-changed: the diff does not show how the backups changed"

# A refused login fails its gateway with zorv-cli's message and exit code; the others go on.
play refused 2 "$examples/sip_server.yml" -i "$here/wrong-password.yml" -e sip_server=10.20.0.78
for host in gw1 gw2 gw4 gw5; do
    recap refused "$host" 1 0
done
recap refused gw3 0 1
"$ansible_python" -c 'import json, sys
log = open(sys.argv[1]).read()
start = log.index("fatal: [gw3]: FAILED! => {")
block = log[log.index("{", start):]
result = json.loads(block[:block.index("\n}\n") + 2])
assert result["rc"] == 5, result
assert result["msg"].startswith("login refused"), result' "$tmp/refused.log" ||
    fail "refused: gw3 did not fail with the refusal and exit code 5: $(grep -A12 'fatal: \[gw3\]' "$tmp/refused.log")"
verify verify-refused 10.20.0.78 '!gw3'
verify verify-refused-gw3 10.20.0.77 gw3

# A backup restores its gateway (gw3 missed the last change); a script with a line no
# setting takes fails and sends nothing.
play restore-check 0 "$here/restore.yml" --limit gw2,gw3 --check
recap restore-check gw2 1 0
recap restore-check gw3 0 0
play restore 0 "$here/restore.yml" --limit gw2,gw3
recap restore gw2 1 0
recap restore gw3 0 0
verify verify-restore 10.20.0.77 gw2
sent=$(saves)
printf 'sip-ua\nsip-server 10.20.0.90\nsip-colour blue\n' >"$tmp/bad.cfg"
play restore-bad 2 "$here/restore.yml" --limit gw2 -e "restore_src=$tmp/bad.cfg"
recap restore-bad gw2 0 1
grep -qF 'bad.cfg:3: no setting takes: sip-colour blue' "$tmp/restore-bad.log" ||
    fail "restore-bad: the failure does not name the line"
[ "$(saves)" -eq "$sent" ] || fail "restore-bad sent a configuration"

# A secret setting given to the module beside another: the diff shows both lines, the
# secret's as changed, and the backup holds the new value.
# zorv-cli is run through a wrapper that notes every command line it is given: the new
# secret must travel on standard input, never on a command line other users can read.
export ZORV_TEST_NEW_SECRET="Ns-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
mkdir -p "$tmp/noting"
cat >"$tmp/noting/zorv-cli" <<WRAPPER
#!/bin/sh
printf '%s\\n' "\$*" >>"$tmp/command-lines.txt"
exec "$cli" "\$@"
WRAPPER
chmod +x "$tmp/noting/zorv-cli"
PATH=$tmp/noting:$PATH play secret 0 "$here/secret.yml" --diff --limit gw1 -e secret_server=10.20.0.93
recap secret gw1 1 0
grep -qx -- "+sip-server 10.20.0.93" "$tmp/secret.log" ||
    fail "secret: the diff does not show the server beside the password"
grep -q -- '--settings-file -' "$tmp/command-lines.txt" ||
    fail "secret: zorv-cli was not given the settings on standard input: $(cat "$tmp/command-lines.txt")"
! grep -qF -- "$ZORV_TEST_NEW_SECRET" "$tmp/command-lines.txt" ||
    fail "secret: the new SIP password stood on zorv-cli's command line"
grep -qx -- "+sip-password <secret, changed>" "$tmp/secret.log" ||
    fail "secret: the diff does not show the change"
play backup-secret 0 "$examples/backup.yml" --limit gw1
recap backup-secret gw1 1 0
grep -qx "sip-password $ZORV_TEST_NEW_SECRET" "$tmp/backups/gw1.cfg" ||
    fail "the backup of gw1 lacks the new SIP secret"

# A backup edited from a printed script keeps <secret> for the SIP password: the gateway keeps
# the password it has, and the diff shows no change to it.
sed -e "s/^sip-password .*/sip-password <secret>/" -e "s/^sip-server .*/sip-server 10.20.0.91/" \
    "$tmp/backups/gw1.cfg" >"$tmp/masked.cfg"
play restore-masked 0 "$here/restore.yml" --limit gw1 -e "restore_src=$tmp/masked.cfg" --diff
recap restore-masked gw1 1 0
! grep -q -- "^[-+]sip-password" "$tmp/restore-masked.log" ||
    fail "restore-masked: the diff shows the SIP password as changed"
play backup-masked 0 "$examples/backup.yml" --limit gw1
grep -qx "sip-password $ZORV_TEST_NEW_SECRET" "$tmp/backups/gw1.cfg" ||
    fail "restore-masked: the gateway's SIP password did not stay"
grep -qx "sip-server 10.20.0.91" "$tmp/backups/gw1.cfg" || fail "restore-masked: the server did not change"

# The facts' settings written back: the masked SIP password keeps the gateway's, the diff
# shows its line unchanged and zorv-cli's note says so.
play writeback 0 "$here/writeback.yml" --limit gw1 -e writeback_server=10.20.0.92 --diff
recap writeback gw1 1 0
! grep -q -- "^[-+]sip-password" "$tmp/writeback.log" ||
    fail "writeback: the diff shows the SIP password as changed"
grep -qx -- "+sip-server 10.20.0.92" "$tmp/writeback.log" || fail "writeback: the diff lacks the server"
play backup-writeback 0 "$examples/backup.yml" --limit gw1
grep -qx "sip-password $ZORV_TEST_NEW_SECRET" "$tmp/backups/gw1.cfg" ||
    fail "writeback: the gateway's SIP password did not stay"

# Tasks that fail before zorv-cli saves, with a secret among their settings: at -vvv no
# output shows it (the search at the end), and each says why.
export ZORV_TEST_EARLY_SECRET="Es-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
sent=$(saves)
play early 0 "$here/early-failure.yml" --limit gw1
[ "$(saves)" -eq "$sent" ] || fail "early: a configuration was sent"
grep -qF '"sip.server1": "10.20.0.95"' "$tmp/early.log" ||
    fail "early: the invocation does not show the settings that are no secret"

# A backup folder with .zorv-recipients holds its passwords sealed, and a second backup
# leaves its files alone; a sealed backup restores its gateway with the identity only, and
# without it the task fails before anything is sent.
"$cli" keygen "$tmp/team.key" >"$tmp/team.recipient" 2>"$tmp/keygen.txt" ||
    fail "keygen: $(cat "$tmp/keygen.txt")"
mkdir -p "$tmp/sealed"
{ echo "# the backup team"; cat "$tmp/team.recipient"; } >"$tmp/sealed/.zorv-recipients"
XDG_STATE_HOME=$tmp/sealed-state play sealed-backup 0 "$examples/backup.yml" --limit gw2 \
    -e "zorv_backup_dir=$tmp/sealed"
XDG_STATE_HOME=$tmp/sealed-state play sealed-backup-again 0 "$examples/backup.yml" --limit gw2 \
    -e "zorv_backup_dir=$tmp/sealed"
recap sealed-backup gw2 1 0
recap sealed-backup-again gw2 0 0
grep -q '^sip-password <sealed:' "$tmp/sealed/gw2.cfg" || fail "sealed-backup: no sealed SIP password"
! grep -qF -- "$sip_secret" "$tmp/sealed/gw2.cfg" || fail "sealed-backup: the SIP secret in the clear"
play sealed-change 0 "$examples/sip_server.yml" -e sip_server=10.20.0.93 --limit gw2
sent=$(saves)
play sealed-refused 2 "$here/restore.yml" --limit gw2 -e "restore_src=$tmp/sealed/gw2.cfg"
recap sealed-refused gw2 0 1
grep -qF 'never sent as a password' "$tmp/sealed-refused.log" ||
    fail "sealed-refused: the failure does not say why: $(grep -A8 'fatal: \[gw2\]' "$tmp/sealed-refused.log")"
[ "$(saves)" -eq "$sent" ] || fail "sealed-refused sent a configuration"
play sealed-restore 0 "$here/restore.yml" --limit gw2 -e "restore_src=$tmp/sealed/gw2.cfg" \
    -e "zorv_identity=$tmp/team.key"
recap sealed-restore gw2 1 0
verify verify-sealed 10.20.0.77 gw2
play backup-sealed-restore 0 "$examples/backup.yml" --limit gw2
grep -qx "sip-password $sip_secret" "$tmp/backups/gw2.cfg" ||
    fail "sealed-restore: the gateway's SIP password is not the one sealed"

# A password with a control character fails its gateway before anything is sent to it.
sent_bytes=$(wc -c <"$transcript")
play bad-login 2 "$examples/backup.yml" -i "$here/bad-login.yml" --limit gw4
recap bad-login gw4 0 1
grep -qF 'password must be one word' "$tmp/bad-login.log" ||
    fail "bad-login: the failure does not say why: $(grep -A8 'fatal: \[gw4\]' "$tmp/bad-login.log")"
[ "$(wc -c <"$transcript")" -eq "$sent_bytes" ] || fail "bad-login: bytes were sent to a gateway"

# With restart: check mode sends nothing, a change is restarted and confirmed, a second run
# changes and restarts nothing, and a change whose status is not healthy is rolled back
# and fails its host. The password comes from ZORV_PASSWORD; the backups go to zorv-cli's
# default folder.
export XDG_STATE_HOME=$tmp/restart-state
sent=$(saves)
ZORV_PASSWORD=$password play restart-check 0 "$here/restart.yml" -e sip_server=10.20.0.55 --limit gw1 --check
recap restart-check gw1 1 0
[ "$(saves)" -eq "$sent" ] && [ "$(restarts)" -eq 0 ] || fail "restart-check sent or restarted"
[ ! -e "$XDG_STATE_HOME" ] || fail "check mode wrote a backup"
ZORV_PASSWORD=$password play restart 0 "$here/restart.yml" -e sip_server=10.20.0.55 --limit gw1
recap restart gw1 1 0
[ "$(restarts)" -eq 1 ] || fail "restart: one restart expected, not $(restarts)"
grep -q '"restarted": true' "$tmp/restart.log" || fail "restart: not reported as restarted"
ls "$XDG_STATE_HOME"/zorv-cli/backups/*.cfg >/dev/null 2>&1 ||
    fail "restart: no backup in the default folder"
verify verify-restart 10.20.0.55 gw1
sent=$(saves)
ZORV_PASSWORD=$password play restart-again 0 "$here/restart.yml" -e sip_server=10.20.0.55 --limit gw1
recap restart-again gw1 0 0
[ "$(saves)" -eq "$sent" ] && [ "$(restarts)" -eq 1 ] || fail "restart-again saved or restarted"
ZORV_PASSWORD=$password play rollback 2 "$here/restart.yml" -e sip_server=10.20.0.66 --limit gw1
recap rollback gw1 0 1
"$ansible_python" -c 'import json, sys
log = open(sys.argv[1]).read()
start = log.index("fatal: [gw1]: FAILED! => {")
block = log[log.index("{", start):]
result = json.loads(block[:block.index("\n}\n") + 2])
assert result["rolled_back"] is True and result["rc"] == 7 and not result["changed"], result
# One line: the pattern that failed and the status line nearest to it.
reason = result["rollback_reason"]
assert "\n" not in reason, result
assert "WAN[^L]*Link +: up" in reason, result
assert "(nearest: \"Link             : down\")" in reason, result
assert result["msg"].split("\n")[0] == "rolled back: " + reason, result' "$tmp/rollback.log" ||
    fail "rollback: gw1 did not fail as rolled back: $(grep -A12 'fatal: \[gw1\]' "$tmp/rollback.log")"
verify verify-rollback 10.20.0.55 gw1

# A gateway that cannot be reached is unreachable, as Ansible reports hosts; the others go on.
closed=$("$ansible_python" -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')
export ZORV_TEST_CLOSED_PORT=$closed
ZORV_PASSWORD=$password play unreachable 4 "$here/verify.yml" -i "$here/unreachable.yml" -e expected_server=10.20.0.77 \
    --limit gw3,gw4
grep -qE '^gw4 +:.* unreachable=1 ' "$tmp/unreachable.log" ||
    fail "unreachable: gw4 is not reported unreachable: $(grep -E '^gw[34] +:' "$tmp/unreachable.log")"
recap unreachable gw3 0 0

# A gateway too slow to finish a read within the task's deadline fails it with zorv-cli's
# message, long before its idle time-out; the others go on.
"$sim" --listen 127.0.0.1:0 --password "$password" --delay-ms 1500 >"$tmp/slow.txt" 2>&1 &
slow_pid=$!
for _ in $(seq 300); do
    grep -q 'listening on' "$tmp/slow.txt" && break
    kill -0 "$slow_pid" 2>/dev/null || fail "the slow gateway-sim ended: $(cat "$tmp/slow.txt")"
    sleep 0.1
done
ZORV_TEST_SLOW_PORT=$(sed -n 's/^gateway-sim: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$tmp/slow.txt")
export ZORV_TEST_SLOW_PORT
ZORV_PASSWORD=$password play deadline 4 "$here/verify.yml" -i "$here/slow.yml" \
    -e expected_server=10.20.0.77 -e deadline=1 --limit gw3,gw4
grep -qF 'no end within the deadline of 1 s' "$tmp/deadline.log" ||
    fail "deadline: gw4 does not fail on the deadline: $(grep -A12 -E '^(fatal|gw4)' "$tmp/deadline.log")"
recap deadline gw3 0 0

# A save the gateway refuses changed nothing: the task fails with changed=false.
play refused-save 2 "$examples/sip_server.yml" -e sip_server=10.20.0.33 --limit gw4
recap refused-save gw4 0 1
"$ansible_python" -c 'import json, sys
log = open(sys.argv[1]).read()
start = log.index("fatal: [gw4]: FAILED! => {")
block = log[log.index("{", start):]
result = json.loads(block[:block.index("\n}\n") + 2])
assert result["rc"] == 3 and result["saved"] is False and not result["changed"], result' \
    "$tmp/refused-save.log" ||
    fail "refused-save: gw4 did not fail unchanged: $(grep -A12 'fatal: \[gw4\]' "$tmp/refused-save.log")"

# A change that cut the gateway off holds it unverified: the task fails with changed=true,
# not as unreachable, and zorv-cli's journal keeps the change for recover.
ZORV_PASSWORD=$password play cut-off 2 "$here/restart.yml" -e sip_server=10.20.0.44 \
    -e confirm_timeout=2 --limit gw5
recap cut-off gw5 0 1
grep -qE '^gw5 +:.* unreachable=0 ' "$tmp/cut-off.log" ||
    fail "cut-off: gw5 is reported unreachable: $(grep -E '^gw5 +:' "$tmp/cut-off.log")"
"$ansible_python" -c 'import json, sys
log = open(sys.argv[1]).read()
start = log.index("fatal: [gw5]: FAILED! => {")
block = log[log.index("{", start):]
result = json.loads(block[:block.index("\n}\n") + 2])
assert result["rc"] == 8 and result["changed"] and result["journal"], result
assert result["restart_needed"] is True and result["restarted"] is True, result' \
    "$tmp/cut-off.log" ||
    fail "cut-off: gw5 did not fail as holding the change: $(grep -A12 'fatal: \[gw5\]' "$tmp/cut-off.log")"

# No output holds the login password or a secret setting, -vvv included.
for log in "$tmp"/*.log; do
    for secret in "$password" "$sip_secret" "$ZORV_TEST_NEW_SECRET" "$ZORV_TEST_EARLY_SECRET"; do
        ! grep -qF -- "$secret" "$log" || fail "$(basename "$log") shows a secret: $secret"
    done
done
echo "PASS: the collection against $gateways simulated gateways"
