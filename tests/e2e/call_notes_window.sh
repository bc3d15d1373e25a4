#!/usr/bin/env bash
# The call-notes window on one desktop (see desktop_lib.sh), on an X display of its own
# with a normal window across the top and one below that has the keyboard: the panel maps 408 × 328 at
# its frame without taking the keyboard, takes it when made key or pressed in its editor,
# hands Escape to its owner,
# lets clicks in its 14-point margin through to the window below, and stays under a
# level-27 panel that showed before it.
#
#   call_notes_window.sh BUILD DESKTOP
set -u
build=$1
config=$2
here=$(dirname "$0")
. "$here/lib.sh"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
e2e_sandbox
HOST_PID= COVER_PID= TYPED_PID=
cleanup() {
    for p in $HOST_PID $COVER_PID $TYPED_PID; do kill "$p" 2>/dev/null; done
    wait $HOST_PID $COVER_PID $TYPED_PID 2>/dev/null
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_desktop "$config"

# A window across the top for the clicks, one below it with the keyboard.
cover_out="$E2E_DIR/cover.out"
"$build/tests/bin/e2e_window" cover >"$cover_out" 2>&1 &
COVER_PID=$!
wait_until "[ -s '$cover_out' ]" 30 || fail "no window across the top"
typed_out="$E2E_DIR/typed.out"
"$build/tests/bin/e2e_window" focused >"$typed_out" 2>&1 &
TYPED_PID=$!
wait_until "grep -q 'focus in' '$typed_out'" 30 || { cat "$typed_out"; fail "the typing window did not take the keyboard"; }

out="$E2E_DIR/host.out"
mkfifo "$E2E_DIR/host.in"
"$build/tests/bin/e2e_call_notes_window" <"$E2E_DIR/host.in" >"$out" 2>"$E2E_DIR/host.err" &
HOST_PID=$!
exec 7>"$E2E_DIR/host.in"
wait_until "grep -q '^ready' '$out'" 30 || { cat "$E2E_DIR/host.err"; fail "the host did not start"; }

# Shown at its frame: centred on the 1280-wide screen, 40 below the top.
echo show >&7
wait_until "grep -q '^panel .* 1 [01]$' '$out'" 20 || { cat "$out" "$E2E_DIR/host.err"; fail "the window did not show"; }
read -r _ window px py pw ph _ <<<"$(grep '^panel .* 1 [01]$' "$out" | tail -1)"
[ "$px $py $pw $ph" = "436 40 408 328" ] || fail "the window is at $px $py ${pw}x$ph"
wait_until "timeout 20 xwininfo -id $window | grep -q 'Map State: IsViewable'" 20 || fail "the window is not viewable"
info=$(timeout 20 xwininfo -id "$window")
grep -q 'Absolute upper-left X:  436' <<<"$info" && grep -q 'Absolute upper-left Y:  40' <<<"$info" \
    && grep -q 'Width: 408' <<<"$info" && grep -q 'Height: 328' <<<"$info" || { echo "$info"; fail "xwininfo disagrees"; }
# Not focused by showing.
[ "$(timeout 10 xdotool getwindowfocus 2>/dev/null)" != "$window" ] || fail "showing took the keyboard"
grep -q 'focus out' "$typed_out" && fail "the typing window lost the keyboard on show"
grep -q '^panel .* 1 1$' "$out" && fail "the window says it is key after showing"

# A click in the margin reaches the window below.
xdotool mousemove $((px + 5)) $((py + 5)) click 1
wait_until "grep -q '^button 1' '$cover_out'" 20 || { cat "$cover_out"; fail "a click in the margin did not reach the window below"; }

# Made key, it has the keyboard; Escape goes to its owner.
echo key >&7
wait_until "grep -q '^panel .* 1 1$' '$out'" 20 || { cat "$out"; fail "the window did not become key"; }
wait_until "[ \"\$(timeout 10 xdotool getwindowfocus 2>/dev/null)\" = $window ]" 20 || fail "the X focus is not on the window"
xdotool key Escape
wait_until "grep -q '^cancel' '$out'" 20 || { cat "$out"; fail "Escape did not reach the owner"; }

# Without the keyboard, a press into the editor takes it.
echo resign >&7
wait_until "grep '^panel' '$out' | tail -1 | grep -q ' 1 0$'" 20 || { cat "$out"; fail "the window kept the keyboard"; }
xdotool mousemove $((px + pw / 2)) $((py + 100)) click 1
wait_until "grep '^panel' '$out' | tail -1 | grep -q ' 1 1$'" 20 || { cat "$out"; fail "a press into the editor did not make the window key"; }

# A level-27 panel shown before it stays above it when it is ordered front again.
echo other >&7
wait_until "grep -q '^other ' '$out'" 20 || fail "no level-27 panel"
other=$(printf '%d' "$(grep '^other ' "$out" | awk '{print $2}')")
echo front >&7
stacking_ok() {
    # xwininfo lists the root's children from the top of the stack down.
    local list own higher
    list=$(timeout 10 xwininfo -root -children | grep -o '^ *0x[0-9a-f]*' | tr -d ' ')
    own=$(grep -n -i -x "$(printf '0x%x' "$window")" <<<"$list" | cut -d: -f1)
    higher=$(grep -n -i -x "$(printf '0x%x' "$other")" <<<"$list" | cut -d: -f1)
    [ -n "$own" ] && [ -n "$higher" ] && [ "$higher" -lt "$own" ]
}
wait_until "grep -q '^fronted' '$out'" 20 || fail "the window was not ordered front"
stacking_ok || { timeout 10 xwininfo -root -children; fail "the level-27 panel is below the call-notes window"; }
echo PASS
