# shellcheck shell=bash
# Sourced by the benchmarks that run each job at two core counts: the
# pinnings, for taskset -c, that every timed command runs under, the
# program's and its peers' alike. PINS lists them: a number of cores, or
# "all" for every core this script may use (by default "2 all"; on a
# two-core machine, "1 2"). A count given twice is run once.
# PIN_NAMES[i] says how many cores PIN_CPUS[i] holds; PIN_COUNTS[i] is that
# number.

mapfile -t allowed_cpus < <(python3 -c 'import os; print("\n".join(map(str, sorted(os.sched_getaffinity(0)))))')
PIN_NAMES=()
PIN_CPUS=()
PIN_COUNTS=()
for pin in ${PINS:-2 all}; do
    count=$pin
    [ "$pin" != all ] || count=${#allowed_cpus[@]}
    if [ "$count" -gt "${#allowed_cpus[@]}" ]; then
        echo "PINS: $pin cores asked, ${#allowed_cpus[@]} to be had" >&2
        exit 1
    fi
    [[ " ${PIN_COUNTS[*]} " != *" $count "* ]] || continue
    PIN_NAMES+=("$count cores")
    PIN_CPUS+=("$(IFS=,; echo "${allowed_cpus[*]:0:count}")")
    PIN_COUNTS+=("$count")
done
# shellcheck disable=SC2034 # for the scripts that source this
MACHINE_CORES=$(nproc --all)
