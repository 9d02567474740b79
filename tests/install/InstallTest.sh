#!/usr/bin/env bash
# Installs the built program into scratch prefixes and uninstalls it again:
# the launcher link and the desktop entry must be right for the prefix given
# on the command line, and the uninstall must leave exactly what was there
# before, plus the user's results. Usage: InstallTest.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
failures=0

# The build folder's own notes of a real install are put back afterwards.
saved="$scratch/saved"
mkdir "$saved"
for note in install_manifest.txt install_folders.txt; do
    [ -e "$build/$note" ] && mv "$build/$note" "$saved/"
done
restore() {
    rm -f "$build/install_manifest.txt" "$build/install_folders.txt"
    mv "$saved"/* "$build/" 2>/dev/null || true
    rm -rf "$scratch"
}
trap restore EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

tree() {
    (cd "$1" && find . -mindepth 1 | LC_ALL=C sort)
}

install_into() {
    cmake --install "$build" --prefix "$1" >/dev/null
}

uninstall() {
    cmake --build "$build" --target uninstall >/dev/null
}

check_installed() {
    local prefix=$1
    local app="$prefix/lib/convertitore-quarbo"
    [ -x "$app/convertitore-quarbo" ] || fail "program missing in $app"
    [ -x "$app/convertitore-quarbo-worker" ] || fail "worker missing in $app"
    [ "$(readlink -f "$prefix/bin/convertitore-quarbo")" = "$(readlink -f "$app/convertitore-quarbo")" ] ||
        fail "bin link does not lead to the program"
    [ -s "$prefix/share/icons/hicolor/256x256/apps/convertitore-quarbo.png" ] || fail "icon missing"

    local entry="$prefix/share/applications/convertitore-quarbo.desktop"
    local report
    report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate refused the entry"
    [ -z "$report" ] || fail "desktop-file-validate: $report"
    local expected="Exec=\"$prefix/bin/convertitore-quarbo\" %F"
    grep -qxF "$expected" "$entry" || fail "expected $expected in: $(grep ^Exec= "$entry")"

    local metainfo="$prefix/share/metainfo/example.quarbo.convertitore_quarbo.metainfo.xml"
    report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli refused the metainfo: $report"
}

# A prefix that does not exist yet, with a space and accents on its way.
fresh="$scratch/città e mare/prefix"
install_into "$fresh"
check_installed "$fresh"
results="$fresh/lib/convertitore-quarbo/Conversioni/Immagini"
mkdir -p "$results"
echo "the user's own" >"$results/foto.png"
uninstall
leftover=$(tree "$scratch/città e mare")
expected=$(printf '%s\n' ./prefix ./prefix/lib ./prefix/lib/convertitore-quarbo \
    ./prefix/lib/convertitore-quarbo/Conversioni ./prefix/lib/convertitore-quarbo/Conversioni/Immagini \
    ./prefix/lib/convertitore-quarbo/Conversioni/Immagini/foto.png)
[ "$leftover" = "$expected" ] || fail "after uninstall from a fresh prefix, left: $leftover"

# A lived-in prefix, installed into twice: afterwards it is as it was.
home="$scratch/home/.local"
mkdir -p "$home/bin" "$home/share/applications" "$home/share/icons" "$home/lib/altro"
echo "#!/bin/sh" >"$home/bin/altro"
echo "[Desktop Entry]" >"$home/share/applications/altro.desktop"
before=$(tree "$home")
install_into "$home"
install_into "$home"
check_installed "$home"
uninstall
after=$(tree "$home")
[ "$before" = "$after" ] || fail "the lived-in prefix changed: $(diff <(echo "$before") <(echo "$after") || true)"

[ "$failures" -eq 0 ]
