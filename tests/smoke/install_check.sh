#!/usr/bin/env bash
# Installs into a scratch prefix and checks that everything lands in its usual place.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/zorv-config bin/gateway-sim share/applications/zorv-config.desktop \
         share/icons/hicolor/scalable/apps/zorv-config.svg bin/zorv-cli share/man/man1/zorv-cli.1; do
    test -e "$prefix/$f" || { echo "install: $f is missing"; exit 1; }
done
test -x "$prefix/bin/zorv-config"
"$prefix/bin/gateway-sim" --help | grep -q "simulated VoIP gateway"
echo "install: all files in place"
