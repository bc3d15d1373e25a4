#!/usr/bin/env bash
# The mail-code centre on a real X display: the test peer (trusted by the host's peer
# check) says hello and gets the pending hello and the pairing panel; Allow, clicked with
# the pointer, tells it "paired"; a code shows as its display; Copy puts the code on the
# CLIPBOARD with the concealed and transient markers, reports "copied", retires the card
# and clears the clipboard after clearAfter; a code that expires is reported "expired";
# an Alt-click on Copy gives the focused window exactly one Control+V and reports
# "pasted"; locking the session (logind mock) hides the panel and drops a code that comes
# meanwhile. The window the user types in keeps the keyboard throughout.
# On an X display of its own.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/paste_lib.sh"
e2e_sandbox
HOST_PID= PEER_PID= PASTE_PID= MOCK_PID= SYSBUS_PID=
cleanup() {
    for p in $PEER_PID $HOST_PID $PASTE_PID $MOCK_PID $SYSBUS_PID; do kill "$p" 2>/dev/null; done
    wait $PEER_PID $HOST_PID $PASTE_PID 2>/dev/null
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
# The pointer clicks on a display of its own, where no other test's windows lie over the
# panel; no window manager runs, so nothing but the test's own clicks moves the focus.
start_display

# logind on a private system bus, with our session, for the lock.
start_logind_mock
login1() { timeout 10 gdbus call --system --dest org.freedesktop.login1 "$@" >/dev/null; }
login1 --object-path /org/freedesktop/login1 --method org.freedesktop.DBus.Mock.AddSession \
    c9 seat0 "$(id -u)" "$(id -un)" true || fail "AddSession"
export XDG_SESSION_ID=c9
lock() {
    login1 --object-path /org/freedesktop/login1/session/c9 --method org.freedesktop.login1.Session.SetLockedHint "$1" \
        || fail "SetLockedHint $1"
}

# The window the user types in, which has the keyboard before the panel ever shows.
start_paste_target
export HOME="$E2E_DIR/home"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR/Orbly"
sock="$XDG_RUNTIME_DIR/Orbly/bridge.sock"
# The trusted program must be owned by the user and writable by nobody else.
cp "$build/tests/bin/bridge-test-peer" "$E2E_DIR/peer" && chmod 755 "$E2E_DIR/peer"
peer="$E2E_DIR/peer"
host_out="$E2E_DIR/host.out"
peer_out="$E2E_DIR/peer.out"

"$build/tests/bin/e2e_mail_codes" "$sock" "$peer" >"$host_out" 2>"$E2E_DIR/host.err" &
HOST_PID=$!
wait_until "grep -q '^ready' '$host_out'" 30 || { cat "$E2E_DIR/host.err"; fail "the host did not open the bridge"; }
wait_until "grep -q '^session' '$host_out'" 30 || { cat "$host_out"; fail "the host does not follow the login session"; }

mkfifo "$E2E_DIR/peer.in"
"$peer" "$sock" hello expect=1 wait-input expect=1 wait-input 'code=c1c1c1c1:123456:123 456:600:10' expect=2 wait-input \
    'code=c2c2c2c2:654321:654 321:3:' expect=2 wait-input \
    'code=c3c3c3c3:777888:777 888:600:' expect=1 wait-input expect=1 wait-input \
    'code=c4c4c4c4:246810:246 810:600:' expect=1 wait-input \
    'code=c5c5c5c5:135791:135 791:600:+hello' expect=1 wait-input \
    'code=c6c6c6c6:112233:112 233:600:' expect=1 <"$E2E_DIR/peer.in" >"$peer_out" 2>&1 &
PEER_PID=$!
exec 7>"$E2E_DIR/peer.in"
frames() { grep -c '^frame' "$peer_out"; }
nth_frame() { grep '^frame' "$peer_out" | sed -n "${1}p"; }

wait_until "[ \$(frames) -ge 1 ]" 20 || { cat "$peer_out"; fail "no hello came back"; }
hello=$(nth_frame 1)
case "$hello" in "frame 81 "*'"state":"pending"'*) ;; *) fail "hello: $hello" ;; esac
wait_until "grep -q '^panel .* 340 92 1$' '$host_out'" 10 || { cat "$host_out"; fail "no 340x92 pairing panel"; }
read -r _ px py pw ph _ <<<"$(grep '^panel' "$host_out" | tail -1)"

# "Allow": the capsule at the card's bottom right.
xdotool mousemove $((px + pw - 14 - 25)) $((py + ph - 10 - 11)) click 1
echo go >&7
wait_until "[ \$(frames) -ge 2 ]" 10 || { cat "$host_out" "$peer_out"; fail "no status after Allow"; }
[ "$(nth_frame 2)" = 'frame 40 {"state":"paired","type":"status","v":1}' ] || fail "status: $(nth_frame 2)"

echo go >&7
wait_until "grep -q '^shown 0 card 0 123 456$' '$host_out'" 10 || { cat "$host_out"; fail "the code did not show"; }
wait_until "[ \$(frames) -ge 3 ]" 10 || fail "no shown event"
case "$(nth_frame 3)" in *'"event":"shown"'*'"id":"c1c1c1c1"'*) ;; *) fail "shown: $(nth_frame 3)" ;; esac
wait_until "grep -q '^panel .* 340 104 1$' '$host_out'" 10 || { cat "$host_out"; fail "no 340x104 card panel"; }
read -r _ px py pw ph _ <<<"$(grep '^panel' "$host_out" | tail -1)"

# "Copy": the capsule at the right of the middle row.
xdotool mousemove $((px + pw - 14 - 32)) $((py + ph / 2 + 2)) click 1
wait_until "[ \$(frames) -ge 4 ]" 10 || { cat "$host_out" "$peer_out"; fail "no copied event"; }
case "$(nth_frame 4)" in *'"event":"copied"'*) ;; *) fail "copied: $(nth_frame 4)" ;; esac
# The event can reach the peer before the app's claim on the clipboard reaches the server.
# The code stays there 10 s (its clearAfter), time for a busy machine to read it back.
wait_until '[ "$(timeout 10 xclip -selection clipboard -o 2>/dev/null)" = 123456 ]' 30 \
    || fail "the clipboard holds $(timeout 10 xclip -selection clipboard -o)"
targets=$(timeout 10 xclip -selection clipboard -t TARGETS -o)
for marker in org.nspasteboard.ConcealedType org.nspasteboard.TransientType x-kde-passwordManagerHint; do
    echo "$targets" | grep -qx "$marker" || fail "no $marker among: $targets"
done
wait_until "grep -q '^shown 0 hidden' '$host_out'" 5 || { cat "$host_out"; fail "the copied card stayed"; }
wait_until "[ -z \"\$(timeout 5 xclip -selection clipboard -o 2>/dev/null)\" ]" 20 || fail "the clipboard was not cleared"

echo go >&7
wait_until "[ \$(frames) -ge 6 ]" 10 || { cat "$peer_out"; fail "the expiring code was not reported"; }
case "$(nth_frame 5)" in *'"event":"shown"'*'"id":"c2c2c2c2"'*) ;; *) fail "shown: $(nth_frame 5)" ;; esac
case "$(nth_frame 6)" in *'"event":"expired"'*'"id":"c2c2c2c2"'*) ;; *) fail "expired: $(nth_frame 6)" ;; esac
echo "copy, the timed clear and expiry reach the mail app"

# Alt-click on Copy: the code goes to the window the user types in, which never loses
# the keyboard.
echo go >&7
wait_until "grep -q '^shown 0 card 0 777 888$' '$host_out'" 10 || { cat "$host_out"; fail "the third code did not show"; }
wait_until "[ \$(frames) -ge 7 ]" 10 || fail "no shown event for the third code"
wait_until "grep '^panel' '$host_out' | tail -1 | grep -q ' 340 104 1$'" 10 || { cat "$host_out"; fail "no card panel"; }
read -r _ px py pw ph _ <<<"$(grep '^panel' "$host_out" | tail -1)"
paste_mark
xdotool mousemove $((px + pw - 14 - 32)) $((py + ph / 2 + 2)) keydown alt click 1
expect_one_control_v
xdotool keyup alt
echo go >&7
wait_until "[ \$(frames) -ge 8 ]" 10 || { cat "$peer_out"; fail "no event after the Alt-click"; }
case "$(nth_frame 8)" in *'"event":"pasted"'*'"id":"c3c3c3c3"'*) ;; *) fail "pasted: $(nth_frame 8)" ;; esac
[ "$(timeout 10 xclip -selection clipboard -o)" = 777888 ] || fail "the pasted code is not on the clipboard"
grep -q 'focus out' "$PASTE_LOG" && fail "the window the user types in lost the keyboard"
paste_target_focused || fail "the keyboard is not with the window the user types in"
echo "an Alt-click on Copy gives the focused window exactly one Control+V and reports pasted"

# Locking hides the panel and drops a code that comes meanwhile (the hello sent with it
# is answered after it); after the unlock the next code shows.
wait_until "grep '^shown' '$host_out' | tail -1 | grep -q '^shown 0 hidden'" 5 || { cat "$host_out"; fail "the pasted card stayed"; }
echo go >&7
wait_until "[ \$(frames) -ge 9 ]" 10 || fail "no shown event for the fourth code"
case "$(nth_frame 9)" in *'"event":"shown"'*'"id":"c4c4c4c4"'*) ;; *) fail "shown: $(nth_frame 9)" ;; esac
wait_until "grep '^panel' '$host_out' | tail -1 | grep -q ' 1$'" 10 || { cat "$host_out"; fail "the fourth code's panel did not show"; }
lock true
wait_until "grep -q '^locked 1$' '$host_out'" 10 || { cat "$host_out"; fail "the host never saw the lock"; }
wait_until "grep '^panel' '$host_out' | tail -1 | grep -q ' 0$'" 5 || { cat "$host_out"; fail "the panel stayed while locked"; }
echo go >&7
wait_until "[ \$(frames) -ge 10 ]" 10 || { cat "$peer_out"; fail "no answer to the hello sent while locked"; }
case "$(nth_frame 10)" in *'"type":"hello"'*) ;; *) fail "a code sent while locked got: $(nth_frame 10)" ;; esac
lock false
wait_until "grep -q '^locked 0$' '$host_out'" 10 || fail "the host never saw the unlock"
echo go >&7
wait_until "[ \$(frames) -ge 11 ]" 10 || { cat "$peer_out"; fail "no shown event after the unlock"; }
case "$(nth_frame 11)" in *'"event":"shown"'*'"id":"c6c6c6c6"'*) ;; *) fail "after the unlock: $(nth_frame 11)" ;; esac
grep -q '135 791' "$host_out" && fail "the code sent while locked showed"
grep -q 'focus out' "$PASTE_LOG" && fail "the window the user types in lost the keyboard"
paste_target_focused || fail "the keyboard is not with the window the user types in"
echo "locking hides the panel and drops a new code; the keyboard stays where it was"
exec 7>&-
echo PASS
