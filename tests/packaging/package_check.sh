#!/usr/bin/env bash
# The two packages people install, made by scripts/package from this build (no second build):
# the .deb holds the programs, manual pages, desktop entry, icon, language file, copyright,
# changelog and the Ansible collection, under /usr only; Depends is what dpkg-shlibdeps found
# in the programs; it has no maintainer scripts; lintian reports no error and no warning that
# README's packaging section does not explain. The collection archive installs with
# ansible-galaxy into an empty collections path, and ansible-doc documents both modules from
# there; the collection in the .deb works in place too.
# Usage: package_check.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: package_check.sh BUILD_DIR}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "package: $*" >&2
    exit 1
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# A backup an example playbook tried in place left beside itself, secrets and all: it must
# not ship.
left_behind=$root/contrib/ansible/examples/backups/package-check-stray.cfg
if [ ! -e "$left_behind" ]; then
    mkdir -p "$(dirname "$left_behind")"
    printf 'sip-password stray-secret\n' >"$left_behind"
    chmod 600 "$left_behind"
    trap 'rm -f "$left_behind"; rmdir "$(dirname "$left_behind")" 2>/dev/null || true; rm -rf "$tmp"' EXIT
fi
OUT_DIR=$tmp/out "$root/scripts/package" --build-dir "$build" >/dev/null
deb=$tmp/out/zorv-config_${version}_$(dpkg --print-architecture).deb
archive=$tmp/out/zorv-gateway-$version.tar.gz
[ -f "$deb" ] || fail "no $(basename "$deb") made"
[ -f "$archive" ] || fail "no $(basename "$archive") made"

# The control fields.
[ "$(dpkg-deb -f "$deb" Package)" = zorv-config ] || fail "Package is not zorv-config"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 \
               libqt6serialport6 libyaml-cpp; do
    grep -qE "(^|, )${library//+/\\+}[^ ,]* \(>= [^)]+\)" <<<"$depends" ||
        fail "Depends lacks a versioned $library: $depends"
done
if grep -qE -- '-dev\b' <<<"$depends"; then
    fail "Depends names a development package: $depends"
fi

# Nothing runs at install or removal: the control part holds only control and md5sums.
dpkg-deb -e "$deb" "$tmp/control"
control_files=$(cd "$tmp/control" && ls | sort | tr '\n' ' ')
[ "$control_files" = "control md5sums " ] || fail "control part holds: $control_files"

# The files, each in its place, and nothing outside /usr or left over from a build or a test.
dpkg-deb -c "$deb" >"$tmp/contents"
listed=$(awk '{print $6}' "$tmp/contents")
collection=./usr/share/zorv-config/ansible/ansible_collections/zorv/gateway
expected=(
    ./usr/bin/zorv-config ./usr/bin/zorv-config-launch ./usr/bin/zorv-cli ./usr/bin/gateway-sim
    ./usr/share/man/man1/zorv-config.1.gz ./usr/share/man/man1/zorv-config-launch.1.gz
    ./usr/share/man/man1/zorv-cli.1.gz ./usr/share/man/man1/gateway-sim.1.gz
    ./usr/share/applications/zorv-config.desktop
    ./usr/share/icons/hicolor/scalable/apps/zorv-config.svg
    ./usr/share/doc/zorv-config/copyright ./usr/share/doc/zorv-config/changelog.gz
    "$collection/galaxy.yml" "$collection/README.md" "$collection/meta/runtime.yml"
    "$collection/plugins/modules/config.py" "$collection/plugins/modules/facts.py"
    "$collection/plugins/module_utils/cli.py" "$collection/plugins/doc_fragments/connection.py"
    ./usr/share/zorv-config/ansible/examples/inventory.yml
)
# The English language file ships once the repository has it.
if [ -f "$root/i18n/language-en.cfg" ]; then
    expected+=(./usr/share/zorv-config/language-en.cfg)
fi
for f in "${expected[@]}"; do
    grep -qxF -- "$f" <<<"$listed" || fail "$f is not in the package"
done
stray=$(grep -vE '^\./(usr/((bin|share)/)?)?$|^\./usr/(bin|share)/' <<<"$listed" || true)
[ -z "$stray" ] || fail "files outside /usr/bin and /usr/share: $stray"
if grep -qE '__pycache__|\.pyc$|/tests/output' <<<"$listed"; then
    fail "byte-code or test output in the package"
fi
# The collection and its examples are the files the repository tracks, and no others.
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    shipped=$(grep -E '^\./usr/share/zorv-config/ansible/.*[^/]$' <<<"$listed" |
        sed 's|^\./usr/share/zorv-config/ansible/||' | sort)
    tracked=$(git -C "$root" ls-files -- contrib/ansible | sed 's|^contrib/ansible/||' | sort)
    [ "$shipped" = "$tracked" ] || fail "the package's Ansible files are not the tracked ones:
$(diff <(echo "$tracked") <(echo "$shipped") || true)"
fi
for program in zorv-config zorv-config-launch zorv-cli gateway-sim; do
    grep -qE "^-rwxr-xr-x root/root .* \./usr/bin/$program\$" "$tmp/contents" ||
        fail "/usr/bin/$program is not an executable owned by root"
done

# lintian: errors fail; so does a warning that README's packaging section does not explain.
explained='^W: zorv-config: unusual-interpreter /usr/bin/python \[usr/share/zorv-config/ansible/ansible_collections/zorv/gateway/plugins/modules/[a-z_]+\.py\]$'
lintian --fail-on error "$deb" >"$tmp/lintian" 2>&1 || {
    cat "$tmp/lintian" >&2
    fail "lintian reports errors"
}
unexplained=$(grep '^W: ' "$tmp/lintian" | grep -vE "$explained" || true)
[ -z "$unexplained" ] || fail "lintian warnings README does not explain:
$unexplained"

# The collection archive: installed into an empty collections path and documented from there.
export ANSIBLE_COLLECTIONS_PATH=$tmp/collections
export ANSIBLE_LOCAL_TEMP=$tmp/ansible-local
export PYTHONDONTWRITEBYTECODE=1
(cd "$tmp" && ansible-galaxy collection install "$archive" -p "$tmp/collections" >/dev/null)
installed=$tmp/collections/ansible_collections/zorv/gateway
grep -q "\"version\": \"$version\"" "$installed/MANIFEST.json" ||
    fail "the installed collection's MANIFEST.json does not say version $version"
grep -qE "^requires_ansible: '>=2\.14" "$installed/meta/runtime.yml" ||
    fail "meta/runtime.yml does not require ansible-core 2.14 or later"
for module in config facts; do
    (cd "$tmp" && ansible-doc --json "zorv.gateway.$module") >"$tmp/doc.json" ||
        fail "ansible-doc zorv.gateway.$module failed on the installed archive"
    python3 - "$tmp/doc.json" "zorv.gateway.$module" "$installed/" <<'PY' || fail "ansible-doc zorv.gateway.$module"
import json, sys
doc = json.load(open(sys.argv[1]))[sys.argv[2]]["doc"]
assert doc["filename"].startswith(sys.argv[3]), doc["filename"]
assert doc["options"].get("target"), "no target option"
PY
done

# The collection in the .deb, used in place.
dpkg-deb -x "$deb" "$tmp/root"
ANSIBLE_COLLECTIONS_PATH=$tmp/root/usr/share/zorv-config/ansible \
    ansible-doc zorv.gateway.facts >/dev/null || fail "the .deb's collection does not work in place"
echo "package: $(basename "$deb") and $(basename "$archive") are complete and clean"
