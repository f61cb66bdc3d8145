#!/usr/bin/env bash
# One version, the project's: each program's --version (zorv-config's without a display), the
# manual pages and the Ansible collection's galaxy.yml say it; the manual pages of zorv-config
# and the simulator list every option their --help does.
# Usage: version_check.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source=$1
build=$2
version=$3
fail() {
    echo "version: $*" >&2
    exit 1
}

while read -r name program; do
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$build/$program" --version) ||
        fail "$name --version failed"
    [ "$said" = "$name $version" ] || fail "$name --version says '$said', not '$name $version'"
done <<EOF_PROGRAMS
zorv-config zorv-config
zorv-cli cli/zorv-cli
gateway-sim tools/gateway-sim/gateway-sim
EOF_PROGRAMS

for page in packaging/zorv-config.1 packaging/gateway-sim.1 cli/zorv-cli.1; do
    head -n 5 "$build/$page" | grep -q "^\.TH .*\"zorv-\(config\|cli\) $version\"" ||
        fail "$page does not carry version $version in its title line"
done

galaxy=$source/contrib/ansible/ansible_collections/zorv/gateway/galaxy.yml
galaxy_version=$(sed -n 's/^version: *//p' "$galaxy")
[ "$galaxy_version" = "$version" ] || fail "galaxy.yml says $galaxy_version, the project $version"

# zorv-config answers --help without a display, and its manual page describes every option.
usage=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$build/zorv-config" --help) ||
    fail "zorv-config --help failed"
grep -q '^usage: zorv-config' <<<"$usage" || fail "zorv-config --help prints no usage"
for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$usage" | sort -u); do
    grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" "$build/packaging/zorv-config.1" ||
        fail "zorv-config.1 does not describe $option"
done

for option in $("$build/tools/gateway-sim/gateway-sim" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" "$build/packaging/gateway-sim.1" ||
        fail "gateway-sim.1 does not describe $option"
done
echo "version: $version everywhere"
