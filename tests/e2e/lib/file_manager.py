"""Fake file manager on the session bus: owns org.freedesktop.FileManager1 and appends every call
it receives to LOG as one JSON line ({"method", "uris", "startup"}).

usage: file_manager.py LOG
Prints "READY" once it owns the name; ends on SIGTERM.
"""
import json
import signal
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

LOG = sys.argv[1]
XML = """<node><interface name='org.freedesktop.FileManager1'>
<method name='ShowItems'><arg type='as' name='URIs' direction='in'/><arg type='s' name='StartupId' direction='in'/></method>
<method name='ShowFolders'><arg type='as' name='URIs' direction='in'/><arg type='s' name='StartupId' direction='in'/></method>
<method name='ShowItemProperties'><arg type='as' name='URIs' direction='in'/><arg type='s' name='StartupId' direction='in'/></method>
</interface></node>"""


def on_call(_conn, _sender, _path, _iface, method, params, invocation):
    uris, startup = params.unpack()
    with open(LOG, "a") as log:
        log.write(json.dumps({"method": method, "uris": list(uris), "startup": startup}) + "\n")
    invocation.return_value(None)


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
node = Gio.DBusNodeInfo.new_for_xml(XML)
bus.register_object("/org/freedesktop/FileManager1", node.interfaces[0], on_call, None, None)
# 4: do not queue; 1: now the primary owner
reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                      GLib.Variant("(su)", ("org.freedesktop.FileManager1", 4)), GLib.VariantType("(u)"),
                      Gio.DBusCallFlags.NONE, 5000, None)
if reply.unpack()[0] != 1:
    sys.exit("org.freedesktop.FileManager1 is owned already")
loop = GLib.MainLoop()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
print("READY", flush=True)
loop.run()
