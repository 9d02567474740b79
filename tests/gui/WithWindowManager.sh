#!/usr/bin/env bash
# Runs a command on the current X display with a window manager (openbox)
# beside it, for tests that close windows the way a user does.
set -euo pipefail

openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
done
wmctrl -m >/dev/null || { echo "the window manager did not start" >&2; exit 1; }
"$@"
