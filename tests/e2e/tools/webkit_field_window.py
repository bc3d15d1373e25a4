#!/usr/bin/python3
# A browser-like test window whose page has a focused text field: a GTK 3 window whose
# WM_CLASS is a browser's, holding a WebKitGTK view with the keyboard, its page loaded from
# text under the address given as $1 with the field focused. Prints the window's X id
# once the page has loaded; runs until terminated.
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GdkX11, GLib, Gtk, WebKit2  # noqa: E402,F401

address = sys.argv[1]
# WM_CLASS "firefox-esr", a browser the counterpart table knows.
GLib.set_prgname("firefox-esr")
window = Gtk.Window(title="Document")
window.set_default_size(640, 480)
view = WebKit2.WebView()
window.add(view)


def loaded(_view, event):
    if event == WebKit2.LoadEvent.FINISHED:
        view.grab_focus()
        view.run_javascript("document.getElementById('field').focus()", None, None, None)
        print("0x%x" % window.get_window().get_xid(), flush=True)


view.connect("load-changed", loaded)
view.load_html("<html><body><h1>Document</h1><input id='field' type='text' autofocus></body></html>", address)
window.connect("destroy", Gtk.main_quit)
window.show_all()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, Gtk.main_quit)
Gtk.main()
