#!/usr/bin/env bash
# Installs into a scratch prefix and checks that everything lands in its usual place, that
# the programs are stripped, that the desktop entry is valid, and that the menu's launcher
# runs the utility in the user's configuration folder.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/zorv-config bin/zorv-config-launch bin/gateway-sim \
         share/applications/zorv-config.desktop \
         share/icons/hicolor/scalable/apps/zorv-config.svg bin/zorv-cli \
         share/man/man1/zorv-cli.1 share/man/man1/zorv-config.1 share/man/man1/gateway-sim.1 \
         share/zorv-config/ansible/ansible_collections/zorv/gateway/galaxy.yml \
         share/zorv-config/language-en.cfg; do
    test -e "$prefix/$f" || { echo "install: $f is missing"; exit 1; }
done
test -x "$prefix/bin/zorv-config"
test -x "$prefix/bin/zorv-config-launch"
"$prefix/bin/gateway-sim" --help | grep -q "simulated VoIP gateway"

for f in bin/zorv-config bin/gateway-sim; do
    if readelf -S "$prefix/$f" | grep -qE '\.symtab|\.debug_'; then
        echo "install: $f is not stripped"
        exit 1
    fi
done

entry=$prefix/share/applications/zorv-config.desktop
report=$(desktop-file-validate "$entry" 2>&1) || { echo "install: $report"; exit 1; }
[ -z "$report" ] || { echo "install: desktop entry: $report"; exit 1; }
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=zorv-config-launch" ] || { echo "install: unexpected $exec_line"; exit 1; }

# Launched as the menu does, from the home folder: language.cfg appears in the configuration
# folder, none in the home folder.
home=$prefix/home
mkdir -p "$home"
(
    cd "$home"
    HOME=$home XDG_CONFIG_HOME= QT_QPA_PLATFORM=offscreen PATH=$prefix/bin:$PATH \
        zorv-config-launch >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 200); do
        [ -s "$home/.config/zorv-config/language.cfg" ] && break
        sleep 0.1
    done
    kill -TERM $pid 2>/dev/null || true
    wait $pid || true
)
test -s "$home/.config/zorv-config/language.cfg" ||
    { echo "install: the launcher did not start the utility in ~/.config/zorv-config"; exit 1; }
test ! -e "$home/language.cfg" || { echo "install: language.cfg written into the home folder"; exit 1; }
echo "install: all files in place, stripped, a valid desktop entry, a launcher that starts in the configuration folder"
