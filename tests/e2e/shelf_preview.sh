#!/usr/bin/env bash
# The shelf's preview window under openbox: Space on a pebble of the open panel shows the
# "Preview" window below the panel (which stays above other windows), none of it hidden
# under the panel; Escape closes it.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name and the accessibility bus.
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
e2e_sandbox
cleanup() {
    stop_orbly
    stop_accessibility_bus
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_desktop openbox
start_accessibility_bus

export HOME="$E2E_DIR/home" TMPDIR="$E2E_DIR/tmp"
mkdir -p "$HOME/Documents" "$TMPDIR"
printf 'Grüße, Zoë 👋\nSecond line\n' >"$HOME/Documents/notes.txt"

xdotool mousemove 10 700
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }
wait_for_log "panel placed" 60 || { cat "$E2E_DIR/orbly.log"; fail "the notch was not placed"; }
gdbus call --session --dest app.corvana.orbly --object-path /app/corvana/orbly/Actions \
    --method app.corvana.orbly.Actions.AddFilesToShelf "['$HOME/Documents/notes.txt']" >/dev/null \
    || { cat "$E2E_DIR/orbly.log"; fail "AddFilesToShelf failed"; }

n=$(log_lines)
send_urls 'orbly://open/shelf' || fail "orbly://open/shelf did not reach the app"
wait_for_log "presentation expanded" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the panel did not open"; }
wait_until 'find_control "notes.txt" >/dev/null' 30 || { cat "$E2E_DIR/orbly.log"; fail "no pebble notes.txt"; }
press_control "notes.txt" || fail "no pebble notes.txt at rest"
panel_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(($(panel_window)))" ]; }
wait_until panel_focused 30 || { cat "$E2E_DIR/orbly.log"; fail "the click gave the panel no keyboard"; }
read -r px py pw ph _ < <(window_facts "$(panel_window)")
xdotool key space
preview() { xwininfo -name Preview 2>/dev/null | awk '/Window id:/ {print $4}'; }
viewable() { xwininfo -name Preview 2>/dev/null | grep -q 'IsViewable'; }
wait_until viewable 10 || { cat "$E2E_DIR/orbly.log"; fail "Space showed no preview window"; }
read -r wx wy ww wh _ < <(settled_window_facts "$(preview)") || fail "the preview window did not settle"
# Its own content (the frame's title bar may sit above it) begins below the panel.
((wy >= py + ph)) || fail "the preview window's top is at $wy, under the panel down to $((py + ph))"
((wx >= 0 && wx + ww <= 1280 && wy + wh <= 800)) || fail "the preview window ($wx,$wy ${ww}x$wh) leaves the screen"
echo "preview: at $wx,$wy ${ww}x$wh, below the panel's $((py + ph))"
xdotool key Escape
wait_until '! viewable' 10 || fail "Escape left the preview window up"
echo ok
