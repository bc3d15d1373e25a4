#!/usr/bin/python3
"""A media player on the session bus that speaks enough MPRIS for the notch: the root
interface (DesktopEntry), the Player interface's properties and methods, and
PropertiesChanged when it plays or pauses. Every method call is written to the log; with
--stamps it is also printed as "<method> <CLOCK_MONOTONIC ns>" when it arrives. It prints
"ready" once it owns its name, and takes commands line by line on its standard input
(answering "done <command>"):

  title T         a new title (Metadata changes)
  burst N         N title changes in a row, "Take 1" … "Take N"
  pause | play    PlaybackStatus changes
  seeked P        the playhead jumps to P µs (Seeked)
  art URL         a new mpris:artUrl
  quit            leaves the bus

fake_player.py NAME DESKTOP_ENTRY TITLE LENGTH_S LOG [--url U] [--text T] [--art U]
               [--artist A]... [--paused] [--stamps]
"""
import argparse
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

ROOT = "org.mpris.MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
PROPS = "org.freedesktop.DBus.Properties"
TRACK = "/org/example/track/1"


class Player(dbus.service.Object):
    def __init__(self, bus, args):
        super().__init__(bus, "/org/mpris/MediaPlayer2")
        self.args = args
        self.title = args.title
        self.status = "Paused" if args.paused else "Playing"
        self.position = 0

    def log(self, line):
        if self.args.stamps and line != "ready":
            print("%s %d" % (line.split(" ")[0], time.monotonic_ns()), flush=True)
        with open(self.args.log, "a") as f:
            f.write(line + "\n")

    def metadata(self):
        m = {
            "mpris:trackid": dbus.ObjectPath(TRACK),
            "xesam:title": self.title,
            "xesam:artist": dbus.Array(self.args.artist or ["Sigur Rós"], signature="s"),
            "xesam:album": "Ágætis byrjun",
            "mpris:length": dbus.Int64(int(self.args.length * 1000000)),
        }
        if self.args.url:
            m["xesam:url"] = self.args.url
        if self.args.text:
            m["xesam:asText"] = self.args.text
        if self.args.art:
            m["mpris:artUrl"] = self.args.art
        return dbus.Dictionary(m, signature="sv")

    def player_props(self):
        return dbus.Dictionary({
            "PlaybackStatus": self.status,
            "Metadata": self.metadata(),
            "Position": dbus.Int64(self.position),
            "Rate": dbus.Double(1.0),
            "CanControl": True,
            "CanPlay": True,
            "CanPause": True,
            "CanSeek": True,
            "CanGoNext": True,
            "CanGoPrevious": True,
        }, signature="sv")

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == ROOT:
            if name == "DesktopEntry":
                return self.args.desktop_entry
            if name == "Identity":
                return "Fake player"
        if interface == PLAYER:
            return self.player_props()[name]
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface == PLAYER:
            return self.player_props()
        if interface == ROOT:
            return {"DesktopEntry": self.args.desktop_entry, "Identity": "Fake player"}
        return {}

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.signal(PLAYER, signature="x")
    def Seeked(self, position):
        pass

    def set_status(self, status):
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

    @dbus.service.method(PLAYER, in_signature="x")
    def Seek(self, offset):
        self.log("Seek %d" % offset)

    @dbus.service.method(PLAYER, in_signature="ox")
    def SetPosition(self, track, position):
        self.log("SetPosition %s %d" % (track, position))
        if track == TRACK:
            self.position = int(position)


    def command(self, line):
        verb, _, rest = line.partition(" ")
        if verb == "title":
            self.title = rest
            self.PropertiesChanged(PLAYER, {"Metadata": self.metadata()}, [])
        elif verb == "burst":
            for i in range(1, int(rest) + 1):
                self.title = "Take %d" % i
                self.PropertiesChanged(PLAYER, {"Metadata": self.metadata()}, [])
        elif verb in ("pause", "play"):
            self.position += 1000
            self.set_status("Paused" if verb == "pause" else "Playing")
        elif verb == "seeked":
            self.position = int(rest)
            self.Seeked(dbus.Int64(self.position))
        elif verb == "art":
            self.args.art = rest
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
    parser.add_argument("--url")
    parser.add_argument("--text")
    parser.add_argument("--art")
    parser.add_argument("--artist", action="append")
    parser.add_argument("--paused", action="store_true")
    parser.add_argument("--stamps", action="store_true")
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    player = Player(bus, args)
    name = dbus.service.BusName("org.mpris.MediaPlayer2." + args.name, bus)
    player.log("ready")

    def on_input(source, condition):
        line = sys.stdin.readline()
        if not line:
            # No one steers this player (its input is closed): it plays on.
            return False
        player.command(line.rstrip("\n"))
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
