#!/usr/bin/env bash
# The Jars and Displays tabs of the real app under openbox, on two monitors: dragging the
# Timers row to the top stores "jarLayout" and makes Timers the panel's first tab; the
# Displays tab lists both monitors, and "Off" for the second stores its id in
# "displayModes" and keeps the notch off that monitor. Controls are found as a screen
# reader finds them (AT-SPI) and used with the pointer.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name and the accessibility bus.
E2E_LIMIT=280 e2e_own_session_bus "$0" "$@"
# Every control the test looks for is in this window: the panel's tree is not walked.
export ATSPI_WINDOW="Orbly Settings"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
e2e_sandbox
cleanup() {
    local status=$?
    set +x
    e2e_trace_tail $status
    [ $status = 0 ] || tail -n 25 "$E2E_DIR/orbly.log" >&2 2>/dev/null
    # Each step says when it starts: a cleanup that hangs shows where.
    echo "cleanup ${SECONDS}s: the app" >&2
    stop_orbly
    echo "cleanup ${SECONDS}s: the accessibility bus" >&2
    stop_accessibility_bus
    echo "cleanup ${SECONDS}s: the monitors" >&2
    timeout 20 xrandr --delmonitor orbly-left >/dev/null 2>&1
    timeout 20 xrandr --delmonitor orbly-right >/dev/null 2>&1
    echo "cleanup ${SECONDS}s: the desktop $(ps -o pid=,stat=,comm= -p "${DESKTOP_PIDS[*]:-0}" 2>/dev/null | tr '\n' ';')" >&2
    stop_desktop
    echo "cleanup ${SECONDS}s: done" >&2
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
e2e_trace "$E2E_DIR/trace"
start_desktop openbox
start_accessibility_bus
settings_file="$XDG_CONFIG_HOME/Orbly/settings.json"

# Two monitors side by side; the window manager keeps the X server from resetting.
read -r rw rh < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
half=$((rw / 2))
output=$(xrandr --listmonitors | awk 'NR > 1 {print $NF; exit}')
xrandr --setmonitor orbly-left "$half/254x$rh/286+0+0" "$output" >/dev/null || fail "xrandr --setmonitor"
xrandr --setmonitor orbly-right "$half/254x$rh/286+$half+0" none >/dev/null || fail "xrandr --setmonitor"
[ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 2" ] || fail "two monitors were not set up"

panel_x() { window_facts "$(panel_window)" | cut -d' ' -f1; }
last_presentation() { grep -o 'presentation [a-zA-Z]*' "$E2E_DIR/orbly.log" | tail -n 1; }
# The panel closed, whatever it showed.
close_panel() {
    [ "$(last_presentation)" = "presentation collapsed" ] && return 0
    send_urls 'orbly://close' || return 1
    wait_until '[ "$(last_presentation)" = "presentation collapsed" ]' 30
}

xdotool mousemove 100 400
start_orbly
wait_until '[ -n "$(panel_window)" ] && [ -n "$(panel_x)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
wait_for_pointer_watch
left=$(panel_x)
# Where the panel goes on the second monitor, and that monitor's id as the app names it.
lines=$(log_lines)
xdotool mousemove $((half + 300)) 400
wait_until '[ "$(panel_x)" != $left ]' 30 || fail "the panel did not follow the pointer to the second monitor"
right=$(panel_x)
wait_for_log "panel placed on" 30 "$lines" || fail "no placement logged"
second=$(tail -n +$((lines + 1)) "$E2E_DIR/orbly.log" | grep -o 'panel placed on [^ ]*' | tail -n 1 | cut -d' ' -f4)
[ -n "$second" ] || fail "no id for the second monitor"
xdotool mousemove 300 400
wait_until '[ "$(panel_x)" = $left ]' 30 || fail "the panel did not come back"
echo "the panel follows the pointer to $second and back"

# The settings window: Control-comma in the opened panel.
lines=$(log_lines)
send_urls 'orbly://open' || fail "second launch failed"
wait_for_log "presentation expanded" 30 "$lines" || fail "orbly://open did not open the panel"
panel=$(panel_window)
wait_until '[ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$((panel))" ]' 30 || fail "the panel did not take the keyboard"
xdotool key ctrl+comma
wait_until 'settings=$(xdotool search --onlyvisible --name "^Orbly Settings\$" 2>/dev/null | head -1); [ -n "$settings" ]' 30 \
    || fail "no settings window"
# The open panel would lie over the window's tabs.
close_panel || fail "the panel did not close"

# Jars: drag Timers by its handle onto the top of the Now Playing row.
wait_until 'find_control "Jars" >/dev/null' 60 || fail "no Jars tab over AT-SPI"
click_control "Jars" || fail "Jars tab not found"
wait_until 'find_control "Enable Timers" >/dev/null' 30 || fail "no Timers row"
read -r tx ty tw th <<<"$(settled_extents "Timers")" || fail "no Timers row extents"
read -r hx hy hw hh <<<"$(settled_extents "Now Playing")" || fail "no Now Playing row extents"
[ -n "${ty:-}" ] && [ -n "${hy:-}" ] || fail "no extents of the Timers and Now Playing rows"
xdotool mousemove $((tx + 20)) $((ty + 16)) mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((tx + 20)) $((ty + 16 + (hy + 4 - ty - 16) * step / 10))
done
xdotool mouseup 1
wait_until "grep -q '\"jarLayout\" : \"timers:111,home:111,' '$settings_file'" 30 \
    || { cat "$settings_file"; fail "dragging Timers to the top did not store the layout"; }
echo "dragging Timers to the top stores the layout"

# Displays: one row per monitor; Off for the second.
click_control "Displays" || fail "Displays tab not found"
wait_until 'find_control orbly-right >/dev/null' 30 || fail "no row for the second monitor"
find_control orbly-left >/dev/null || fail "no row for the first monitor"
read -r rx ry rw2 rh2 <<<"$(settled_extents orbly-right)" || fail "no extents of the second row"
[ -n "${rh2:-}" ] || fail "no extents of the second row"
# The row's picker is at its trailing end.
xdotool mousemove $((rx + rw2 - 60)) $((ry + rh2 / 2)) click 1
wait_until 'find_control "Off" >/dev/null' 30 || fail "the picker did not open"
click_control "Off" || fail "no Off choice"
wait_until "grep -q '\"displayModes\" : \"$second=off\"' '$settings_file'" 30 \
    || { cat "$settings_file"; fail "Off was not stored for $second"; }
echo "Off stored for $second"

# The notch stays on the first monitor while the pointer is on the second, open or not.
close_panel || fail "the panel did not close"
xdotool mousemove $((half + 300)) 400
for _ in 1 2 3 4 5 6; do
    [ "$(panel_x)" = $left ] || fail "the notch went to the monitor that is off"
    sleep 0.5
done
lines=$(log_lines)
send_urls 'orbly://open' || fail "second launch failed"
wait_for_log "opened on tab" 30 "$lines" || fail "orbly://open did not open the panel"
tail -n +$((lines + 1)) "$E2E_DIR/orbly.log" | grep -q "opened on tab [a-z]* of timers,home," \
    || { tail -n +$((lines + 1)) "$E2E_DIR/orbly.log"; fail "Timers is not the first tab"; }
[ "$(panel_x)" = $left ] || fail "the panel opened on the monitor that is off"
echo "the notch keeps off the second monitor; Timers is the first tab"

stop_orbly || fail "the app did not stop cleanly"
echo "PASS"
