#!/usr/bin/env bash
# Installs the built program into scratch prefixes and uninstalls it again:
# the launcher link and the desktop entry must be right for the prefix given
# on the command line, the desktop must offer the program for the types it
# reads and find the results among its places, and the uninstall must leave
# exactly what was there before, plus the user's results. Every step runs as
# a user whose home is a scratch folder too. Usage: InstallTest.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
failures=0

# The build folder's own notes of a real install are put back afterwards.
saved="$scratch/saved"
mkdir "$saved"
for note in install_manifest.txt install_folders.txt install_bookmark.txt; do
    [ -e "$build/$note" ] && mv "$build/$note" "$saved/"
done
restore() {
    rm -f "$build/install_manifest.txt" "$build/install_folders.txt" "$build/install_bookmark.txt"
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

# The user the install is for: a home of their own, nothing of the real one.
user_home="$scratch/home"
mkdir -p "$user_home"
as_user() {
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_DATA_DIRS HOME="$user_home" "$@"
}

install_into() {
    as_user cmake --install "$build" --prefix "$1" >/dev/null
}

uninstall() {
    as_user cmake --build "$build" --target uninstall >/dev/null
}

bookmarks="$user_home/.config/gtk-3.0/bookmarks"

# The programs GIO, as GTK's "Apri con" does, offers for a type.
offered_for() {
    as_user gio mime "$1" | sed -n 's/^\t//p'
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

    local uri
    uri="file://$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$app/Conversioni")"
    [ -d "$app/Conversioni" ] || fail "no Conversioni folder for the bookmark to lead to"
    [ "$(grep -cxF "$uri Conversioni Quarbo" "$bookmarks")" = 1 ] ||
        fail "expected one bookmark $uri in: $(cat "$bookmarks" 2>/dev/null)"
}

# Offered in "Apri con" for what it reads, without becoming any type's
# default: the install writes no mimeapps.list, which is the user's own.
check_offered() {
    local type
    for type in image/jpeg image/heic audio/mp4; do
        offered_for "$type" | grep -qxF convertitore-quarbo.desktop ||
            fail "gio mime $type does not offer the program: $(offered_for "$type")"
    done
    local lists
    lists=$(find "$user_home" -name '*mimeapps.list')
    [ -z "$lists" ] || fail "the install wrote $lists"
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

# A lived-in prefix, installed into twice: afterwards it is as it was, and
# the user's own bookmark is the only one left.
home="$user_home/.local"
mkdir -p "$(dirname "$bookmarks")"
echo "file:///tmp Temporanei" >"$bookmarks"
mkdir -p "$home/bin" "$home/share/applications" "$home/share/icons" "$home/lib/altro"
echo "#!/bin/sh" >"$home/bin/altro"
echo "[Desktop Entry]" >"$home/share/applications/altro.desktop"
before=$(tree "$home")
install_into "$home"
install_into "$home"
check_installed "$home"
check_offered
uninstall
after=$(tree "$home")
[ "$before" = "$after" ] || fail "the lived-in prefix changed: $(diff <(echo "$before") <(echo "$after") || true)"
[ "$(cat "$bookmarks")" = "file:///tmp Temporanei" ] || fail "bookmarks after uninstall: $(cat "$bookmarks")"
if offered_for image/jpeg | grep -qxF convertitore-quarbo.desktop; then
    fail "still offered for image/jpeg after the uninstall"
fi

[ "$failures" -eq 0 ]
