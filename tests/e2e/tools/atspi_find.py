#!/usr/bin/python3
"""Finds an accessible of a running app over AT-SPI, as a screen reader sees it.

    atspi_find.py <app name> <accessible name> [extents|press|siblings|focused|watch SECONDS|starting SECONDS]

extents prints "x y width height" on the screen; press runs its first action; focused
exits 0 only when an accessible of that name has the keyboard focus; siblings
prints "name<TAB>description" of each visible child of its parent (itself among them, in
order, one a line); watch
prints "shown" and then "gone" as the accessible comes and goes within SECONDS; starting
takes the name as the start of one and prints "shown <whole name>" once a visible
accessible so named shows within SECONDS, looking quickly enough to see one that stays
only a few seconds. Exits 1
when nothing of that name is found (or, watching, when it did not come and go). With
ATSPI_WINDOW set, only the app's window of that name is searched. Hidden parts of the tree
(a tab not shown) are skipped, as a screen reader skips them: every node costs the app a
round trip, and a busy app answers slowly.
Needs python3-dbus (Debian's python3).
"""
import os
import sys
import time

import dbus
import dbus.lowlevel

ACCESSIBLE = "org.a11y.atspi.Accessible"
STATE_FOCUSED = 12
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


def has_state(obj, state):
    low, high = obj.GetState(dbus_interface=ACCESSIBLE)[:2]
    return bool((int(high) << 32 | int(low)) >> state & 1)


def visible(obj):
    return has_state(obj, STATE_VISIBLE)


def replies(bus, calls):
    """Sends every call (name, path, interface, method, signature, arguments) at once and then
    collects the replies in order, None for an error. A busy app answers the requests that
    wait for it together; asked one at a time, each waits its own turn."""
    results = [None] * len(calls)
    pending = []
    for index, (name, path, interface, method, signature, arguments) in enumerate(calls):
        message = dbus.lowlevel.MethodCallMessage(name, path, interface, method)
        if signature:
            message.append(*arguments, signature=signature)

        def done(reply, index=index):
            if isinstance(reply, dbus.lowlevel.MethodReturnMessage):
                results[index] = reply.get_args_list()

        pending.append(bus.send_message_with_reply(message, done, 30))
    for call in pending:
        call.block()
    return results


def visible_tree(bus, ref):
    """(place, name, ref, states) of the accessible and of each visible one under it (to 40 levels),
    the place being the child indices that lead to it, so that sorted places follow the tree
    in reading order. Walked a level at a time, each level's questions asked at once: a busy
    app answers a whole level in about the time one question takes, quick enough to see a
    control that shows for a few seconds."""
    found = []
    level = [((), tuple(ref))]
    while level:
        calls = []
        for _place, (name, path) in level:
            calls += [(name, path, ACCESSIBLE, "GetState", None, ()),
                      (name, path, "org.freedesktop.DBus.Properties", "Get", "ss", (ACCESSIBLE, "Name")),
                      (name, path, ACCESSIBLE, "GetChildren", None, ())]
        answers = replies(bus, calls)
        below = []
        for index, (place, node) in enumerate(level):
            state, name, kids = answers[3 * index:3 * index + 3]
            if state is None or name is None:
                continue
            low, high = state[0][:2]
            states = int(high) << 32 | int(low)
            if place and not states >> STATE_VISIBLE & 1:
                continue
            found.append((place, str(name[0]), node, states))
            if kids is not None and len(place) < 40:
                below += [(place + (i,), (str(kid[0]), str(kid[1]))) for i, kid in enumerate(kids[0])]
        level = below
    return found


def visible_names(bus, ref):
    """The names of the accessible and of the visible ones under it (see visible_tree)."""
    return [name for _place, name, _ref, _states in visible_tree(bus, ref)]


def find(bus, ref, wanted, focused=False):
    """The first visible accessible of that name in reading order (and with the keyboard
    focus when asked), or None."""
    matches = sorted((place, node) for place, name, node, states in visible_tree(bus, ref)
                     if name == wanted and (not focused or states >> STATE_FOCUSED & 1))
    return bus.get_object(*matches[0][1]) if matches else None


def lookup(bus, app_name, wanted, focused=False):
    try:
        apps = children(bus, ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"))
    except dbus.DBusException:
        return None
    window = os.environ.get("ATSPI_WINDOW")
    for app in apps:
        try:
            if str(prop(bus.get_object(*app), "Name")) != app_name:
                continue
            roots = [app]
            if window:
                roots = [ref for ref in children(bus, app) if named(bus, ref, window)]
        except dbus.DBusException:
            continue
        for root in roots:
            found = find(bus, root, wanted, focused)
            if found is not None:
                return found
    return None


def named(bus, ref, name):
    try:
        return str(prop(bus.get_object(*ref), "Name")) == name
    except dbus.DBusException:
        return False


def starting(bus, app_name, prefix, seconds):
    """Prints the first visible name under the app's windows that starts with prefix."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            apps = children(bus, ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"))
        except dbus.DBusException:
            apps = []
        for app in apps:
            try:
                if str(prop(bus.get_object(*app), "Name")) != app_name:
                    continue
                windows = children(bus, app)
            except dbus.DBusException:
                continue
            for window in windows:
                for name in visible_names(bus, window):
                    if name.startswith(prefix):
                        print("shown", name, flush=True)
                        return 0
        time.sleep(0.05)
    return 1


def watch(bus, app_name, wanted, seconds):
    """Sees a short-lived accessible come and go: one process polling, so that no start-up
    of a new look-up falls between its showing and its leaving."""
    deadline = time.monotonic() + seconds
    seen = False
    while time.monotonic() < deadline:
        shown = lookup(bus, app_name, wanted) is not None
        if shown and not seen:
            seen = True
            print("shown", flush=True)
        elif seen and not shown:
            print("gone", flush=True)
            return 0
        time.sleep(0.05)
    return 1


def main():
    app_name, wanted = sys.argv[1], sys.argv[2]
    what = sys.argv[3] if len(sys.argv) > 3 else "extents"
    bus = a11y_bus()
    if what == "watch":
        return watch(bus, app_name, wanted, float(sys.argv[4]))
    if what == "starting":
        return starting(bus, app_name, wanted, float(sys.argv[4]))
    found = lookup(bus, app_name, wanted, what == "focused")
    if found is None:
        return 1
    if what == "focused":
        return 0
    if what == "press":
        found.DoAction(0, dbus_interface="org.a11y.atspi.Action")
    elif what == "siblings":
        parent = tuple(prop(found, "Parent"))
        for ref in children(bus, parent):
            obj = bus.get_object(*ref)
            if visible(obj):
                print("%s\t%s" % (prop(obj, "Name"), prop(obj, "Description")))
    else:
        x, y, w, h = found.GetExtents(dbus.UInt32(0), dbus_interface="org.a11y.atspi.Component")
        print(int(x), int(y), int(w), int(h))
    return 0


if __name__ == "__main__":
    sys.exit(main())
