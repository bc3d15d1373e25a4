#!/usr/bin/env bash
# A tray host that starts after the app, as at many logins: the app's tray item
# registers with it once it is there (a StatusNotifierWatcher from python3-dbusmock,
# which logs the registration).
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the watcher and the app's single-instance name live there.
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
e2e_sandbox
MOCK_PID=
trap 'stop_orbly; [ -n "$MOCK_PID" ] && kill "$MOCK_PID" 2>/dev/null; stop_desktop; rm -rf "$E2E_DIR"' EXIT
start_desktop none

start_orbly
wait_for_log "panel placed" 30 || { cat "$E2E_DIR/orbly.log"; fail "the app did not start"; }

# The desktop's tray comes later.
watcher=(gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher)
/usr/bin/python3 -m dbusmock org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.kde.StatusNotifierWatcher \
    >"$E2E_DIR/watcher.log" 2>&1 &
MOCK_PID=$!
wait_until "${watcher[*]} --method org.freedesktop.DBus.Introspectable.Introspect >/dev/null 2>&1" 30 \
    || fail "the watcher did not start"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddMethod org.kde.StatusNotifierWatcher \
    RegisterStatusNotifierItem s '' '' >/dev/null || fail "no RegisterStatusNotifierItem"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddMethod org.kde.StatusNotifierWatcher \
    RegisterStatusNotifierHost s '' '' >/dev/null || fail "no RegisterStatusNotifierHost"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddProperty org.kde.StatusNotifierWatcher \
    IsStatusNotifierHostRegistered '<true>' >/dev/null || fail "no IsStatusNotifierHostRegistered"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddProperty org.kde.StatusNotifierWatcher \
    RegisteredStatusNotifierItems '<@as []>' >/dev/null || fail "no RegisteredStatusNotifierItems"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddProperty org.kde.StatusNotifierWatcher \
    ProtocolVersion '<0>' >/dev/null || fail "no ProtocolVersion"
# The panel's host registers with the watcher.
"${watcher[@]}" --method org.freedesktop.DBus.Mock.EmitSignal org.kde.StatusNotifierWatcher \
    StatusNotifierHostRegistered '' '[]' >/dev/null || fail "no host signal"

wait_until "grep -q RegisterStatusNotifierItem '$E2E_DIR/watcher.log'" 30 \
    || { cat "$E2E_DIR/watcher.log" "$E2E_DIR/orbly.log"; fail "the tray item never registered with the late host"; }
echo "late tray host: $(grep RegisterStatusNotifierItem "$E2E_DIR/watcher.log" | head -1)"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
