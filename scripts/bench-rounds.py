#!/usr/bin/env python3
"""Times commands in interleaved rounds for the benchmark scripts.

    bench-rounds.py <runs> <output.json> [<name> <cpus> <kind> <prepare> <command>]...

Every round runs every command once, in turn, after one warm-up round, so
that load from elsewhere on the machine slows all of them alike. Each runs
under `taskset -c <cpus>` through bash, after its <prepare> command (untimed;
may be empty). <kind> "process": the wall time, the CPU time and the peak
memory of the process and its descendants, as /usr/bin/time reads them
(wait4's resource usage). <kind> "worker": the command prints
"<wall s> <CPU s> <peak KiB>" as its last line (a driver that measured the
program's worker itself). The output holds each command's medians.
"""
import json
import os
import statistics
import subprocess
import sys
import time


def run_process(cpus, command, log):
    argv = ["taskset", "-c", cpus, "bash", "-c", command]
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    return child.returncode, (wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss)


def run_worker(cpus, command, log):
    argv = ["taskset", "-c", cpus, "bash", "-c", command]
    done = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log, text=True)
    lines = done.stdout.split("\n") if done.stdout else [""]
    figures = [line for line in lines if line.strip()]
    if done.returncode or not figures:
        return done.returncode or 1, None
    wall, cpu, peak = figures[-1].split()
    return 0, (float(wall), float(cpu), int(peak))


def main():
    runs, output, rest = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    commands = [rest[i:i + 5] for i in range(0, len(rest), 5)]
    figures = {name: [] for name, *_ in commands}
    with open(output + ".log", "w") as log:
        for round in range(runs + 1):
            for name, cpus, kind, prepare, command in commands:
                if prepare:
                    subprocess.run(["bash", "-c", prepare], check=True)
                run = run_worker if kind == "worker" else run_process
                code, measured = run(cpus, command, log)
                if code:
                    log.flush()
                    sys.stderr.write(open(output + ".log").read()[-2000:])
                    sys.exit(f"failed ({code}): {name}: {command}")
                if round:
                    figures[name].append(measured)
    medians = {name: {"wall": statistics.median(m[0] for m in measured),
                      "cpu": statistics.median(m[1] for m in measured),
                      "peak": statistics.median(m[2] for m in measured) / 1024}
               for name, measured in figures.items()}
    json.dump(medians, open(output, "w"), indent=1)


main()
