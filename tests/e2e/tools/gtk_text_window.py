#!/usr/bin/python3
# A GTK 3 window with an entry, a multi-line text view and a password entry. Prints its X
# window id and pid once shown; then reads commands on stdin: "focus <field>", "clear
# <field>", "dump" (each field's text as a JSON string, one line per field) and "stall
# <seconds>" (the next key press it gets keeps it busy that long, as a loaded machine keeps a
# program, so the keys behind it are read late), "refuse" (the window asks the window manager
# never to give it the keyboard: WM_HINTS input false; "accept" undoes it) and "hide"
# (unmapped), answering each
# with a line. Fields: entry, view, password.
import json
import signal
import sys
import os
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import GdkX11, GLib, Gtk  # noqa: E402,F401

window = Gtk.Window(title="Dictation target")
window.set_default_size(400, 300)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
entry = Gtk.Entry()
view = Gtk.TextView()
view.set_size_request(380, 120)
password = Gtk.Entry()
password.set_visibility(False)
for widget in (entry, view, password):
    box.pack_start(widget, False, False, 0)
window.add(box)
fields = {"entry": entry, "view": view, "password": password}
stall = [0.0]


def key_pressed(*_args):
    if stall[0]:
        time.sleep(stall[0])
        stall[0] = 0.0
    return False


def text_of(widget):
    if isinstance(widget, Gtk.TextView):
        buffer = widget.get_buffer()
        return buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
    return widget.get_text()


def command(source, _condition):
    line = source.readline()
    if not line:
        Gtk.main_quit()
        return False
    words = line.split()
    if words[:1] == ["focus"]:
        fields[words[1]].grab_focus()
        print("focused", words[1], flush=True)
    elif words[:1] == ["clear"]:
        widget = fields[words[1]]
        if isinstance(widget, Gtk.TextView):
            widget.get_buffer().set_text("")
        else:
            widget.set_text("")
        print("cleared", words[1], flush=True)
    elif words[:1] == ["dump"]:
        for name, widget in fields.items():
            print(name, json.dumps(text_of(widget), ensure_ascii=False), flush=True)
    elif words[:1] == ["refuse"]:
        window.set_accept_focus(False)
        print("refusing", flush=True)
    elif words[:1] == ["accept"]:
        window.set_accept_focus(True)
        print("accepting", flush=True)
    elif words[:1] == ["hide"]:
        window.hide()
        print("hidden", flush=True)
    elif words[:1] == ["stall"]:
        stall[0] = float(words[1])
        print("stalling", words[1], flush=True)
    return True


def shown(*_args):
    print("0x%x %d" % (window.get_window().get_xid(), os.getpid()), flush=True)
    return False


window.connect("destroy", Gtk.main_quit)
window.connect("key-press-event", key_pressed)
window.connect("map-event", shown)
window.show_all()
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, Gtk.main_quit)
Gtk.main()
