#!/usr/bin/env bash
# Fails when a C++ file of the project is not laid out as .clang-format says;
# `clang-format -i FILE` lays it out. The files of the Windows libraries'
# build (scripts/windows/) are left as they are: they name the cache of
# those libraries, and any change to them builds every library afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!scripts/windows/')
clang-format --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files laid out as .clang-format says"
