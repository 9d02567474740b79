#!/usr/bin/env bash
# Runs the Windows build (scripts/build-windows.sh) under Wine, in a Wine
# prefix of its own that is removed afterwards:
#   1. the engine tests;
#   2. the GUI tests: the program's windows, dialogs and message boxes; then
#      the screen tests again at a scaling of 150 % (144 DPI) on a 1920 x 1080
#      screen of their own;
#   3. the installer: a silent install puts the program, its uninstaller, the
#      Start-menu and "Invia a" entries, the "Apri con" registration and the
#      entry among the installed programs in place; a silent uninstall removes
#      them and keeps the user's Conversioni folder and own file types.
# Needs an X display: run it under xvfb-run, as scripts/test.sh does.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/windows
version=$(sed -n 's/^project(.* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
installer="$build/convertitore-quarbo-$version-setup.exe"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export build wine wineserver installer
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
    QUARBO_EXPECTED_DPI=144 xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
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
    local shortcuts=("$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Convertitore Quarbo.lnk"
                     "$home/AppData/Roaming/Microsoft/Windows/SendTo/Convertitore Quarbo.lnk"
                     "$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Conversioni Quarbo.lnk"
                     "$home/Links/Conversioni Quarbo.lnk")
    local uninstaller="Disinstalla Convertitore Quarbo.exe"
    local uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ConvertitoreQuarbo'
    local application_key='HKCU\Software\Classes\Applications\convertitore-quarbo.exe'
    local classes='HKCU\Software\Classes'
    local ok=0
    # A type the user has already given a program of their own.
    "$wine" reg add "$classes\.png" /ve /d "altro.png" /f >/dev/null

    "$wine" "$installer" /S && "$wineserver" -w
    for file in convertitore-quarbo.exe convertitore-quarbo-worker.exe "$uninstaller"; do
        [ -f "$programs/$file" ] || { echo "not installed: $file"; ok=1; }
    done
    for shortcut in "${shortcuts[@]}"; do
        [ -f "$shortcut" ] || { echo "no shortcut $shortcut"; ok=1; }
    done
    [ -d "$programs/Conversioni" ] || { echo "no Conversioni folder for the results shortcuts"; ok=1; }
    "$wine" reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 || { echo "no uninstall entry"; ok=1; }
    "$wine" reg query "$uninstall_key" /v Publisher >/dev/null 2>&1 || { echo "no publisher"; ok=1; }
    "$wine" reg query "$application_key\shell\open\command" >/dev/null 2>&1 || { echo "no open command"; ok=1; }
    for type in .png .jpg .jxl .dng .mp3 .wav .m4a; do
        "$wine" reg query "$application_key\SupportedTypes" /v "$type" >/dev/null 2>&1 \
            || { echo "$type not among the supported types"; ok=1; }
        "$wine" reg query "$classes\\$type\OpenWithList\convertitore-quarbo.exe" >/dev/null 2>&1 \
            || { echo "not in the open-with list of $type"; ok=1; }
    done

    mkdir -p "$programs/Conversioni/Immagini"
    echo "a result" > "$programs/Conversioni/Immagini/risultato.png"
    "$wine" "$programs/$uninstaller" /S && "$wineserver" -w
    for file in convertitore-quarbo.exe convertitore-quarbo-worker.exe "$uninstaller"; do
        [ ! -e "$programs/$file" ] || { echo "left behind: $file"; ok=1; }
    done
    for shortcut in "${shortcuts[@]}"; do
        [ ! -e "$shortcut" ] || { echo "shortcut left behind: $shortcut"; ok=1; }
    done
    ! "$wine" reg query "$uninstall_key" >/dev/null 2>&1 || { echo "uninstall entry left behind"; ok=1; }
    ! "$wine" reg query "$application_key" >/dev/null 2>&1 || { echo "open-with entry left behind"; ok=1; }
    for type in .jpg .mp3; do
        ! "$wine" reg query "$classes\\$type" >/dev/null 2>&1 || { echo "$type left behind"; ok=1; }
    done
    ! "$wine" reg query "$classes\.png\OpenWithList" >/dev/null 2>&1 || { echo ".png open-with list left behind"; ok=1; }
    "$wine" reg query "$classes\.png" /ve 2>/dev/null | grep -q "altro.png" \
        || { echo "the uninstaller removed the user's own .png program"; ok=1; }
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
