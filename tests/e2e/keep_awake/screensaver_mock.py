#!/usr/bin/python3
"""The desktop's screen saver on the session bus, as far as keeping the display awake
goes: org.freedesktop.ScreenSaver's Inhibit (cookies 42, 43, …) and UnInhibit. Every call
is written to the log as "Inhibit <application> <reason> <cookie>" or "UnInhibit <cookie>".
It prints "ready" once it owns its name.

screensaver_mock.py LOG
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.log_path = log
        self.next_cookie = 42

    def log(self, line):
        with open(self.log_path, "a") as f:
            f.write(line + "\n")

    @dbus.service.method(NAME, in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        cookie = self.next_cookie
        self.next_cookie += 1
        self.log("Inhibit %s %s %d" % (application, reason, cookie))
        return dbus.UInt32(cookie)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        self.log("UnInhibit %d" % cookie)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    saver = ScreenSaver(bus, sys.argv[1])
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del saver, name


if __name__ == "__main__":
    main()
