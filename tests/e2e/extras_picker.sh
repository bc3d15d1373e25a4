#!/usr/bin/env bash
# The colour picker and the extras card on one desktop (none or openbox-xcompmgr; see
# desktop_lib.sh), on an X display of its own whose background is #5A37E6: a pick and a
# click on the desktop copy "#5A37E6", and a 324-wide card maps under the notch with the
# desktop showing at its rounded corners, then goes by itself six seconds later;
# Escape while sampling leaves the clipboard alone and shows nothing.
#
#   extras_picker.sh BUILD DESKTOP
set -u
build=$1
config=$2
here=$(dirname "$0")
. "$here/lib.sh"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
e2e_sandbox
HOST_PID= CLIP_PID=
cleanup() {
    for p in $HOST_PID $CLIP_PID; do kill "$p" 2>/dev/null; done
    wait $HOST_PID $CLIP_PID 2>/dev/null
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_desktop "$config"
"$build/tests/bin/e2e_window" background 5a37e6 || fail "no background"
background="90,55,230"

out="$E2E_DIR/host.out"
mkfifo "$E2E_DIR/host.in"
"$build/tests/bin/e2e_extras" <"$E2E_DIR/host.in" >"$out" 2>"$E2E_DIR/host.err" &
HOST_PID=$!
exec 7>"$E2E_DIR/host.in"
wait_until "grep -q '^ready' '$out'" 30 || { cat "$E2E_DIR/host.err"; fail "the host did not start"; }
count() { grep -c "^$1" "$out"; }

# The desktop, away from where the card will hang.
xdotool mousemove 200 600
echo pick >&7
wait_until "[ \$(count 'sampling 1') -ge 1 ]" 20 || { cat "$out" "$E2E_DIR/host.err"; fail "no sampler opened"; }
xdotool click 1
wait_until "grep -q '^card color' '$out'" 20 || { cat "$out" "$E2E_DIR/host.err"; fail "no colour card after the click"; }
copied=$(timeout 10 xclip -o -selection clipboard)
[ "$copied" = "#5A37E6" ] || fail "the clipboard holds '$copied'"
grep -q '^announced Copied #5A37E6$' "$out" || { cat "$out"; fail "no announcement"; }

wait_until "grep -q '^panel .* 324 [0-9]* 1$' '$out'" 20 || { cat "$out"; fail "no 324-wide card mapped"; }
read -r _ window px py pw ph _ <<<"$(grep '^panel .* 1$' "$out" | tail -1)"
[ "$py" -ge 30 ] && [ "$py" -le 80 ] || fail "the card hangs at y $py, not under the notch"
[ $((px + pw / 2)) -ge 630 ] && [ $((px + pw / 2)) -le 650 ] || fail "the card is not centred under the notch (x $px)"
timeout 20 xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "the card's window is not viewable"
timeout 20 xwininfo -id "$window" | grep -q 'Width: 324' || fail "the card's window is not 324 wide"
# The rounded corners show the desktop, the card's body is black (a loaded machine may map
# the card before its first frame is drawn): all three from one picture. The frame is read
# again each time: on a loaded machine the card may still be laid out after the line that
# announced it.
card_pixels() {
    read -r px py pw ph _ <<<"$(window_facts "$window")"
    timeout 20 import -window root "$E2E_DIR/now.png" || return
    echo "$(pixel "$E2E_DIR/now.png" $((px + 1)) $((py + 1))) $(pixel "$E2E_DIR/now.png" $((px + pw - 2)) $((py + ph - 2))) $(pixel "$E2E_DIR/now.png" $((px + 6)) $((py + ph / 2)))"
}
wait_until '[ "$(card_pixels)" = "$background $background 0,0,0" ]' 20 \
    || { timeout 20 xwininfo -shape -id "$window" | tail -4; fail "the card's corners and body show $(card_pixels) (announced at $px,$py, ${pw}x$ph)"; }

# It goes by itself six seconds after it showed: the host holds that delay until told.
grep -q '^held 6$' "$out" || { cat "$out"; fail "the colour card did not ask to go after six seconds"; }
grep '^panel' "$out" | tail -1 | grep -q ' 1$' || { cat "$out"; fail "the colour card went before its time"; }
echo expire >&7
wait_until "grep '^panel' '$out' | tail -1 | grep -q ' 0$'" 30 || { cat "$out"; fail "the colour card stayed"; }
grep -q '^card none' "$out" || fail "the card was not dropped"

# Escape while sampling: the clipboard keeps what it held, no card shows.
printf 'kept' | xclip -i -selection clipboard &
CLIP_PID=$!
wait_until '[ "$(timeout 5 xclip -o -selection clipboard)" = kept ]' 20 || fail "xclip did not take the clipboard"
cards=$(count 'card color')
echo pick >&7
wait_until "[ \$(count 'sampling 1') -ge 2 ]" 20 || { cat "$out"; fail "no second sampler opened"; }
xdotool key Escape
wait_until "[ \$(count 'sampling 0') -ge 2 ]" 20 || { cat "$out"; fail "Escape did not close the sampler"; }
[ "$(timeout 10 xclip -o -selection clipboard)" = kept ] || fail "the clipboard changed after Escape"
[ "$(count 'card color')" = "$cards" ] || fail "a card showed after Escape"
grep '^panel' "$out" | tail -1 | grep -q ' 0$' || fail "the card's window mapped after Escape"
echo PASS
