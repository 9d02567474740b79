#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are missing.
set -euo pipefail

# One query for all of them: starting dpkg-query once per package costs
# seconds on a busy machine, and run.sh calls this on every start.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "$@" 2>/dev/null | awk '$2 == "installed" {print $1}' || true)
missing=()
for package in "$@"; do
    grep -qxF "$package" <<<"$installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
# sudo starts apt-get with a clean environment: the setting has to travel
# inside the command itself.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
