#!/usr/bin/python3
# A browser-like test window: a GTK 3 window whose WM_CLASS is a browser's, holding a
# WebKitGTK view with a page loaded from text under the address given as $1. Prints the
# window's X id once the page has loaded; runs until terminated.
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GdkX11, GLib, Gtk, WebKit2  # noqa: E402

address = sys.argv[1]
# WM_CLASS "firefox-esr", a browser the counterpart table knows.
GLib.set_prgname("firefox-esr")
window = Gtk.Window(title="Meeting")
window.set_default_size(640, 480)
view = WebKit2.WebView()
window.add(view)


def loaded(_view, event):
    if event == WebKit2.LoadEvent.FINISHED:
        print("0x%x" % window.get_window().get_xid(), flush=True)


view.connect("load-changed", loaded)
view.load_html("<html><body><h1>Meeting</h1><p>In the call.</p></body></html>", address)
window.connect("destroy", Gtk.main_quit)
window.show_all()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, Gtk.main_quit)
Gtk.main()
