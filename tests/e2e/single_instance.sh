#!/usr/bin/env bash
# One Orbly per session: a launch with a URL while none runs performs it once the notch
# is ready; a second launch hands its URL to the running app over the session bus and
# ends; a second launch without one shows the settings window, the way in without a tray,
# and is answered at once even while the running app's main thread is busy for longer
# than the launch waits (held still here, as a window built on a loaded machine holds it).
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name must not meet another test's.
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
start_display
HOLD_PID=
trap '[ -n "$HOLD_PID" ] && kill "$HOLD_PID" 2>/dev/null; stop_orbly; stop_desktop; rm -rf "$E2E_DIR"' EXIT

start_orbly 'orbly://open/clipboard'
wait_for_log "presentation expanded" 30 || { cat "$E2E_DIR/orbly.log"; fail "the launch URL was not performed"; }
echo "launch URL performed"

lines=$(log_lines)
timeout 30 "$build/bin/Orbly" 'orbly://close'
status=$?
[ "$status" = 0 ] || fail "second launch ended with $status"
wait_for_log "presentation collapsed" 30 "$lines" || fail "the forwarded URL was not performed"
kill -0 "$ORBLY_PID" || fail "the first instance is gone"
echo "second launch forwarded and ended"

# A plain second launch, as from the desktop's menu, while the running app's main thread
# is busy past the launch's wait for a reply: the launch is answered and ends well, and the
# settings window maps once the main thread runs again.
[ -z "$(xdotool search --onlyvisible --name '^Orbly Settings$' 2>/dev/null)" ] || fail "settings shown before asked"
mkfifo "$E2E_DIR/release"
/usr/bin/python3 "$here/tools/hold_thread.py" "$ORBLY_PID" <"$E2E_DIR/release" >"$E2E_DIR/hold.log" 2>&1 &
HOLD_PID=$!
exec 7>"$E2E_DIR/release"
wait_until "grep -q held '$E2E_DIR/hold.log'" 20 || { cat "$E2E_DIR/hold.log"; fail "the main thread was not held"; }
timeout 30 "$build/bin/Orbly"
status=$?
exec 7>&-
wait "$HOLD_PID"
HOLD_PID=
[ "$status" = 0 ] || { cat "$E2E_DIR/orbly.log"; fail "plain second launch, the main thread busy, ended with $status"; }
wait_until '[ -n "$(xdotool search --onlyvisible --name "^Orbly Settings\$" 2>/dev/null)" ]' 30 \
    || { cat "$E2E_DIR/orbly.log"; fail "a plain second launch showed no settings window"; }
kill -0 "$ORBLY_PID" || fail "the first instance is gone"
echo "plain second launch, answered while the main thread was busy, shows the settings"

# The standard interface answers as the desktop would call it.
lines=$(log_lines)
gdbus call --session --dest app.corvana.orbly --object-path /app/corvana/orbly \
    --method org.freedesktop.Application.Open "@as ['orbly://toggle']" '@a{sv} {}' >/dev/null || fail "Open over D-Bus failed"
wait_for_log "presentation expanded" 30 "$lines" || fail "Open over D-Bus was not performed"

stop_orbly || fail "Orbly did not exit cleanly"
# Once it is gone, the next launch runs as the one instance again.
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || fail "no panel after a restart"
stop_orbly || fail "Orbly did not exit cleanly"
echo ok
