# Holds the accessibility bus's service (org.a11y.Bus) on the session bus,
# as the desktop's bus launcher does with accessibility on: with ADDRESS,
# GetAddress answers it and IsEnabled is true; without, nothing is ever
# answered. Prints "ready" once the name is held.
# Usage: accessibility-bus.py [ADDRESS]
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

if len(sys.argv) < 2:
    bus = dbus.SessionBus()
    bus.request_name("org.a11y.Bus", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    print("ready", flush=True)
    signal.pause()

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


class Launcher(dbus.service.Object):
    @dbus.service.method("org.a11y.Bus", out_signature="s")
    def GetAddress(self):
        return sys.argv[1]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return dbus.Boolean(name == "IsEnabled")


name = dbus.service.BusName("org.a11y.Bus", bus, do_not_queue=True)
launcher = Launcher(bus, "/org/a11y/bus")
print("ready", flush=True)
GLib.MainLoop().run()
