# SPDX-License-Identifier: GPL-3.0-or-later
"""A keyring for the scenarios that answers late: owns org.freedesktop.secrets on the session bus and serves the
Secret Service calls a libsecret client makes to read an item (a plain session, a search, the secrets), but
answers none of them before `late` seconds have passed since the first call came, as a keyring that is still
being started or unlocked. Its items come from the command line as user=secret pairs (attribute "user", server
"Quorvel"). Writes one JSON line per call to the log file (created once the name is owned): the method and
when it came and was answered, never a secret.

    secrets.py LOG LATE_SECONDS [user=secret ...]
"""
import json
import sys
import time

from gi.repository import Gio, GLib

XML = """<node>
<interface name="org.freedesktop.Secret.Service">
<method name="OpenSession"><arg type="s" direction="in"/><arg type="v" direction="in"/>
<arg type="v" direction="out"/><arg type="o" direction="out"/></method>
<method name="SearchItems"><arg type="a{ss}" direction="in"/><arg type="ao" direction="out"/>
<arg type="ao" direction="out"/></method>
<method name="Unlock"><arg type="ao" direction="in"/><arg type="ao" direction="out"/><arg type="o" direction="out"/></method>
<method name="GetSecrets"><arg type="ao" direction="in"/><arg type="o" direction="in"/>
<arg type="a{o(oayays)}" direction="out"/></method>
<method name="ReadAlias"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
<property name="Collections" type="ao" access="read"/>
</interface>
<interface name="org.freedesktop.Secret.Item">
<method name="GetSecret"><arg type="o" direction="in"/><arg type="(oayays)" direction="out"/></method>
<property name="Locked" type="b" access="read"/>
<property name="Attributes" type="a{ss}" access="read"/>
<property name="Label" type="s" access="read"/>
</interface>
<interface name="org.freedesktop.Secret.Session">
<method name="Close"/>
</interface>
</node>"""

SERVICE_PATH = "/org/freedesktop/secrets"
SESSION_PATH = "/org/freedesktop/secrets/session/s1"
COLLECTION = "/org/freedesktop/secrets/collection/login"
log_path, late = sys.argv[1], float(sys.argv[2])
items = {}  # path -> (attributes, secret)
for n, pair in enumerate(sys.argv[3:]):
    user, secret = pair.split("=", 1)
    items[f"{COLLECTION}/{n + 1}"] = ({"user": user, "server": "Quorvel"}, secret)
first_call = []  # the monotonic time of the first call


def log(entry):
    entry["t"] = time.time()
    with open(log_path, "a") as f:
        f.write(json.dumps(entry) + "\n")


def matches(attributes, wanted):
    return all(attributes.get(k) == v for k, v in wanted.items() if k in ("user", "server"))


def secret_of(path):
    return GLib.Variant("(oayays)", (SESSION_PATH, b"", items[path][1].encode(), "text/plain"))


def answer(method, params):
    if method == "OpenSession":
        algorithm, _ = params.unpack()
        if algorithm != "plain":
            raise KeyError("org.freedesktop.DBus.Error.NotSupported")
        return GLib.Variant("(vo)", (GLib.Variant("s", ""), SESSION_PATH))
    if method == "SearchItems":
        (wanted,) = params.unpack()
        found = [p for p, (attributes, _) in items.items() if matches(attributes, wanted)]
        return GLib.Variant("(aoao)", (found, []))
    if method == "Unlock":
        (paths,) = params.unpack()
        return GLib.Variant("(aoo)", (paths, "/"))
    if method == "GetSecrets":
        paths, _ = params.unpack()
        return GLib.Variant("(a{o(oayays)})", ({p: secret_of(p).unpack() for p in paths if p in items},))
    if method == "ReadAlias":
        return GLib.Variant("(o)", (COLLECTION,))
    if method == "Close":
        return None
    raise KeyError("org.freedesktop.DBus.Error.UnknownMethod")


def reply(invocation, method, params, path):
    try:
        if method == "GetSecret":
            value = GLib.Variant("((oayays))", (secret_of(path).unpack(),))
        else:
            value = answer(method, params)
        invocation.return_value(value)
        log(dict(method=method, answered=True))
    except KeyError as error:
        invocation.return_dbus_error(error.args[0], method)
        log(dict(method=method, answered=False))
    return False


def on_call(conn, sender, path, iface, method, params, invocation):
    log(dict(method=method, path=path))
    if not first_call:
        first_call.append(time.monotonic())
    wait = late - (time.monotonic() - first_call[0])
    if wait > 0:
        GLib.timeout_add(int(wait * 1000), reply, invocation, method, params, path)
    else:
        reply(invocation, method, params, path)


def on_property(conn, sender, path, iface, name):
    log(dict(method="Get " + name, path=path))
    if name == "Collections":
        return GLib.Variant("ao", [COLLECTION])
    if name == "Locked":
        return GLib.Variant("b", False)
    if name == "Attributes":
        return GLib.Variant("a{ss}", items[path][0] if path in items else {})
    if name == "Label":
        return GLib.Variant("s", "Quorvel")
    return None


def on_bus(conn, name):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    interfaces = {i.name: i for i in node.interfaces}
    conn.register_object(SERVICE_PATH, interfaces["org.freedesktop.Secret.Service"], on_call, on_property, None)
    conn.register_object(SESSION_PATH, interfaces["org.freedesktop.Secret.Session"], on_call, None, None)
    for path in items:
        conn.register_object(path, interfaces["org.freedesktop.Secret.Item"], on_call, on_property, None)


def on_name(conn, name):
    log(dict(method="ready"))


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.secrets", Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                 lambda *a: sys.exit(1))
GLib.MainLoop().run()
