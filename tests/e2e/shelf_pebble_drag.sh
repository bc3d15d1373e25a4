#!/usr/bin/env bash
# Pebbles on a real shelf store dragged out over XDND: a folder that copies gets the file's
# text/uri-list and the pebble stays; one that moves the file away makes the pebble leave
# at the prune that follows the drag. Space on a pebble shows the preview window ("Preview")
# and Escape closes it.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
bin="$build/tests/bin"
HOST_PID= TARGET_PID=
stop() { [ -n "$1" ] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null; }
cleanup() {
    stop "$HOST_PID"
    stop "$TARGET_PID"
    rm -rf "$E2E_DIR"
    stop_desktop
}
trap cleanup EXIT
start_display 1280x800

files="$E2E_DIR/files"
mkdir -p "$files" "$E2E_DIR/copies" "$E2E_DIR/moved"
echo one >"$files/one.txt"
echo two >"$files/two.txt"

xdotool mousemove 10 700
"$bin/e2e_pebble_host" "$files/one.txt" "$files/two.txt" >"$E2E_DIR/host.log" 2>&1 &
HOST_PID=$!
wait_until "grep -q ready '$E2E_DIR/host.log'" 30 || { cat "$E2E_DIR/host.log"; fail "the pebbles did not show"; }

# Drags the first pebble (its middle at 140, 140) onto the target's window and lets go.
drag_first_pebble() {
    # A click first: the release narrows the selection to this pebble. The press that
    # follows waits out the double-click interval (a double-click opens the file).
    xdotool mousemove 140 140 click 1
    sleep 1
    xdotool mousemove 140 140 mousedown 1
    local step
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((140 + 560 * step / 10)) $((140 + 60 * step / 10))
        sleep 0.05
    done
    release_drag_onto_target "$E2E_DIR/target.log" 702 200
}
start_target() {
    "$bin/e2e_drop_target" "$1" "$2" >"$E2E_DIR/target.log" 2>&1 &
    TARGET_PID=$!
    wait_until "grep -q ready '$E2E_DIR/target.log'" 30 || { cat "$E2E_DIR/target.log"; fail "no drop target"; }
}

start_target copy "$E2E_DIR/copies"
drag_first_pebble
wait_until "grep -q received '$E2E_DIR/target.log'" 30 || { cat "$E2E_DIR/target.log" "$E2E_DIR/host.log"; fail "the copy target got no drop"; }
received=$(grep received "$E2E_DIR/target.log")
[ "$received" = "received: file://$files/one.txt|" ] || fail "the copy target got: $received"
wait_until "[ -f '$E2E_DIR/copies/one.txt' ]" 10 || fail "the copy target made no copy"
# The prune after the drag (0.6 s later) finds every file where it was.
sleep 2
[ "$(grep '^shelf:' "$E2E_DIR/host.log" | tail -1)" = "shelf: one.txt,two.txt" ] \
    || { cat "$E2E_DIR/host.log"; fail "a copied pebble left the shelf"; }
echo "copy: the target got one.txt's URI and the pebble stayed"
stop "$TARGET_PID"; TARGET_PID=

start_target move "$E2E_DIR/moved"
drag_first_pebble
wait_until "grep -q 'moved ok' '$E2E_DIR/target.log'" 30 || { cat "$E2E_DIR/target.log" "$E2E_DIR/host.log"; fail "the move target moved nothing"; }
wait_until "grep -qx 'shelf: two.txt' '$E2E_DIR/host.log'" 10 \
    || { cat "$E2E_DIR/host.log"; fail "the moved file's pebble stayed"; }
echo "move: the pebble of the moved file left at the prune"
stop "$TARGET_PID"; TARGET_PID=

# The remaining pebble now sits first: a click gives the shelf the keys, Space previews it.
viewable() { xwininfo -name Preview 2>/dev/null | grep -q 'IsViewable'; }
xdotool mousemove 140 140 click 1
sleep 0.3
xdotool key space
wait_until viewable 10 || { cat "$E2E_DIR/host.log"; fail "Space showed no preview window"; }
sleep 0.3
xdotool key Escape
wait_until '! viewable' 10 || fail "Escape left the preview window up"
echo "preview: Space showed it and Escape closed it"
echo ok
