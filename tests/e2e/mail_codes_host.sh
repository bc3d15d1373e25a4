#!/usr/bin/env bash
# The mail-code centre on a real X display: the test peer (trusted by the host's peer
# check) says hello and gets the pending hello and the pairing panel; Allow, clicked with
# the pointer, tells it "paired"; a code shows as its display; Copy puts the code on the
# CLIPBOARD with the concealed and transient markers, reports "copied", retires the card
# and clears the clipboard after clearAfter; a code that expires is reported "expired".
# On an X display of its own.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
e2e_sandbox
HOST_PID=
PEER_PID=
trap '[ -n "$PEER_PID" ] && kill "$PEER_PID" 2>/dev/null; [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null; wait "$HOST_PID" "$PEER_PID" 2>/dev/null; stop_desktop; rm -rf "$E2E_DIR"' EXIT
# The pointer clicks on a display of its own, where no other test's windows lie over the panel.
start_display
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

mkfifo "$E2E_DIR/peer.in"
"$peer" "$sock" hello expect=1 wait-input expect=1 wait-input 'code=c1c1c1c1:123456:123 456:600:2' expect=2 wait-input \
    'code=c2c2c2c2:654321:654 321:3:' expect=2 <"$E2E_DIR/peer.in" >"$peer_out" 2>&1 &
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
[ "$(timeout 10 xclip -selection clipboard -o)" = 123456 ] || fail "the clipboard holds $(timeout 10 xclip -selection clipboard -o)"
targets=$(timeout 10 xclip -selection clipboard -t TARGETS -o)
for marker in org.nspasteboard.ConcealedType org.nspasteboard.TransientType x-kde-passwordManagerHint; do
    echo "$targets" | grep -qx "$marker" || fail "no $marker among: $targets"
done
wait_until "grep -q '^shown 0 hidden' '$host_out'" 5 || { cat "$host_out"; fail "the copied card stayed"; }
wait_until "[ -z \"\$(timeout 5 xclip -selection clipboard -o 2>/dev/null)\" ]" 6 || fail "the clipboard was not cleared"

echo go >&7
wait_until "[ \$(frames) -ge 6 ]" 10 || { cat "$peer_out"; fail "the expiring code was not reported"; }
case "$(nth_frame 5)" in *'"event":"shown"'*'"id":"c2c2c2c2"'*) ;; *) fail "shown: $(nth_frame 5)" ;; esac
case "$(nth_frame 6)" in *'"event":"expired"'*'"id":"c2c2c2c2"'*) ;; *) fail "expired: $(nth_frame 6)" ;; esac
exec 7>&-
echo PASS
