#!/usr/bin/env bash
# A tray that starts after the app, as at many logins: a real StatusNotifierWatcher and a
# gtk tray host (status-notifier-watcher, gtk-sni-tray-standalone). The app's item
# registers with it once, and names its installed icon (IconName) for the host to look up.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the watcher and the app's single-instance name live there.
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
e2e_sandbox
TRAY_PIDS=()
trap 'stop_orbly; for p in "${TRAY_PIDS[@]}"; do kill "$p" 2>/dev/null; done; stop_desktop; rm -rf "$E2E_DIR"' EXIT
start_desktop none
command -v status-notifier-watcher >/dev/null || fail "no status-notifier-watcher (haskell-status-notifier-item-utils)"
command -v gtk-sni-tray-standalone >/dev/null || fail "no gtk-sni-tray-standalone (haskell-gtk-sni-tray-utils)"

# The icon where an install for this user puts it.
mkdir -p "$XDG_DATA_HOME/icons/hicolor/scalable/apps"
cp "$build/share/icons/hicolor/scalable/apps/app.corvana.orbly.svg" "$XDG_DATA_HOME/icons/hicolor/scalable/apps/"

start_orbly
wait_for_log "panel placed" 30 || { cat "$E2E_DIR/orbly.log"; fail "the app did not start"; }

# The desktop's tray comes later.
status-notifier-watcher >"$E2E_DIR/watcher.log" 2>&1 &
TRAY_PIDS+=($!)
wait_until "gdbus introspect --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher >/dev/null 2>&1" 30 \
    || { cat "$E2E_DIR/watcher.log"; fail "the watcher did not start"; }
gtk-sni-tray-standalone --bottom >"$E2E_DIR/host.log" 2>&1 &
TRAY_PIDS+=($!)

# The watcher's items, one a line, and each item's IconName.
items() {
    timeout 20 /usr/bin/python3 - <<'PY'
import dbus
bus = dbus.SessionBus()
watcher = bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
props = dbus.Interface(watcher, "org.freedesktop.DBus.Properties")
for entry in props.Get("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"):
    entry = str(entry)
    service, _, path = entry.partition("/")
    item = bus.get_object(service, "/" + path if path else "/StatusNotifierItem")
    name = dbus.Interface(item, "org.freedesktop.DBus.Properties").Get("org.kde.StatusNotifierItem", "IconName")
    print(entry, str(name))
PY
}
wait_until '[ -n "$(items)" ]' 30 || { cat "$E2E_DIR/watcher.log" "$E2E_DIR/orbly.log"; fail "the tray item never registered with the late tray"; }
# Give a second registration, were there one, time to arrive.
wait_until '[ "$(items | wc -l)" -gt 1 ]' 5
listed=$(items)
echo "watcher lists: $listed"
[ "$(printf '%s\n' "$listed" | wc -l)" = 1 ] || fail "the tray lists $(printf '%s\n' "$listed" | wc -l) items for one app"
[ "${listed##* }" = app.corvana.orbly ] || fail "the item names no installed icon: $listed"
kill -0 "${TRAY_PIDS[1]}" || { cat "$E2E_DIR/host.log"; fail "the tray host ended"; }

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
