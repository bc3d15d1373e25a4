#!/usr/bin/python3
"""An MPRIS player on the session bus, steered line by line on its standard input:

  title T         a new title (Metadata changes)
  burst N         N title changes in a row, "Take 1" … "Take N"
  pause | play    PlaybackStatus changes
  seeked P        the playhead jumps to P µs (Seeked)
  art URL         a new mpris:artUrl
  quit            leaves the bus

Its method calls are appended to the log, one line each ("PlayPause",
"SetPosition <track> <µs>"). It prints "ready" once it owns its name; with --stamps it also prints each call as
"<method> <CLOCK_MONOTONIC ns>" when it arrives.

fake_player.py NAME DESKTOP_ENTRY TITLE LENGTH_S LOG [--art URL] [--paused] [--position µs] [--stamps]
"""
import argparse
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PLAYER = "org.mpris.MediaPlayer2.Player"
PROPS = "org.freedesktop.DBus.Properties"
TRACK = "/org/example/track/1"


class Player(dbus.service.Object):
    def __init__(self, bus, args):
        super().__init__(bus, "/org/mpris/MediaPlayer2")
        self.args = args
        self.title = args.title
        self.art = args.art
        self.status = "Paused" if args.paused else "Playing"
        self.position = args.position
        self.started = time.monotonic()

    def log(self, line):
        if self.args.stamps:
            print("%s %d" % (line.split(" ")[0], time.monotonic_ns()), flush=True)
        with open(self.args.log, "a") as f:
            f.write(line + "\n")

    def current_position(self):
        if self.status == "Playing":
            return self.position + int((time.monotonic() - self.started) * 1000000)
        return self.position

    def metadata(self):
        m = {
            "mpris:trackid": dbus.ObjectPath(TRACK),
            "xesam:title": self.title,
            "xesam:artist": dbus.Array(["Sigur Rós", "Amiina"], signature="s"),
            "xesam:album": "Ágætis byrjun",
            "mpris:length": dbus.Int64(int(self.args.length * 1000000)),
        }
        if self.art:
            m["mpris:artUrl"] = self.art
        return dbus.Dictionary(m, signature="sv")

    def props(self):
        return dbus.Dictionary({
            "PlaybackStatus": self.status,
            "Metadata": self.metadata(),
            "Position": dbus.Int64(self.current_position()),
            "Rate": dbus.Double(1.0),
            "CanControl": True,
            "CanSeek": True,
        }, signature="sv")

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == "org.mpris.MediaPlayer2" and name == "DesktopEntry":
            return self.args.desktop_entry
        if interface == PLAYER and name in self.props():
            return self.props()[name]
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface == PLAYER:
            return self.props()
        if interface == "org.mpris.MediaPlayer2":
            return {"DesktopEntry": self.args.desktop_entry, "Identity": "Fake player"}
        return {}

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.signal(PLAYER, signature="x")
    def Seeked(self, position):
        pass

    def set_status(self, status):
        self.position = self.current_position()
        self.started = time.monotonic()
        self.status = status
        self.PropertiesChanged(PLAYER, {"PlaybackStatus": status}, [])

    @dbus.service.method(PLAYER)
    def PlayPause(self):
        self.log("PlayPause")
        self.set_status("Paused" if self.status == "Playing" else "Playing")

    @dbus.service.method(PLAYER)
    def Next(self):
        self.log("Next")

    @dbus.service.method(PLAYER)
    def Previous(self):
        self.log("Previous")

    @dbus.service.method(PLAYER, in_signature="ox")
    def SetPosition(self, track, position):
        self.log("SetPosition %s %d" % (track, position))

    def command(self, line):
        words = line.split(" ", 1)
        verb, rest = words[0], (words[1] if len(words) > 1 else "")
        if verb == "title":
            self.title = rest
            self.PropertiesChanged(PLAYER, {"Metadata": self.metadata()}, [])
        elif verb == "burst":
            for i in range(1, int(rest) + 1):
                self.title = "Take %d" % i
                self.PropertiesChanged(PLAYER, {"Metadata": self.metadata()}, [])
        elif verb == "pause":
            self.set_status("Paused")
        elif verb == "play":
            self.set_status("Playing")
        elif verb == "seeked":
            self.position = int(rest)
            self.started = time.monotonic()
            self.Seeked(dbus.Int64(self.position))
        elif verb == "art":
            self.art = rest
            self.PropertiesChanged(PLAYER, {"Metadata": self.metadata()}, [])
        elif verb == "quit":
            sys.exit(0)
        print("done " + verb, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("name")
    parser.add_argument("desktop_entry")
    parser.add_argument("title")
    parser.add_argument("length", type=float)
    parser.add_argument("log")
    parser.add_argument("--art")
    parser.add_argument("--paused", action="store_true")
    parser.add_argument("--position", type=int, default=0)
    parser.add_argument("--stamps", action="store_true")
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    player = Player(bus, args)
    name = dbus.service.BusName("org.mpris.MediaPlayer2." + args.name, bus)
    loop = GLib.MainLoop()

    def on_input(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        player.command(line.rstrip("\n"))
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    print("ready", flush=True)
    loop.run()
    del name


if __name__ == "__main__":
    sys.exit(main())
