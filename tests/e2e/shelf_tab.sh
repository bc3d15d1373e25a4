#!/usr/bin/env bash
# The Shelf tab in the real app: two files parked with AddFilesToShelf are two pebbles a
# screen reader finds by their names once orbly://open/shelf opened the tab; while both files
# are dragged over the notch from a file manager stand-in, the drop wells replace the
# quick-actions column. Every step is bounded.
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
bin="$build/tests/bin"
DRAG_PID=
cleanup() {
    [ -n "$DRAG_PID" ] && kill "$DRAG_PID" 2>/dev/null
    stop_orbly
    stop_accessibility_bus
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display
start_accessibility_bus

# The user's files live outside the temporary folder, so they are parked where they are.
export HOME="$E2E_DIR/home" TMPDIR="$E2E_DIR/tmp"
mkdir -p "$HOME/Documents" "$TMPDIR"
echo "first" >"$HOME/Documents/one.txt"
echo "second" >"$HOME/Documents/two words.txt"

xdotool mousemove 10 700
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }
wait_for_log "panel placed" 60 || { cat "$E2E_DIR/orbly.log"; fail "the notch was not placed"; }
read -r px py pw ph _ < <(window_facts "$(panel_window)")
cx=$((px + pw / 2))

gdbus call --session --dest app.corvana.orbly --object-path /app/corvana/orbly/Actions \
    --method app.corvana.orbly.Actions.AddFilesToShelf \
    "['$HOME/Documents/one.txt', '$HOME/Documents/two words.txt']" >/dev/null \
    || { cat "$E2E_DIR/orbly.log"; fail "AddFilesToShelf failed"; }

n=$(log_lines)
send_urls 'orbly://open/shelf' || fail "orbly://open/shelf did not reach the app"
wait_for_log "presentation expanded" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the panel did not open"; }
wait_until 'find_control "one.txt" >/dev/null' 30 || { cat "$E2E_DIR/orbly.log"; fail "no pebble one.txt"; }
find_control "two words.txt" >/dev/null || fail "no pebble \"two words.txt\""
pebbles=$(find_control "one.txt" siblings | cut -f1)
[ "$pebbles" = "$(printf 'one.txt\ntwo words.txt')" ] || fail "the strip holds: $pebbles"
echo "orbly://open/shelf shows the two pebbles in order"

send_urls 'orbly://close' || fail "orbly://close did not reach the app"
sleep 0.5

# Both files dragged at once over the notch: the Shelf tab opens with its wells.
"$bin/e2e_drag_source" files "$HOME/Documents/one.txt" "$HOME/Documents/two words.txt" >"$E2E_DIR/drag.log" 2>&1 &
DRAG_PID=$!
n=$(log_lines)
drag_file_to "$E2E_DIR/drag.log" "$cx" 16
wait_for_log "opened on tab shelf" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the drag did not open the Shelf tab"; }
xdotool mousemove "$cx" 60
wait_until 'find_control "Convert…" >/dev/null' 30 || { cat "$E2E_DIR/orbly.log"; fail "no drop wells while files are dragged"; }
find_control "Move to…" >/dev/null || fail "no Move to… well"
echo "dragging two files over the notch shows the drop wells"

xdotool mouseup 1
wait_until "grep -q 'drag ended' '$E2E_DIR/drag.log'" 30 || fail "the drag did not end"
kill "$DRAG_PID"; wait "$DRAG_PID" 2>/dev/null; DRAG_PID=

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
