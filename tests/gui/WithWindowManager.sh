#!/usr/bin/env bash
# Runs a command on the current X display with a window manager (openbox)
# beside it, for tests that close windows the way a user does.
set -euo pipefail

log=$(mktemp)
manager=
trap 'kill "$manager" 2>/dev/null || true; rm -f "$log"' EXIT
# On a loaded machine openbox now and then gives up while the display is
# still busy: it gets a second chance, and 30 s in all to answer.
for attempt in 1 2; do
    openbox --sm-disable >"$log" 2>&1 &
    manager=$!
    for _ in $(seq 150); do
        wmctrl -m >/dev/null 2>&1 && break 2
        kill -0 "$manager" 2>/dev/null || break
        sleep 0.1
    done
    kill "$manager" 2>/dev/null || true
    echo "the window manager did not start (attempt $attempt):" >&2
    cat "$log" >&2
done
wmctrl -m >/dev/null || { echo "the window manager did not start" >&2; exit 1; }
"$@"
