#!/usr/bin/env bash
# Keep Awake from the tray menu with the real app on a private session bus: the desktop's
# screen saver (a python3-dbus mock recording Inhibit and UnInhibit), else logind's idle
# lock (python3-dbusmock's template), else the failure line. Qt exports the tray menu only
# while a StatusNotifierWatcher is on the bus, so a watcher mock starts before the app;
# tray_menu.py clicks entries as a tray host does (com.canonical.dbusmenu).
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
e2e_sandbox
e2e_trace "$E2E_DIR/trace"
MOCK_PID= SAVER_PID= WATCHER_PID= SYSBUS_PID=
stop_mocks() {
    local pid
    for pid in $MOCK_PID $SAVER_PID $SYSBUS_PID; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    MOCK_PID= SAVER_PID= SYSBUS_PID=
}
trap 'status=$?; stop_orbly; stop_mocks; [ -n "$WATCHER_PID" ] && kill "$WATCHER_PID" 2>/dev/null;
      stop_desktop; e2e_trace_tail $status; rm -rf "$E2E_DIR"' EXIT
start_desktop none

menu() { TRAY_WATCHER_LOG="$E2E_DIR/watcher.log" /usr/bin/python3 "$here/keep_awake/tray_menu.py" "$@"; }
saver_log="$E2E_DIR/screensaver.log"
touch "$saver_log"
count() { grep -c "^$1 " "$saver_log"; }

# The tray's host, there before the app.
watcher=(gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher)
/usr/bin/python3 -m dbusmock org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.kde.StatusNotifierWatcher \
    >"$E2E_DIR/watcher.log" 2>&1 &
WATCHER_PID=$!
wait_until "${watcher[*]} --method org.freedesktop.DBus.Introspectable.Introspect >/dev/null 2>&1" 30 \
    || fail "the watcher did not start"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddMethod org.kde.StatusNotifierWatcher \
    RegisterStatusNotifierItem s '' '' >/dev/null || fail "no RegisterStatusNotifierItem"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddMethod org.kde.StatusNotifierWatcher \
    RegisterStatusNotifierHost s '' '' >/dev/null || fail "no RegisterStatusNotifierHost"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddProperties org.kde.StatusNotifierWatcher \
    "{'IsStatusNotifierHostRegistered': <true>, 'RegisteredStatusNotifierItems': <@as []>, 'ProtocolVersion': <0>}" \
    >/dev/null || fail "no watcher properties"

# Tamblin is installed: its entry, in a data folder of the test's own, leaves a marker.
mkdir -p "$E2E_DIR/xdg/applications"
printf '#!/bin/sh\ntouch "$1"\n' >"$E2E_DIR/tamblin.sh"
chmod +x "$E2E_DIR/tamblin.sh"
printf '[Desktop Entry]\nType=Application\nName=Tamblin\nExec="%s" "%s" %%U\n' \
    "$E2E_DIR/tamblin.sh" "$E2E_DIR/tamblin-ran" >"$E2E_DIR/xdg/applications/app.corvana.tamblin.desktop"
export XDG_DATA_DIRS="$E2E_DIR/xdg:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"

start_app() {
    local lines
    lines=$(log_lines 2>/dev/null || echo 0)
    start_orbly
    wait_for_log "panel placed" 60 "$lines" || { cat "$E2E_DIR/orbly.log"; fail "the app did not start"; }
    wait_until "menu show 'Keep Awake' >/dev/null 2>&1" 60 \
        || { cat "$E2E_DIR/watcher.log"; fail "the tray menu never appeared on the bus"; }
}

# The screen saver answers.
/usr/bin/python3 "$here/keep_awake/screensaver_mock.py" "$saver_log" >"$E2E_DIR/saver.out" 2>&1 &
SAVER_PID=$!
wait_until "grep -q ready '$E2E_DIR/saver.out'" 30 || fail "the screen saver mock did not start"
start_app
[ "$(menu show 'Keep Awake')" = "$(printf 'Indefinitely [ ]\nFor 1 Hour [ ]\n-\nOpen in Tamblin…')" ] \
    || fail "the submenu while off: $(menu show 'Keep Awake')"

menu click 'Keep Awake' 'Indefinitely' || fail "no click"
wait_until "[ \$(count Inhibit) -ge 1 ]" 30 || fail "Indefinitely did not inhibit: $(cat "$saver_log")"
grep -qx 'Inhibit app.corvana.orbly Orbly Keep Awake 42' "$saver_log" || fail "the inhibition: $(cat "$saver_log")"
[ "$(menu show 'Keep Awake')" = "$(printf 'Indefinitely [x]\nFor 1 Hour [ ]\nTurn Off\n-\nOpen in Tamblin…')" ] \
    || fail "the submenu while on: $(menu show 'Keep Awake')"

menu click 'Keep Awake' 'For 1 Hour' || fail "no click"
wait_until "menu show 'Keep Awake' | grep -qx 'For 1 Hour \[x\]'" 30 || fail "For 1 Hour was not chosen"
[ "$(count Inhibit)" = 1 ] && [ "$(count UnInhibit)" = 0 ] || fail "switching the period called: $(cat "$saver_log")"

menu click 'Keep Awake' 'Turn Off' || fail "no click"
wait_until "grep -qx 'UnInhibit 42' '$saver_log'" 30 || fail "Turn Off did not release: $(cat "$saver_log")"
menu show 'Keep Awake' | grep -q 'Turn Off' && fail "Turn Off is still offered"

menu click 'Keep Awake' 'Open in Tamblin…' || fail "no click"
wait_until "[ -e '$E2E_DIR/tamblin-ran' ]" 30 || fail "Open in Tamblin… did not run the entry"

# Quitting while on releases.
menu click 'Keep Awake' 'Indefinitely' || fail "no click"
wait_until "grep -qx 'Inhibit app.corvana.orbly Orbly Keep Awake 43' '$saver_log'" 30 || fail "no second inhibition"
menu click 'Quit Orbly' || fail "no click"
wait_until_gone "$ORBLY_PID" 30 || fail "Quit Orbly did not quit"
wait "$ORBLY_PID" || fail "Orbly did not exit cleanly"
ORBLY_PID=
grep -qx 'UnInhibit 43' "$saver_log" || fail "quitting did not release: $(cat "$saver_log")"
echo "screen saver: $(tr '\n' ';' <"$saver_log")"
stop_mocks

# No screen saver: logind's idle lock, held while on.
start_logind_mock
inhibitors() {
    timeout 10 gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
        --method org.freedesktop.login1.Manager.ListInhibitors
}
start_app
menu click 'Keep Awake' 'Indefinitely' || fail "no click"
wait_until "inhibitors | grep -q \"('idle', 'Orbly', 'Orbly Keep Awake', 'block'\"" 30 \
    || fail "logind holds no idle lock: $(inhibitors)"
menu click 'Keep Awake' 'Turn Off' || fail "no click"
wait_until "inhibitors | grep -q '@a(ssssuu) \[\]'" 30 || fail "the idle lock stayed: $(inhibitors)"
echo "logind: the idle lock came and went"
stop_orbly || fail "Orbly did not exit cleanly"
stop_mocks

# Neither: the failure line, and the menu stays off.
start_private_system_bus
start_app
lines=$(log_lines)
menu click 'Keep Awake' 'Indefinitely' || fail "no click"
wait_for_log 'Orbly: Keep Awake assertion failed (-1)' 30 "$lines" || fail "no failure line"
menu show 'Keep Awake' | grep -qx 'Indefinitely \[ \]' || fail "the failed turn-on shows on"
stop_orbly || fail "Orbly did not exit cleanly"
echo ok
