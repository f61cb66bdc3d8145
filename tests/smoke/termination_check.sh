#!/usr/bin/env bash
# A SIGTERM ends the real executable cleanly also while a start-up error box is open (here
# the language file is a directory, so the box reports it before the main loop runs).
set -euo pipefail
exe=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir language.cfg
export exe work XDG_CONFIG_HOME=$work/config
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$exe" > "$work/out.log" 2>&1 &
    pid=$!
    for _ in $(seq 200); do
        xwininfo -root -tree 2>/dev/null | grep -q "\"Error\"" && break
        sleep 0.1
    done
    xwininfo -root -tree | grep -q "\"Error\"" || {
        echo "termination: no error box; the program said:"
        cat "$work/out.log"
        kill -9 $pid
        exit 1
    }
    kill -TERM $pid
    for _ in $(seq 150); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 $pid 2>/dev/null; then
        echo "termination: still running after SIGTERM with the box open"
        kill -9 $pid
        exit 1
    fi
    wait $pid
'
echo "termination: SIGTERM with the start-up box open ended the program cleanly"
