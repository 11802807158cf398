# SPDX-License-Identifier: GPL-3.0-or-later
"""The desktop's settings portal for the scenarios, as a desktop with a light/dark switch has it: owns
org.freedesktop.portal.Desktop on the session bus and answers org.freedesktop.portal.Settings for
"org.freedesktop.appearance" "color-scheme" (0 no preference, 1 dark, 2 light). The user's switch is the call
org.quorvel.scenario.Switch.SetColorScheme(u): the portal keeps the new value and emits SettingChanged, as a
desktop does. The file named on the command line is created once the name is owned."""
import sys

from gi.repository import Gio, GLib

XML = """<node>
<interface name="org.freedesktop.portal.Settings">
<method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
<method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
<method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
<signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
<property name="version" type="u" access="read"/>
</interface>
<interface name="org.quorvel.scenario.Switch">
<method name="SetColorScheme"><arg type="u" direction="in"/></method>
</interface>
</node>"""

PATH = "/org/freedesktop/portal/desktop"
GROUP, KEY = "org.freedesktop.appearance", "color-scheme"
ready_path = sys.argv[1]
scheme = [int(sys.argv[2]) if len(sys.argv) > 2 else 2]


def on_call(conn, sender, path, iface, method, params, invocation):
    if method in ("Read", "ReadOne"):
        group, key = params.unpack()
        if (group, key) != (GROUP, KEY):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such setting")
            return
        value = GLib.Variant("u", scheme[0])
        # Read answers with the value in a variant of its own, ReadOne with the value itself.
        inner = GLib.Variant("v", value) if method == "Read" else value
        invocation.return_value(GLib.Variant("(v)", (inner,)))
    elif method == "ReadAll":
        invocation.return_value(GLib.Variant("(a{sa{sv}})", ({GROUP: {KEY: GLib.Variant("u", scheme[0])}},)))
    elif method == "SetColorScheme":
        scheme[0] = params.unpack()[0]
        conn.emit_signal(None, PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                         GLib.Variant("(ssv)", (GROUP, KEY, GLib.Variant("u", scheme[0]))))
        invocation.return_value(None)


def on_property(conn, sender, path, iface, name):
    return GLib.Variant("u", 2)


def on_bus(conn, name):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    for interface in node.interfaces:
        conn.register_object(PATH, interface, on_call, on_property, None)


def on_name(conn, name):
    open(ready_path, "w").close()


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE, on_bus,
                 on_name, lambda *a: sys.exit(1))
GLib.MainLoop().run()
