#!/usr/bin/env python3
"""The names a screen reader hears, read through AT-SPI from the program itself.

Starts the program with a picture, then with a sound, on the command line, so
that it opens each dialog, and checks that every field and list is named
after the label above it (and related to it), and that no button is taken
for what a label names. Run inside a D-Bus session of its own (the test's
dbus-run-session), where the accessibility bus starts on demand.
Usage: AccessibleNames.py <program>
"""
import os
import struct
import subprocess
import sys
import tempfile
import time
import wave
import zlib

import pyatspi

LONGEST_WAIT = 60


def write_png(path, width, height):
    rows = b"".join(b"\x00" + b"\x80\x40\x20" * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
                  chunk(b"IEND", b""))


def write_wav(path):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(8000)
        out.writeframes(b"\x00\x00" * 800)


def descendants(accessible):
    yield accessible
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield from descendants(child)


def find_window(title):
    """The program's window with this title, once the program has shown it."""
    give_up = time.monotonic() + LONGEST_WAIT
    while time.monotonic() < give_up:
        for application in pyatspi.Registry.getDesktop(0):
            if application is None or application.name != "convertitore-quarbo":
                continue
            for window in descendants(application):
                if window.name == title and window.getRoleName() == "frame":
                    return window
        time.sleep(0.1)
    return None


def related(accessible, relation):
    names = []
    for r in accessible.getRelationSet():
        if r.getRelationType() == relation:
            names += [r.getTarget(i).name for i in range(r.getNTargets())]
    return names


def check(program, argument, title, expected_names):
    failures = []
    process = subprocess.Popen([program, argument])
    try:
        window = find_window(title)
        if window is None:
            return [f"{title}: never appeared"]
        named = []
        for accessible in descendants(window):
            role = accessible.getRole()
            if role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_COMBO_BOX):
                labels = related(accessible, pyatspi.RELATION_LABELLED_BY)
                named.append(accessible.name)
                if labels != [accessible.name]:
                    failures.append(f"{title}: {accessible.name!r} is labelled by {labels}")
            elif role == pyatspi.ROLE_PUSH_BUTTON:
                labels = related(accessible, pyatspi.RELATION_LABELLED_BY)
                if labels:
                    failures.append(f"{title}: button {accessible.name!r} is labelled by {labels}")
        if named != expected_names:
            failures.append(f"{title}: fields and lists named {named}, not {expected_names}")
    finally:
        process.kill()
        process.wait()
    return failures


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as scratch:
        picture = os.path.join(scratch, "foto.png")
        sound = os.path.join(scratch, "brano.wav")
        write_png(picture, 30, 20)
        write_wav(sound)
        failures = check(program, picture, "Conversione e scalatura immagini",
                         ["Converti in:", "Larghezza:", "Altezza:"])
        failures += check(program, sound, "Conversione audio", ["Converti in:"])
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
