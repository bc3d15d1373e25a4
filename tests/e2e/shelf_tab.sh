#!/usr/bin/env bash
# The Shelf tab in the real app: two files parked with AddFilesToShelf are two pebbles a
# screen reader finds by their names once orbly://open/shelf opened the tab; a pebble dragged
# out onto a folder stand-in that copies gives it the file and stays; Space on a pebble shows
# the preview window and Escape closes it; while both files are dragged over the notch from
# a file manager stand-in, the drop wells replace the quick-actions column, and dropping
# them on the Zip well makes one archive in "Shelf Output". Every step is bounded.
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
DRAG_PID= TARGET_PID= TOAST_PID=
cleanup() {
    [ -n "$TOAST_PID" ] && kill "$TOAST_PID" 2>/dev/null
    [ -n "$TARGET_PID" ] && kill "$TARGET_PID" 2>/dev/null
    [ -n "$DRAG_PID" ] && kill "$DRAG_PID" 2>/dev/null
    stop_orbly
    stop_accessibility_bus
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display 1280x800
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

# A pebble dragged out of the panel onto a folder stand-in that copies (its window lies
# right of the pebbles): the folder gets the file's URI and the pebble stays.
mkdir -p "$E2E_DIR/copies"
"$bin/e2e_drop_target" copy "$E2E_DIR/copies" >"$E2E_DIR/target.log" 2>&1 &
TARGET_PID=$!
wait_until "grep -q ready '$E2E_DIR/target.log'" 30 || { cat "$E2E_DIR/target.log"; fail "no drop target"; }
read -r ox oy ow oh <<<"$(extents_at_rest "one.txt")" || fail "no pebble one.txt"
ox=$((ox + ow / 2)) oy=$((oy + oh / 3))
xdotool mousemove "$ox" $((oy + 20))
xdotool mousemove "$ox" "$oy"
sleep 0.3
# A click first narrows the selection to this pebble; the press that follows waits out the
# double-click interval (a double-click opens the file).
xdotool click 1
sleep 1
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((ox + (700 - ox) * step / 10)) $((oy + (260 - oy) * step / 10))
    sleep 0.05
done
release_drag_onto_target "$E2E_DIR/target.log" 702 262
wait_until "grep -q received '$E2E_DIR/target.log'" 30 || { cat "$E2E_DIR/target.log" "$E2E_DIR/orbly.log"; fail "the copy target got no drop"; }
received=$(grep received "$E2E_DIR/target.log")
[ "$received" = "received: file://$HOME/Documents/one.txt|" ] || fail "the copy target got: $received"
wait_until "[ -f '$E2E_DIR/copies/one.txt' ]" 10 || fail "the copy target made no copy"
kill "$TARGET_PID"; wait "$TARGET_PID" 2>/dev/null; TARGET_PID=
echo "a pebble dragged out of the panel gave the folder its file"

# Space on a pebble shows the preview window, Escape closes it.
send_urls 'orbly://open/shelf' || fail "orbly://open/shelf did not reach the app"
wait_until 'find_control "one.txt" >/dev/null' 30 || fail "the copied pebble left the shelf"
viewable() { xwininfo -name Preview 2>/dev/null | grep -q 'IsViewable'; }
# Space goes to the shelf once the click on the pebble has given the panel the keyboard.
press_control "two words.txt" || fail "no pebble \"two words.txt\" at rest"
panel_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(($(panel_window)))" ]; }
wait_until panel_focused 30 || { cat "$E2E_DIR/orbly.log"; fail "the click gave the panel no keyboard"; }
xdotool key space
wait_until viewable 10 || { cat "$E2E_DIR/orbly.log"; fail "Space showed no preview window"; }
sleep 0.3
xdotool key Escape
wait_until '! viewable' 10 || fail "Escape left the preview window up"
echo "preview: Space showed it and Escape closed it"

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

# Dropped on the Zip well: one archive of both in "Shelf Output" and the toast naming it,
# which stays 3.5 s: a screen reader looks for it from before the drop.
read -r zx zy zw zh <<<"$(settled_extents "Zip")" || fail "no Zip well"
timeout 200 /usr/bin/python3 "$here/tools/atspi_find.py" Orbly "Zipped 2 items · " starting 180 >"$E2E_DIR/toast.watch" 2>&1 &
TOAST_PID=$!
release_drag_at "$E2E_DIR/drag.log" $((zx + zw / 2)) $((zy + zh / 2))
wait_until "grep -q 'drag ended' '$E2E_DIR/drag.log'" 30 || fail "the drag did not end"
finished=$(drop_finished "$E2E_DIR/drag.log") || { cat "$E2E_DIR/drag.log" "$E2E_DIR/orbly.log"; fail "the app did not finish the drop on the Zip well"; }
[ "$finished" = "finished accept" ] || { cat "$E2E_DIR/orbly.log"; fail "the drop on the Zip well: $finished"; }
kill "$DRAG_PID"; wait "$DRAG_PID" 2>/dev/null; DRAG_PID=
output="$XDG_DATA_HOME/Orbly/Shelf Output"
wait_until 'ls "$output"/*.zip >/dev/null 2>&1' 30 || { cat "$E2E_DIR/orbly.log"; fail "no archive in Shelf Output"; }
archive=$(ls "$output"/*.zip | head -1)
[ "$(unzip -Z1 "$archive" | sort | tr '\n' '|')" = "one.txt|two words.txt|" ] || fail "the archive holds $(unzip -Z1 "$archive" | tr '\n' ' ')"
message="Zipped 2 items · $(stat -c %s "$archive") bytes"
wait_until "grep -q '^shown ' '$E2E_DIR/toast.watch'" 30 || { cat "$E2E_DIR/toast.watch"; fail "no message \"$message\""; }
grep -qxF "shown $message" "$E2E_DIR/toast.watch" || fail "the message reads $(cat "$E2E_DIR/toast.watch"), not \"$message\""
echo "dropping both on the Zip well made one archive and said so"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
