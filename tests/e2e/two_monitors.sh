#!/usr/bin/env bash
# Two monitors on one X screen: the panel follows the pointer to the other monitor, but
# not while it is open. Screenshots of the collapsed pill and the opened panel.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name must not meet another test's.
E2E_LIMIT=160 e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
start_display

read -r rw rh < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
half=$((rw / 2))
outputs=$(xrandr --listmonitors | awk 'NR > 1 {print $NF; exit}')
cleanup() {
    local status=$?
    set +x
    e2e_trace_tail $status
    [ $status = 0 ] || tail -n 15 "$E2E_DIR/orbly.log" >&2 2>/dev/null
    stop_orbly
    stop_compositor
    xrandr --delmonitor orbly-left >/dev/null 2>&1
    xrandr --delmonitor orbly-right >/dev/null 2>&1
    rm -rf "$E2E_DIR"
    stop_desktop
}
trap cleanup EXIT
e2e_trace "$E2E_DIR/trace"
# The compositor first: it stays connected, and an X server with no client left resets,
# forgetting the monitors.
start_compositor
xrandr --setmonitor orbly-left "$half/254x$rh/286+0+0" "$outputs" >/dev/null || fail "xrandr --setmonitor"
xrandr --setmonitor orbly-right "$half/254x$rh/286+$half+0" none >/dev/null || fail "xrandr --setmonitor"
[ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 2" ] || fail "two monitors were not set up"

panel_x() { window_facts "$(panel_window)" | cut -d' ' -f1; }
left=$(((half - 640) / 2))
right=$((half + left))

# The panel opens on a tab with nothing time-dependent in it (Home shows the clock), so
# its pictures stay comparable.
mkdir -p "$XDG_CONFIG_HOME/Orbly"
printf '{\n  "defaultTab" : "shelf"\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
xdotool mousemove 100 500
start_orbly
wait_until '[ -n "$(panel_window)" ] && [ "$(panel_x)" = $left ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "panel not on the left monitor"; }
echo "start: left monitor"
wait_for_pointer_watch

# Collapsed: the pill, black, with the background showing around it in the window.
wait_until '[ "$(screen_pixel $((left + 320)) 18)" = "0,0,0" ]' 30 || fail "no pill drawn"
screen_close_to "$E2E_DIR/collapsed.png" "$here/references/notch-pill-collapsed.png" "${half}x260+0+0"
[ "$(pixel "$E2E_DIR/collapsed.png" $((left + 20)) 100)" != "0,0,0" ] || fail "the panel is not transparent around the pill"

xdotool mousemove $((half + 300)) 500
wait_until '[ "$(panel_x)" = $right ]' 30 || fail "panel did not follow the pointer to the right monitor"
xdotool mousemove 300 10
wait_until '[ "$(panel_x)" = $left ]' 30 || fail "panel did not follow the pointer back"
echo "follows the pointer both ways"

lines=$(log_lines)
send_urls 'orbly://open' || fail "second launch failed"
wait_for_log "presentation expanded" 30 "$lines" || fail "orbly://open did not open the panel"
wait_until '[ "$(screen_pixel $((left + 8)) 100)" = "0,0,0" ]' 30 || fail "no panel drawn"
screen_close_to "$E2E_DIR/open.png" "$here/references/notch-panel-open.png" "${half}x260+0+0"

# Open: the pointer on the other monitor does not take the panel along. The count is
# taken before the move: the pointer leaving may close the panel before the command does.
lines=$(log_lines)
xdotool mousemove $((half + 300)) 500
send_urls 'orbly://close' || fail "second launch failed"
wait_for_log "presentation collapsed" 30 "$lines" || { tail -n +$((lines - 5)) "$E2E_DIR/orbly.log"; fail "orbly://close did not close the panel"; }
[ "$(panel_x)" = $left ] || fail "the open panel moved with the pointer"
# Closed again, the next move does.
xdotool mousemove $((half + 310)) 510
wait_until '[ "$(panel_x)" = $right ]' 30 || fail "panel did not follow once closed"
echo "stays while open"

# The pictures for people to look at, cropped to the left monitor's top.
mkdir -p "$E2E_DIR/refs"
convert "$E2E_DIR/collapsed.png" -crop "${half}x260+0+0" +repage "$E2E_DIR/refs/notch-pill-collapsed.png"
convert "$E2E_DIR/open.png" -crop "${half}x260+0+0" +repage "$E2E_DIR/refs/notch-panel-open.png"
for name in notch-pill-collapsed notch-panel-open; do
    compare_with_reference "$E2E_DIR/refs/$name.png" "$here/references/$name.png"
done

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
