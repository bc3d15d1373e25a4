#!/usr/bin/python3
"""Works the app's tray menu over D-Bus as a tray host does: finds the StatusNotifierItem
that registered last in the watcher mock's log (TRAY_WATCHER_LOG), reads its
com.canonical.dbusmenu menu, opens submenus (AboutToShow) and clicks entries (Event
"clicked").

tray_menu.py show SUBMENU        prints the submenu's entries, one a line: the label, with
                                 " [x]" or " [ ]" for a checkmark toggle, "-" for a separator
tray_menu.py click LABEL...      opens each submenu on the way and clicks the last entry
Exits 1 with a message when the item or an entry is not there.
"""
import os
import re
import sys

import dbus

MENU = "com.canonical.dbusmenu"


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def menu():
    bus = dbus.SessionBus()
    with open(os.environ["TRAY_WATCHER_LOG"]) as log:
        registered = re.findall(r'RegisterStatusNotifierItem "([^"]*)"', log.read())
    if not registered:
        fail("no tray item registered")
    # A service name (the item at /StatusNotifierItem) or an object path of the caller.
    service, path = registered[-1], "/StatusNotifierItem"
    if service.startswith("/"):
        fail("the item registered by path only: " + service)
    item = bus.get_object(service, path)
    menu_path = item.Get("org.kde.StatusNotifierItem", "Menu", dbus_interface="org.freedesktop.DBus.Properties")
    return dbus.Interface(bus.get_object(service, menu_path), MENU)


def children(m, parent):
    _, layout = m.GetLayout(parent, 1, dbus.Array([], signature="s"))
    return [(int(c[0]), dict(c[1])) for c in layout[2]]


def label(props):
    return str(props.get("label", "")).replace("_", "")


def find(m, parent, wanted):
    for ident, props in children(m, parent):
        if label(props) == wanted:
            return ident
    fail("no entry %r among %r" % (wanted, [label(p) for _, p in children(m, parent)]))


def open_path(m, labels):
    parent = 0
    for wanted in labels:
        parent = find(m, parent, wanted)
        m.AboutToShow(parent)
    return parent


def main():
    m = menu()
    if sys.argv[1] == "show":
        parent = open_path(m, sys.argv[2:])
        for _, props in children(m, parent):
            if props.get("type") == "separator":
                print("-")
            elif props.get("toggle-type") == "checkmark":
                print("%s [%s]" % (label(props), "x" if int(props.get("toggle-state", 0)) == 1 else " "))
            else:
                print(label(props))
    elif sys.argv[1] == "click":
        parent = open_path(m, sys.argv[2:-1])
        ident = find(m, parent, sys.argv[-1])
        m.Event(ident, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0))
    else:
        fail("unknown command " + sys.argv[1])


if __name__ == "__main__":
    main()
