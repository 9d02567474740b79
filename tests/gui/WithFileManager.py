#!/usr/bin/env python3
"""Runs a command beside a stand-in for the desktop's file manager.

The stand-in owns org.freedesktop.FileManager1 on the session bus (the test's
own, from dbus-run-session) and writes each ShowItems call it gets as one
line, its URIs separated by spaces, to the file named in QUARBO_SHOWN_ITEMS,
which the command is given. Exits with the command's status.
Usage: WithFileManager.py <command> [arguments...]
"""
import os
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


def main():
    record = tempfile.NamedTemporaryFile(prefix="shown-items-", delete=False)
    record.close()
    loop = GLib.MainLoop()
    status = {"code": 1}

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        uris, _ = parameters.unpack()
        with open(record.name, "a", encoding="utf-8") as out:
            out.write(" ".join(uris) + "\n")
        invocation.return_value(None)

    def on_child_exit(pid, code):
        status["code"] = os.waitstatus_to_exitcode(code)
        loop.quit()

    def start_command(connection, name):
        child = subprocess.Popen(sys.argv[1:], env=dict(os.environ, QUARBO_SHOWN_ITEMS=record.name))
        GLib.child_watch_add(GLib.PRIORITY_DEFAULT, child.pid, on_child_exit)

    def on_bus(connection, name):
        node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
        connection.register_object("/org/freedesktop/FileManager1", node.interfaces[0], on_call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE, on_bus,
                     start_command, lambda connection, name: loop.quit())
    loop.run()
    os.unlink(record.name)
    return status["code"]


if __name__ == "__main__":
    sys.exit(main())
