#!/usr/bin/env bash
# The notch under a real pointer: hover opens and leaving closes it, wheel notches open
# and close it, a file dragged from another program opens the Shelf tab, a full-screen
# window of the front app hides the panel and a maximised one does not, logind's sleep
# and wake collapse and rebuild it, and a still, collapsed notch costs no CPU.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own (and, below, a system bus of its own for logind).
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
start_display
bin="$build/tests/bin"
WINDOW_PID= DRAG_PID= MOCK_PID= SYSBUS_PID=
cleanup() {
    stop_orbly
    for p in $WINDOW_PID $DRAG_PID $MOCK_PID $SYSBUS_PID; do kill "$p" 2>/dev/null; done
    rm -rf "$E2E_DIR"
    stop_desktop
}
trap cleanup EXIT

# logind from python3-dbusmock on a private system bus.
start_logind_mock
sleep_signal() {
    gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
        --method org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.login1.Manager PrepareForSleep b "[<$1>]" >/dev/null
}

# Minimal mode: hovering does not open the notch, so only the wheel can.
mkdir -p "$XDG_CONFIG_HOME/Orbly"
printf '{\n  "minimalMode" : true\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
xdotool mousemove 10 700
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
panel=$(panel_window)
wait_until '[ "$(window_facts "$panel" | cut -d" " -f5)" = IsViewable ]' 30 || fail "panel not mapped"
read -r px py pw ph _ < <(window_facts "$panel")
nx=$((px + pw / 2)); ny=$((py + 16))
mapped() { [ "$(window_facts "$panel" | cut -d" " -f5)" = IsViewable ]; }

# Four wheel notches down over the notch open it; up in the top strip closes it.
n=$(log_lines)
xdotool mousemove "$nx" "$ny"
sleep 0.3
grep -q "presentation expanded" <(tail -n +$((n + 1)) "$E2E_DIR/orbly.log") && fail "hover opened the notch in minimal mode"
xdotool click --repeat 4 --delay 40 5
wait_for_log "presentation expanded" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "wheel notches did not open the notch"; }
n=$(log_lines)
xdotool click --repeat 4 --delay 40 4
wait_for_log "presentation collapsed" 30 "$n" || fail "wheel notches up did not close the notch"
echo "wheel: down opens, up closes"

# Hover: with minimal mode off, resting on the notch opens it after the hover delay and
# leaving closes it.
xdotool mousemove 10 700
n=$(log_lines)
printf '{\n  "minimalMode" : false\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
wait_for_log "changed on disk:.*minimalMode" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the app did not read the changed settings"; }
n=$(log_lines)
xdotool mousemove "$nx" "$ny"
wait_for_log "presentation expanded" 30 "$n" || fail "hovering did not open the notch"
n=$(log_lines)
xdotool mousemove 10 700
wait_for_log "presentation collapsed" 30 "$n" || fail "leaving did not close the notch"
echo "hover: opens and closes"

# A file dragged from another program over the notch opens it on the Shelf tab; the shelf
# takes it as a copy even when the source offers a move (which a file manager would
# follow by deleting the original the shelf points at).
echo hello >"$E2E_DIR/drag.txt"
"$bin/e2e_drag_source" "$E2E_DIR/drag.txt" move >"$E2E_DIR/drag.log" 2>&1 &
DRAG_PID=$!
n=$(log_lines)
drag_file_to "$E2E_DIR/drag.log" "$nx" "$ny"
wait_for_log "opened on tab shelf" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "a file drag did not open the Shelf tab"; }
# The source names its three types only in the XdndEnter it sends the notch.
wait_for_log "drag types: text/uri-list" 30 "$n" || fail "the notch did not learn what the drag carries"
release_drag_at "$E2E_DIR/drag.log" "$nx" "$ny"
# The shelf takes the file as a copy, and the notch closes once the pointer goes.
wait_until "grep -q 'drag ended' '$E2E_DIR/drag.log'" 30 || fail "the drag did not end"
answer=$(grep 'drag ended' "$E2E_DIR/drag.log")
[ "$answer" = "drag ended: dropped" ] || fail "a move dropped on the shelf: $answer"
[ "$(drop_finished "$E2E_DIR/drag.log")" = "finished accept" ] || { cat "$E2E_DIR/drag.log"; fail "the shelf did not take the file"; }
kill "$DRAG_PID"; wait "$DRAG_PID" 2>/dev/null; DRAG_PID=
n=$(log_lines)
xdotool mousemove 10 700
wait_for_log "presentation collapsed" 30 "$n" || fail "the notch stayed open after the drag"
echo "drag: a file opens the Shelf tab, the shelf takes it as a copy"

# A full-screen window of the front app hides the panel soon after it is activated.
n=$(log_lines)
start=$(date +%s%N)
"$bin/e2e_window" fullscreen >"$E2E_DIR/window.log" &
WINDOW_PID=$!
wait_until '! mapped' 30 || { cat "$E2E_DIR/orbly.log"; fail "a full-screen front window did not hide the panel"; }
echo "full screen: panel hidden after $((($(date +%s%N) - start) / 1000000)) ms"
kill "$WINDOW_PID"; wait "$WINDOW_PID" 2>/dev/null; WINDOW_PID=
wait_until 'mapped' 30 || fail "the panel did not come back when the full-screen window went"

# A maximised one does not.
n=$(log_lines)
"$bin/e2e_window" maximized >"$E2E_DIR/window.log" &
WINDOW_PID=$!
wait_for_log "full screen check: show" 30 "$n" || fail "no full-screen check after activation"
mapped || fail "a maximised window hid the panel"
kill "$WINDOW_PID"; wait "$WINDOW_PID" 2>/dev/null; WINDOW_PID=
echo "maximised: panel stays"

# Sleep collapses the open panel; wake rebuilds it twice (0.2 s and 1.5 s later).
n=$(log_lines)
xdotool mousemove "$nx" "$ny"
wait_for_log "presentation expanded" 30 "$n" || fail "hovering did not open the notch"
n=$(log_lines)
collapsed_at=$n
sleep_signal true
wait_for_log "asleep" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "PrepareForSleep(true) was not seen"; }
wait_for_log "presentation collapsed" 30 "$n" || fail "sleep did not collapse the notch"
xdotool mousemove 10 700
n=$(log_lines)
sleep_signal false
wait_for_log "awake" 30 "$n" || fail "PrepareForSleep(false) was not seen"
wait_until "[ \$(tail -n +$((n + 1)) '$E2E_DIR/orbly.log' | grep -c 'panel placed') -ge 2 ]" 30 \
    || fail "wake did not rebuild the panel twice"
echo "sleep and wake: collapsed, rebuilt twice"

# Idle: collapsed, the pointer still, nothing pending. The closed panel's view goes a
# while after the panel closed, and the services catch up on the wake for a while, each a
# one-off with gaps of up to half a minute between them: idle starts after them all.
xdotool mousemove 10 700
wait_for_log "closed view released" 90 "$collapsed_at" || fail "the closed panel kept its view"
IDLE_QUIET=30 idle_check "the collapsed notch"

stop_orbly || fail "the app did not quit cleanly"
echo "PASS"
