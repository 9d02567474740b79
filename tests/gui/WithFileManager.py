#!/usr/bin/env python3
"""Runs a command beside a stand-in for the desktop's file manager, or without one.

The stand-in owns org.freedesktop.FileManager1 on the session bus (the test's
own, from dbus-run-session) and writes each ShowItems call it gets as one
line, its URIs separated by spaces, to the file named in QUARBO_SHOWN_ITEMS.
With --absent nothing owns that name. Either way an xdg-open that writes the
folder it is asked to open to the file named in QUARBO_OPENED_FOLDERS comes
first on the command's PATH, and QUARBO_FILE_MANAGER says "present" or
"absent". Exits with the command's status.
Usage: WithFileManager.py [--absent] <command> [arguments...]
"""
import os
import shutil
import subprocess
import sys
import tempfile

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>
"""


def recording_xdg_open(folder, record):
    """An xdg-open in folder that notes its argument in record."""
    path = os.path.join(folder, "xdg-open")
    with open(path, "w", encoding="utf-8") as out:
        out.write('#!/bin/sh\nprintf "%s\\n" "$1" >> "' + record + '"\n')
    os.chmod(path, 0o755)


def main():
    arguments = sys.argv[1:]
    absent = arguments[:1] == ["--absent"]
    command = arguments[1:] if absent else arguments
    scratch = tempfile.mkdtemp(prefix="file-manager-")
    record = os.path.join(scratch, "shown-items")
    opened = os.path.join(scratch, "opened-folders")
    for name in (record, opened):
        open(name, "w", encoding="utf-8").close()
    recording_xdg_open(scratch, opened)
    environment = dict(os.environ, QUARBO_SHOWN_ITEMS=record, QUARBO_OPENED_FOLDERS=opened,
                       QUARBO_FILE_MANAGER="absent" if absent else "present",
                       PATH=scratch + os.pathsep + os.environ.get("PATH", ""))
    loop = GLib.MainLoop()
    status = {"code": 1}

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        uris, _ = parameters.unpack()
        with open(record, "a", encoding="utf-8") as out:
            out.write(" ".join(uris) + "\n")
        invocation.return_value(None)

    def on_child_exit(pid, code):
        status["code"] = os.waitstatus_to_exitcode(code)
        loop.quit()

    def start_command(*_):
        child = subprocess.Popen(command, env=environment)
        GLib.child_watch_add(GLib.PRIORITY_DEFAULT, child.pid, on_child_exit)

    def on_bus(connection, name):
        node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
        connection.register_object("/org/freedesktop/FileManager1", node.interfaces[0], on_call, None, None)

    if absent:
        GLib.idle_add(start_command)
    else:
        Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE, on_bus,
                         start_command, lambda connection, name: loop.quit())
    loop.run()
    shutil.rmtree(scratch)
    return status["code"]


if __name__ == "__main__":
    sys.exit(main())
