#!/usr/bin/env bash
# The timers tab in the real app, as a screen reader finds it: a 30-second timer started by
# an orbly:// link shows as one running row when 'orbly://open/timers' opens the panel on the
# tab, beside the ruler and the stopwatch; its Pause button pauses it in timers.json, and a
# duration typed into the tab's field starts a second timer on Return.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
start_display
A11Y_PID=
cleanup() {
    stop_orbly
    stop_accessibility_bus
    rm -rf "$E2E_DIR"
    stop_desktop
}
trap cleanup EXIT

start_accessibility_bus
export LC_ALL=C.UTF-8
xdotool mousemove 10 700
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
file="$XDG_DATA_HOME/Orbly/timers.json"

n=$(log_lines)
send_urls 'orbly://timer?seconds=30' || fail "the timer link did not reach the app"
wait_until "grep -q '\"30 s\"' '$file' 2>/dev/null" 10 || { cat "$E2E_DIR/orbly.log"; fail "no 30 s timer in timers.json"; }
send_urls 'orbly://open/timers' || fail "the open link did not reach the app"
wait_for_log "presentation expanded" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "orbly://open/timers did not open the panel"; }
wait_for_log 'timers tab: running "30 s"$' 20 "$n" \
    || { grep "timers tab" "$E2E_DIR/orbly.log"; fail "the tab does not show one running row"; }

# One running row: its Pause and Remove buttons carry the timer's label.
wait_until 'find_control "Pause, 30 s" >/dev/null' 20 || fail "no running row in the accessible tree"
find_control "Remove, 30 s" >/dev/null || fail "the row has no Remove button"
find_control "Duration" >/dev/null || fail "no duration ruler"
find_control "Start" >/dev/null || fail "no stopwatch"
echo "orbly://open/timers shows one running 30 s row beside the ruler and the stopwatch"

# Its Pause, pressed as a screen reader does, pauses the timer on disk.
find_control "Pause, 30 s" press || fail "Pause could not be pressed"
wait_for_log 'timers tab: paused "30 s"$' 10 "$n" || { grep "timers tab" "$E2E_DIR/orbly.log"; fail "the row did not pause"; }
wait_until "grep -q 'paused' '$file'" 10 || { cat "$file"; fail "timers.json does not hold the paused timer"; }
wait_until 'find_control "Resume, 30 s" >/dev/null' 20 || fail "the paused row offers no Resume"
echo "Pause pauses the timer"

# A typed duration and Return in the tab's field start a second timer under it.
# The pointer rests on the field before the click, as a hand does.
extents=$(settled_extents "Custom duration") || fail "no duration field"
read -r x y w h <<<"$extents"
xdotool mousemove $((x + w / 2)) $((y + h / 2))
sleep 0.3
xdotool click 1
xdotool type --delay 60 '1:15'
xdotool key Return
wait_for_log 'timers tab: paused "30 s", running "1:15"$' 10 "$n" \
    || { grep "timers tab" "$E2E_DIR/orbly.log"; fail "typing 1:15 and Return started no timer"; }
echo "typing 1:15 and Return starts a 1:15 timer"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
