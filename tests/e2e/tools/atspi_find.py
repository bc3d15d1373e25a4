#!/usr/bin/python3
"""Finds an accessible of a running app over AT-SPI, as a screen reader sees it.

    atspi_find.py <app name> <accessible name> [extents|press]

extents prints "x y width height" on the screen; press runs its first action. Exits 1
when nothing of that name is found. With ATSPI_WINDOW set, only the app's window of that
name is searched. Hidden parts of the tree (a tab not shown) are skipped, as a screen
reader skips them: every node costs the app a round trip, and a busy app answers slowly.
Needs python3-dbus (Debian's python3).
"""
import os
import sys

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
STATE_VISIBLE = 30


def a11y_bus():
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
    return dbus.bus.BusConnection(address)


def prop(obj, name):
    return obj.Get(ACCESSIBLE, name, dbus_interface="org.freedesktop.DBus.Properties")


def children(bus, ref):
    name, path = ref
    obj = bus.get_object(name, path)
    return [tuple(child) for child in obj.GetChildren(dbus_interface=ACCESSIBLE)]


def visible(obj):
    low, high = obj.GetState(dbus_interface=ACCESSIBLE)[:2]
    return bool((int(high) << 32 | int(low)) >> STATE_VISIBLE & 1)


def find(bus, ref, wanted, depth=0):
    if depth > 40:
        return None
    obj = bus.get_object(*ref)
    try:
        if depth and not visible(obj):
            return None
        if str(prop(obj, "Name")) == wanted:
            return obj
        kids = children(bus, ref)
    except dbus.DBusException:
        return None
    for child in kids:
        found = find(bus, child, wanted, depth + 1)
        if found is not None:
            return found
    return None


def main():
    app_name, wanted = sys.argv[1], sys.argv[2]
    what = sys.argv[3] if len(sys.argv) > 3 else "extents"
    bus = a11y_bus()
    for app in children(bus, ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")):
        try:
            if str(prop(bus.get_object(*app), "Name")) != app_name:
                continue
        except dbus.DBusException:
            continue
        window = os.environ.get("ATSPI_WINDOW")
        roots = [app]
        if window:
            roots = []
            for ref in children(bus, app):
                try:
                    if str(prop(bus.get_object(*ref), "Name")) == window:
                        roots.append(ref)
                except dbus.DBusException:
                    pass
        found = None
        for root in roots:
            found = find(bus, root, wanted)
            if found is not None:
                break
        if found is None:
            continue
        if what == "press":
            found.DoAction(0, dbus_interface="org.a11y.atspi.Action")
        else:
            x, y, w, h = found.GetExtents(dbus.UInt32(0), dbus_interface="org.a11y.atspi.Component")
            print(int(x), int(y), int(w), int(h))
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
