# SPDX-License-Identifier: GPL-3.0-or-later
"""A notification server for the scenarios: owns org.freedesktop.Notifications on the session bus and writes
one JSON line per call it receives to the file named on its command line (created once the name is owned).
A second argument makes it a slow server: it answers each call that many seconds after it came."""
import json
import sys
import time

from gi.repository import Gio, GLib

XML = """<node><interface name="org.freedesktop.Notifications">
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
<method name="CloseNotification"><arg type="u" direction="in"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
<signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
<signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>"""

log_path = sys.argv[1]
delay_ms = round(float(sys.argv[2]) * 1000) if len(sys.argv) > 2 else 0
next_id = [0]


def log(entry):
    entry["t"] = time.time()
    with open(log_path, "a") as f:
        f.write(json.dumps(entry) + "\n")


def on_call(conn, sender, path, iface, method, params, invocation):
    if delay_ms:
        GLib.timeout_add(delay_ms, answer, method, params, invocation)
    else:
        answer(method, params, invocation)


def answer(method, params, invocation):
    """Answers one call; False, so that a delayed answer's timer fires once."""
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("qvscen-notifyd", "quorvel", "1.0", "1.2")))
    elif method == "Notify":
        app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
        next_id[0] += 1
        log(dict(method="Notify", app=app, summary=summary, body=body, actions=actions, id=next_id[0]))
        invocation.return_value(GLib.Variant("(u)", (next_id[0],)))
    elif method == "CloseNotification":
        log(dict(method="CloseNotification", id=params.unpack()[0]))
        invocation.return_value(None)
    return False


def on_bus(conn, name):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    conn.register_object("/org/freedesktop/Notifications", node.interfaces[0], on_call, None, None)


def on_name(conn, name):
    log(dict(method="ready"))


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE, on_bus,
                 on_name, lambda *a: sys.exit(1))
GLib.MainLoop().run()
