#!/usr/bin/env bash
# Checks the cross-built executables in the build folder given: the program
# carries icon group 103 (with its 16, 24, 32, 48 and 256-pixel images) and
# the manifest of resources/ as RT_MANIFEST 1, is a GUI-subsystem program
# entered through WinMain, neither executable needs a DLL beyond those every
# Windows has, and the program carries no codec.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$1
program=$build/convertitore-quarbo.exe
worker=$build/convertitore-quarbo-worker.exe
failed=0
fail() { echo "check-executables: $*" >&2; failed=1; }

resources=$(wrestool -l "$program")
grep -q -- '--type=14 --name=103 ' <<<"$resources" || fail "no icon group 103 in $program"
grep -q -- '--type=24 --name=1 ' <<<"$resources" || fail "no RT_MANIFEST 1 in $program"
[ "$(grep -c -- '--type=24 ' <<<"$resources")" -eq 1 ] || fail "more than one manifest in $program"
wrestool -x --raw --type=24 --name=1 "$program" | cmp -s - resources/convertitore-quarbo.manifest \
    || fail "the manifest in $program differs from resources/convertitore-quarbo.manifest"
icon=$(mktemp)
trap 'rm -f "$icon"' EXIT
if wrestool -x --type=14 --name=103 "$program" >"$icon"; then
    sides=$(icotool -l "$icon" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
    [ "$sides" = "16 24 32 48 256 " ] || fail "icon group 103 holds images of ${sides}pixels, not 16 24 32 48 256"
else
    fail "icon group 103 unreadable"
fi

headers=$(x86_64-w64-mingw32-objdump -p "$program")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "$program is not a GUI-subsystem program"
symbols=$(x86_64-w64-mingw32-nm "$program")
grep -qw 'WinMain' <<<"$symbols" || fail "$program has no WinMain"

# Windows' own libraries; anything else would have to ship beside the program.
system_dlls='^(advapi32|comctl32|comdlg32|gdi32|gdiplus|imm32|kernel32|msimg32|msvcrt|ole32|oleacc|oleaut32|rpcrt4|shell32|shlwapi|user32|uxtheme|version|winmm|winspool\.drv|ws2_32|bcrypt|psapi|userenv|dbghelp)(\.dll)?$'
for exe in "$program" "$worker"; do
    while read -r dll; do
        grep -qiE "$system_dlls" <<<"$dll" || fail "$exe needs $dll"
    done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
done
scripts/check-program-links.sh "$program" "$worker" x86_64-w64-mingw32- || failed=1
[ $failed -eq 0 ] && echo "check-executables: resources, entry point and DLLs as expected"
exit $failed
