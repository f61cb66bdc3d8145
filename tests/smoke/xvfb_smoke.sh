#!/usr/bin/env bash
# Starts the real executable on a virtual display, checks its main window, takes a
# screenshot and ends it with SIGTERM, which it must answer by closing cleanly.
set -euo pipefail
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export exe work
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$exe" > "$work/out.log" 2>&1 &
    pid=$!
    for _ in $(seq 200); do
        xwininfo -root -tree 2>/dev/null | grep -q "(\"zorv-config\" \"zorv-config\")" && break
        sleep 0.1
    done
    # The title follows the language file; the main window is found by its class.
    line=$(xwininfo -root -tree | grep "(\"zorv-config\" \"zorv-config\")" | head -1)
    echo "window: $line"
    echo "$line" | grep -q "510x339" || {
        echo "smoke: main window missing or of the wrong size; the program said:"
        cat "$work/out.log"
        kill $pid
        exit 1
    }
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$work/screen.png"
    kill -TERM $pid
    wait $pid
'
test -s "$work/screen.png"
test -f "$work/language.cfg"
echo "smoke: zorv-config started, showed its window, wrote language.cfg and ended cleanly"
