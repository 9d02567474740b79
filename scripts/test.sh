#!/usr/bin/env bash
# Builds everything and runs every test under a virtual display: once in a
# normal build, once with AddressSanitizer and UndefinedBehaviorSanitizer,
# then the Windows program, cross-built, under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < <(cat scripts/build-packages.txt scripts/test-packages.txt)
scripts/install-deps.sh "${packages[@]}"

# The layout of the code and the shell scripts first: they take seconds, the
# builds take minutes.
scripts/check-format.sh
git ls-files -z '*.sh' .ci/run | xargs -0 shellcheck

# The virtual display the tests' windows open on. An X server resets itself
# whenever its last client leaves; a program that connects during that
# reset can be refused ("Unable to initialize GTK+"), as a test's first
# window once was, right after the test before it had closed its last one.
# The tests' server never resets.
display=(-a -s "-screen 0 1280x1024x24 -noreset")

# A failure's own lines come last, so that the end of the log names what
# failed even where only its tail is kept.
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" "$@"
    cmake --build "$dir" --parallel "$(nproc)"
    if ! xvfb-run "${display[@]}" \
        ctest --test-dir "$dir" --output-on-failure; then
        echo "== $dir: what failed" >&2
        grep -hE '^\[  FAILED  \]|: Failure$|ERROR: LeakSanitizer' \
            "$dir/Testing/Temporary/LastTest.log" | sort -u | head -40 >&2
        return 1
    fi
}

run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DQUARBO_SANITIZE=ON
run_suite build/test -DCMAKE_BUILD_TYPE=Debug

scripts/build-windows.sh
xvfb-run "${display[@]}" scripts/windows/test-wine.sh
