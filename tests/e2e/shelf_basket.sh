#!/usr/bin/env bash
# The basket in the real app: a file dragged from a file manager stand-in over the notch
# and then shaken side to side far from it brings a 268 × 150 window beside the pointer (to its right,
# centred on it); letting go elsewhere unmaps it about 2 s later. A file dropped on it is
# parked, and it stays while the pointer rests on it, going once it leaves. Every wait is
# bounded.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name must not meet another test's.
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
bin="$build/tests/bin"
DRAG_PID=
cleanup() {
    stop_orbly
    [ -n "$DRAG_PID" ] && kill "$DRAG_PID" 2>/dev/null
    rm -rf "$E2E_DIR"
    stop_desktop
}
trap cleanup EXIT
start_display

export HOME="$E2E_DIR/home" TMPDIR="$E2E_DIR/tmp"
mkdir -p "$HOME/Documents" "$TMPDIR" "$XDG_CONFIG_HOME/Orbly"
echo "parcel" >"$HOME/Documents/parcel.txt"
printf '{\n  "jiggleBasket" : true\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"

# The paths shelf.json lists, one a line.
shelf_paths() {
    python3 - "$XDG_DATA_HOME/Orbly/shelf.json" <<'PY'
import json, sys
try:
    with open(sys.argv[1]) as f:
        document = json.load(f)
except (OSError, ValueError):
    sys.exit(0)
for item in document["items"] if isinstance(document, dict) else document:
    print(item["path"])
PY
}

# "id x y" of the app's mapped 268 × 150 window, or nothing.
basket_window() {
    local tree id facts
    tree=$(xwininfo -root -tree 2>/dev/null) || return 0
    for id in $(awk '/\("Orbly" "Orbly"\)/ && / 268x150\+/ {print $1}' <<<"$tree"); do
        facts=$(window_facts "$id" 2>/dev/null) || continue
        read -r x y w h map _ <<<"$facts"
        if [ "$w" = 268 ] && [ "$h" = 150 ] && [ "$map" = IsViewable ]; then
            echo "$id $x $y"
            return 0
        fi
    done
}

# Starts a drag of the file from a new stand-in, takes it over the notch, then far from it,
# and shakes it there until a basket shows; BASKET, BX and BY describe it.
shake_a_drag() {
    local log=$1 n step pass
    [ -n "$DRAG_PID" ] && { kill "$DRAG_PID" 2>/dev/null; wait "$DRAG_PID" 2>/dev/null; }
    "$bin/e2e_drag_source" "$HOME/Documents/parcel.txt" >"$log" 2>&1 &
    DRAG_PID=$!
    # The stand-in names its few types only to the window under the pointer (file managers
    # list theirs on their window, where the app reads them anywhere): it passes over the
    # notch first, then goes to the middle of the screen's height.
    n=$(log_lines)
    drag_file_to "$log" "$cx" 16
    wait_for_log "drag types: .*text/uri-list" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the app never learnt the drag's types"; }
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((cx + (700 - cx) * step / 10)) $((16 + (540 - 16) * step / 10))
        sleep 0.05
    done
    sleep 0.5
    [ -z "$(basket_window)" ] || fail "a basket is up before the shake"
    # Side to side in 80-point legs, quickly: more reversals than a shake needs, in well
    # under the detector's window. A busy machine may slow one pass down: a few are allowed.
    for pass in 1 2 3 4 5; do
        xdotool mousemove 780 540 sleep 0.03 mousemove 700 540 sleep 0.03 mousemove 780 540 sleep 0.03 \
            mousemove 700 540 sleep 0.03 mousemove 780 540 sleep 0.03 mousemove 700 540 sleep 0.03 \
            mousemove 780 540 sleep 0.03 mousemove 700 540
        wait_until '[ -n "$(basket_window)" ]' 3 && break
    done
    read -r BASKET BX BY <<<"$(basket_window)"
    [ -n "${BASKET:-}" ] || { cat "$E2E_DIR/orbly.log"; fail "no basket after shaking the drag"; }
}

xdotool mousemove 10 700
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }
wait_for_pointer_watch
[ -z "$(basket_window)" ] || fail "a basket is up before any drag"

panel=$(panel_window)
read -r px _ pw _ _ < <(window_facts "$panel")
cx=$((px + pw / 2))

shake_a_drag "$E2E_DIR/drag.log"
bx=$BX by=$BY
# Beside the pointer: 28 points right of where the shake ended, centred on its height.
{ [ "$bx" -ge $((700 + 28)) ] && [ "$bx" -le $((780 + 28)) ]; } || fail "the basket's left edge is at $bx"
[ "$by" = $((540 - 75)) ] || fail "the basket's top is at $by, not 75 above the pointer"
echo "shake: a 268 x 150 basket at $bx,$by beside the pointer"

# Let go elsewhere: the drag ends, and the basket goes 2 s (and its 0.2 s fade) later.
xdotool mousemove 300 900
sleep 0.2
released=$(date +%s.%N)
xdotool mouseup 1
wait_until "grep -q 'drag ended' '$E2E_DIR/drag.log'" 30 || fail "the drag did not end"
# Still up a moment after the release (checked only while that moment is surely under 2 s).
before=$(date +%s.%N)
up=$(basket_window)
if awk -v a="$released" -v b="$before" 'BEGIN {exit !(b - a < 1.2)}'; then
    [ -n "$up" ] || fail "the basket went at once instead of 2 s after the release"
fi
wait_until '[ -z "$(basket_window)" ]' 20 || fail "the basket stayed after the release"
gone=$(date +%s.%N)
awk -v a="$released" -v b="$gone" 'BEGIN {exit !(b - a >= 1.9)}' \
    || fail "the basket went $(awk -v a="$released" -v b="$gone" 'BEGIN {print b - a}') s after the release"
echo "release: the basket unmapped $(awk -v a="$released" -v b="$gone" 'BEGIN {printf "%.1f", b - a}') s after the release"

# Dropped on the basket: the file is parked; the pointer held still there keeps it up past
# its 3.5 s check, and leaving it closes it (0.8 s, then the fade).
shake_a_drag "$E2E_DIR/drag2.log"
release_drag_at "$E2E_DIR/drag2.log" $((BX + 134)) $((BY + 75))
wait_until "grep -q 'drag ended' '$E2E_DIR/drag2.log'" 30 || fail "the drop on the basket did not end"
[ "$(grep 'drag ended' "$E2E_DIR/drag2.log")" = "drag ended: dropped" ] \
    || fail "the basket refused the drop: $(grep 'drag ended' "$E2E_DIR/drag2.log")"
wait_until 'shelf_paths | grep -qxF "$HOME/Documents/parcel.txt"' 10 \
    || { cat "$XDG_DATA_HOME/Orbly/shelf.json"; cat "$E2E_DIR/orbly.log"; fail "the dropped file is not on the shelf"; }
sleep 5
[ -n "$(basket_window)" ] || fail "the basket went while the pointer rested on it"
echo "drop: the file is parked and the basket stays under the resting pointer"
xdotool mousemove 300 900
wait_until '[ -z "$(basket_window)" ]' 20 || fail "the basket stayed after the pointer left it"
echo "leave: the basket went once the pointer left it"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
