#!/usr/bin/env bash
# The clipboard service hosted by a test program on the real X clipboard, under openbox on
# a display of its own: a copy back is on CLIPBOARD and adds no item, a secret copied back
# carries both password-manager markers and clearing it empties the clipboard (but not
# after another copy), text in a copied PNG is recognised, and an Alt-pick gives the
# focused window exactly one Control+V.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/paste_lib.sh"
. "$here/clipboard_lib.sh"
e2e_sandbox
HOST_PID= PASTE_PID=
cleanup() {
    exec 3>&- 2>/dev/null
    for p in $HOST_PID $PASTE_PID "${XCLIP_PIDS[@]}"; do kill "$p" 2>/dev/null; done
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_desktop openbox

mkfifo "$E2E_DIR/in"
out="$E2E_DIR/host.out"
"$build/tests/bin/e2e_clipboard" host <"$E2E_DIR/in" >"$out" 2>"$E2E_DIR/host.err" &
HOST_PID=$!
exec 3>"$E2E_DIR/in"
wait_until "grep -q '^ready$' '$out'" 30 || { cat "$out" "$E2E_DIR/host.err"; fail "the host did not start"; }

# Sends a command and waits for its last answer line (ok, failed, end or text …).
ask() {
    local before
    before=$(wc -l <"$out")
    echo "$1" >&3
    wait_until "tail -n +$((before + 1)) '$out' | grep -q -E '^(ok|failed|end|text )'" 10 \
        || { cat "$out" "$E2E_DIR/host.err"; fail "no answer to $1"; }
    ANSWER=$(tail -n +$((before + 1)) "$out")
}
items() { ask list; echo "$ANSWER" | grep -c '^item '; }

copy alpha
wait_until "[ \"\$(items)\" = 1 ]" 5 || fail "alpha was not captured"
copy beta
wait_until "[ \"\$(items)\" = 2 ]" 5 || fail "beta was not captured"
ask "copyback 1"
[ "$ANSWER" = ok ] || fail "copy back: $ANSWER"
[ "$(clip)" = alpha ] || fail "the clipboard holds '$(clip)' after copying alpha back"
sleep 0.5
ask list
[ "$(echo "$ANSWER" | grep -c '^item ')" = 2 ] || fail "a copy back added an item: $ANSWER"
echo "$ANSWER" | grep -q '^item 0 text 0 alpha$' || fail "alpha did not move up: $ANSWER"
echo "a copy back is on CLIPBOARD, moves its item up and adds none"

token="ghp_$(head -c 300 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 36)"
copy "$token"
wait_until "ask list; echo \"\$ANSWER\" | grep -q '^item 0 text 1 '" 5 || fail "the token was not kept as a secret"
ask "copyback 0"
targets=$(timeout 5 xclip -selection clipboard -t TARGETS -o)
echo "$targets" | grep -qx 'org.nspasteboard.ConcealedType' || fail "no concealed marker: $targets"
echo "$targets" | grep -qx 'x-kde-passwordManagerHint' || fail "no password-manager hint: $targets"
[ "$(clip)" = "$token" ] || fail "the secret is not on the clipboard"
ask "clearsecret 0"
wait_until "[ -z \"\$(clip)\" ]" 5 || fail "clearing the secret left the clipboard full"
ask list
echo "$ANSWER" | grep -q "$token" && fail "the cleared secret is still listed"
echo "a secret copied back carries both markers; clearing it empties the clipboard"

copy "$token"
wait_until "ask list; echo \"\$ANSWER\" | grep -q '^item 0 text 1 '" 5 || fail "the token was not captured again"
ask "copyback 0"
copy "someone else"
wait_until "[ \"\$(clip)\" = 'someone else' ]" 5 || fail "xclip did not take the clipboard"
ask "clearsecret 1"
sleep 0.3
[ "$(clip)" = "someone else" ] || fail "clearing the secret emptied another app's copy"
echo "clearing a secret leaves a later copy alone"

convert -size 520x120 xc:white -font DejaVu-Sans -pointsize 48 -fill black -gravity center \
    -annotate +0+0 'Orbly 2026' "$E2E_DIR/text.png" || fail "convert"
timeout 20 xclip -selection clipboard -t image/png -loops 0 -i "$E2E_DIR/text.png" >/dev/null 2>&1 &
XCLIP_PIDS+=($!)
wait_until "ask list; echo \"\$ANSWER\" | grep -q '^item 0 image '" 30 || fail "the image was not captured"
wait_until "ask 'text 0'; echo \"\$ANSWER\" | grep -q '^text Orbly 2026$'" 90 \
    || fail "the image's text was not recognised: $ANSWER"
echo "the text in a copied image is recognised"

start_paste_target
wait_until "xprop -root _NET_ACTIVE_WINDOW | grep -q -v '0x0$'" 10 || fail "no active window"
# The user still holds Alt from the Alt-click.
timeout 5 xdotool keydown alt
sleep 0.2
paste_mark
ask "pick 3"
[ "$ANSWER" = ok ] || fail "no paste right: $ANSWER"
expect_one_control_v
timeout 5 xdotool keyup alt
grep -q 'focus out' "$PASTE_LOG" && fail "the test window lost the focus"
echo "an Alt-pick gives the focused window exactly one Control+V"
