#!/usr/bin/env bash
# New screenshots in the real app: with "shelfStageScreenshots" on and the pictures folder
# named by user-dirs.dirs, a screenshot ImageMagick saves into <Pictures>/Screenshots is
# parked in shelf.json within 5 s, and the 300 × 92 peek maps 10 points under the notch,
# centred on it and cut to its rounded card; it stays while the pointer rests on it and goes
# once the pointer leaves; a second screenshot's peek, with the pointer away, unmaps about
# 6 s after the save. Every wait is bounded.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
e2e_sandbox
cleanup() {
    stop_orbly
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display 1280x800
"$build/tests/bin/e2e_window" background 5b7fa6 || fail "no background"

export HOME="$E2E_DIR/home"
pictures="$HOME/Pictures"
shots="$pictures/Screenshots"
mkdir -p "$shots" "$XDG_CONFIG_HOME/Orbly"
echo "XDG_PICTURES_DIR=\"\$HOME/Pictures\"" >"$XDG_CONFIG_HOME/user-dirs.dirs"
echo '{"shelfStageScreenshots": true}' >"$XDG_CONFIG_HOME/Orbly/settings.json"
chmod 600 "$XDG_CONFIG_HOME/Orbly/settings.json"

xdotool mousemove 10 700
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }
wait_for_log "staging new screenshots from $shots" 30 || { cat "$E2E_DIR/orbly.log"; fail "the screenshot folder is not watched"; }
read -r nx _ nw _ <<<"$(window_facts "$(panel_window)")"

peek_window() {
    xwininfo -root -tree 2>/dev/null | awk '/"Screenshot added to Shelf": \("Orbly" "Orbly"\)/ {print $1; exit}'
}
map_state() { window_facts "$(peek_window)" | cut -d' ' -f5; }

parked() {
    python3 - "$XDG_DATA_HOME/Orbly/shelf.json" "$1" 2>/dev/null <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    sys.exit(0 if any(item["path"] == sys.argv[2] for item in json.load(f)["items"]) else 1)
PY
}

# The peek shows for 6 s, less than a busy machine may need to look it over, and stays while
# the pointer rests on it: the pointer waits where its card will be (low on it, clear of the
# notch's hover zone) and moves on it once it maps.
cardx=$((nx + nw / 2)) cardy=$((32 + 10 + 80))
xdotool mousemove "$cardx" "$cardy"
shot="$shots/Screenshot from 2026-06-10 10-00-00.png"
import -window root "$shot" || fail "import could not save the screenshot"
wait_until "parked '$shot'" 5 \
    || { cat "$E2E_DIR/orbly.log"; cat "$XDG_DATA_HOME/Orbly/shelf.json"; fail "shelf.json did not gain the screenshot"; }
echo "the screenshot is parked"

wait_until '[ "$(map_state 2>/dev/null)" = IsViewable ]' 5 || { cat "$E2E_DIR/orbly.log"; fail "no peek window mapped"; }
peek=$(peek_window)
xdotool mousemove $((cardx + 1)) "$cardy"
read -r px py pw ph _ override _ <<<"$(window_facts "$peek")"
[ "${pw}x$ph" = 300x92 ] || fail "the peek is ${pw}x$ph"
[ "$override" = yes ] || fail "the peek is not override-redirect"
# Centred under the notch; a display without one has a 32-point virtual notch at its top.
(( 2 * px + pw == 2 * nx + nw )) || fail "the peek at x $px is not centred under the notch ($nx + $nw)"
[ "$py" = $((32 + 10)) ] || fail "the peek's top is at $py, not 10 below the notch"
echo "peek: 300x92 at $px,$py, 10 below the notch"

# Without a compositing manager the window is cut to the card: the desktop shows in the
# 4-point margin and at the rounded corners, the card's black a little further in.
peek_pixels() {
    timeout 20 import -window root "$E2E_DIR/peek.png" || return
    local x y
    for x in 2 $((pw - 3)); do
        for y in 2 $((ph - 3)); do
            printf '%s ' "$(pixel "$E2E_DIR/peek.png" $((px + x)) $((py + y)))"
        done
    done
    printf '%s ' "$(pixel "$E2E_DIR/peek.png" $((px + 6)) $((py + 6)))"
    pixel "$E2E_DIR/peek.png" $((px + pw / 2)) $((py + 7))
}
background=91,127,166
wait_until '[ "$(peek_pixels)" = "$background $background $background $background $background 0,0,0" ]' 5 \
    || { timeout 20 xwininfo -shape -id "$(peek_window)" | tail -4; fail "the peek's margin, corner and card show $(peek_pixels)"; }
echo "peek: cut to its rounded card"

# Once the pointer leaves, the peek goes 2.5 s later.
[ "$(map_state)" = IsViewable ] || fail "the peek went while the pointer rested on it"
xdotool mousemove 10 700
left=$(date +%s.%N)
wait_until '[ "$(map_state)" = IsUnMapped ]' 20 || { cat "$E2E_DIR/orbly.log"; fail "the peek stayed after the pointer left"; }
gone=$(date +%s.%N)
awk -v a="$left" -v b="$gone" 'BEGIN { exit !(b - a >= 2) }' || fail "the peek went $(awk -v a="$left" -v b="$gone" 'BEGIN {print b - a}') s after the pointer left"
echo "the peek stayed under the pointer and went $(awk -v a="$left" -v b="$gone" 'BEGIN {printf "%.1f", b - a}') s after it left"

# With the pointer away, the next screenshot's peek goes about 6 s after the save. The
# window is the first one's, kept: its state is quick to read.
map_state() { window_facts "$peek" | cut -d' ' -f5; }
shot="$shots/Screenshot from 2026-06-10 10-00-05.png"
import -window root "$shot" || fail "import could not save the second screenshot"
saved=$(date +%s.%N)
wait_until '[ "$(map_state)" = IsViewable ]' 5 || { cat "$E2E_DIR/orbly.log"; fail "no peek for the second screenshot"; }
wait_until '[ "$(map_state)" = IsUnMapped ]' 20 || { cat "$E2E_DIR/orbly.log"; fail "the peek stayed"; }
gone=$(date +%s.%N)
awk -v a="$saved" -v b="$gone" 'BEGIN { exit !(b - a >= 5.5) }' || fail "the peek went after $(awk -v a="$saved" -v b="$gone" 'BEGIN {print b - a}') s"
echo "the peek went $(awk -v a="$saved" -v b="$gone" 'BEGIN {printf "%.1f", b - a}') s after the save"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
