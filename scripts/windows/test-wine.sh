#!/usr/bin/env bash
# Runs the Windows build (scripts/build-windows.sh) under Wine, in a Wine
# prefix of its own that is removed afterwards:
#   1. the engine tests;
#   2. the GUI tests: the program's windows, dialogs and message boxes; then
#      the screen tests again at a scaling of 150 % (144 DPI) on a 1920 x 1080
#      screen of their own;
#   3. the installer: a silent install puts the program, its uninstaller and
#      the Start-menu entry in place; a silent uninstall removes them and
#      keeps the user's Conversioni folder.
# Needs an X display: run it under xvfb-run, as scripts/test.sh does.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/windows
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export build wine wineserver
# Generous limits: a run that hangs fails instead of stalling the test command.
limit=${QUARBO_WINE_TIMEOUT:-900}

export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quarbo-wine.XXXXXX")
export WINEPREFIX
# Keep Wine from offering to install Mono or Gecko, which nothing here needs,
# and its menu builder from writing menu entries into the user's home folder.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

failed=()
step() {
    local name=$1; shift
    echo "== wine: $name"
    if ! timeout --kill-after=30 "$limit" "$@"; then
        failed+=("$name")
        echo "== wine: $name FAILED"
    fi
}

"$wineserver" -k 2>/dev/null || true
timeout "$limit" "$wine" wineboot --init >/dev/null 2>&1
timeout "$limit" "$wineserver" -w

step "engine tests" "$wine" "$build/quarbo_engine_tests.exe"
step "GUI tests" "$wine" "$build/quarbo_gui_tests.exe"

# The scaling is the user's setting, read when Wine's session starts, and the
# screen a display of its own: the session is ended before and after.
scaled_screen_tests() {
    local setting='HKCU\Control Panel\Desktop'
    local result=0
    "$wine" reg add "$setting" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
    QUARBO_EXPECTED_DPI=144 xvfb-run -a -s "-screen 0 1920x1080x24" \
        "$wine" "$build/quarbo_gui_tests.exe" --gtest_filter='Screen.*' || result=1
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
    "$wine" reg delete "$setting" /v LogPixels /f >/dev/null
    return $result
}
export -f scaled_screen_tests
step "screen tests at 150 %" bash -c scaled_screen_tests

check_installer() {
    local home; home=$WINEPREFIX/drive_c/users/$(id -un)
    local programs="$home/AppData/Local/Programs/Convertitore Quarbo"
    local shortcut="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Convertitore Quarbo.lnk"
    local uninstaller="Disinstalla Convertitore Quarbo.exe"
    local key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ConvertitoreQuarbo'
    local ok=0
    "$wine" "$build/convertitore-quarbo-win64.exe" /S && "$wineserver" -w
    for file in convertitore-quarbo.exe convertitore-quarbo-worker.exe "$uninstaller"; do
        [ -f "$programs/$file" ] || { echo "not installed: $file"; ok=1; }
    done
    [ -f "$shortcut" ] || { echo "no Start-menu entry"; ok=1; }
    "$wine" reg query "$key" /v UninstallString >/dev/null 2>&1 || { echo "no uninstall entry"; ok=1; }

    mkdir -p "$programs/Conversioni/Immagini"
    echo "a result" > "$programs/Conversioni/Immagini/risultato.png"
    "$wine" "$programs/$uninstaller" /S && "$wineserver" -w
    for file in convertitore-quarbo.exe convertitore-quarbo-worker.exe "$uninstaller"; do
        [ ! -e "$programs/$file" ] || { echo "left behind: $file"; ok=1; }
    done
    [ ! -e "$shortcut" ] || { echo "Start-menu entry left behind"; ok=1; }
    ! "$wine" reg query "$key" >/dev/null 2>&1 || { echo "uninstall entry left behind"; ok=1; }
    [ "$(cat "$programs/Conversioni/Immagini/risultato.png" 2>/dev/null)" = "a result" ] \
        || { echo "the uninstaller removed the user's results"; ok=1; }
    return $ok
}
export -f check_installer
step "installer" bash -c check_installer

if [ ${#failed[@]} -gt 0 ]; then
    echo "Failed under Wine: ${failed[*]}" >&2
    exit 1
fi
echo "All Windows checks passed under Wine."
