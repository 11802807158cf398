# SPDX-License-Identifier: GPL-3.0-or-later
"""A desktop service that the bus starts on demand and that never answers, as a keyring or a portal that hangs:
takes the name given on its command line and drops every call it receives, writing one JSON line per event
(its start, each call) to the log file named second. A caller waits for its own time-out."""
import json
import sys
import time

from gi.repository import Gio, GLib

name, log_path = sys.argv[1], sys.argv[2]


def log(entry):
    entry.update(service=name, t=time.time())
    with open(log_path, "a") as f:
        f.write(json.dumps(entry) + "\n")


def on_message(conn, message, incoming):
    if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL:
        log(dict(event="call", sender=message.get_sender(), path=message.get_path(),
                 interface=message.get_interface(), member=message.get_member()))
        return None  # dropped: no answer, no error
    return message


def on_bus(conn, _name):
    conn.add_filter(on_message)


log(dict(event="started"))
Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, on_bus, None, lambda *a: sys.exit(1))
GLib.MainLoop().run()
