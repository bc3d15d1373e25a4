#!/usr/bin/env bash
# A call transcript in the real app on a full disk: the Transcripts folder is a 400 KiB
# tmpfs filled to the last block. The live card says the transcript could not be saved (the
# system's "No space left on device"); "Stop and save" logs no "saved", the card's message
# says so again and offers Copy, which puts the transcript, kept in memory, on the
# clipboard; once there is room again the app's next try writes transcript.json with its end
# time. The call and the road to the live card are call_transcript_lib.sh's. Needs root for
# the mount (CI runs as root); every wait is bounded.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: mounting a tmpfs needs root"
    exit 0
fi
# A session bus of its own: the app's single-instance name and the accessibility bus.
E2E_LIMIT=450 e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
. "$here/call_transcript_lib.sh"
e2e_sandbox
e2e_trace "$E2E_DIR/trace"
PULSE_PID= RECORD_PID= PLAY_PID= MOUNTED=
transcripts="$E2E_DIR/data/Orbly/Call Notes/Transcripts"
cleanup() {
    local status=$?
    set +x
    stop_orbly
    for p in $RECORD_PID $PLAY_PID $PULSE_PID; do kill "$p" 2>/dev/null; done
    [ -n "$MOUNTED" ] && umount -l "$transcripts"
    stop_accessibility_bus
    stop_desktop
    e2e_trace_tail "$status"
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
export XDG_DATA_HOME="$E2E_DIR/data"
mkdir -p "$transcripts"
chmod 700 "$XDG_DATA_HOME" "$XDG_DATA_HOME/Orbly" "$XDG_DATA_HOME/Orbly/Call Notes"
mount -t tmpfs -o size=400k,mode=700 tmpfs "$transcripts" || fail "no tmpfs"
MOUNTED=1
dd if=/dev/zero of="$transcripts/filler" bs=4k 2>/dev/null
start_display
start_accessibility_bus
transcript_world
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { show_log; fail "no notch window"; }
start_call
start_transcript
echo "Start: the live card on a full disk"

refused="The transcript couldn't be saved (No space left on device). Orbly keeps it and tries again."
wait_until 'shown_in "Call transcript" "$refused"' 60 || { show_log; lines_in "Call transcript" ""; fail "the live card did not say the transcript could not be saved"; }
wait_until 'call_lines "Call transcript" >/dev/null' 60 || { show_log; fail "no line of the call"; }
echo "live: the card says: $refused"

n=$(log_lines)
click_in "Call transcript" "Stop and save" || fail "no Stop and save"
wait_for_log "call-transcript: session .* not saved" 60 "$n" || { show_log; fail "the refused final save was not logged"; }
wait_until 'shown_in "Call transcript" "Copy transcript"' 60 || { show_log; fail "the message offers no Copy of the transcript kept in memory"; }
tail -n +$((n + 1)) "$E2E_DIR/orbly.log" | grep -q "call-transcript: session .* saved," \
    && { show_log; fail "a refused save was logged as saved"; }
click_in "Call transcript" "Copy transcript" || fail "no click on Copy transcript"
copied() { timeout 5 xclip -selection clipboard -o 2>/dev/null | grep -q "Call:\*\*"; }
wait_until copied 30 || { timeout 5 xclip -selection clipboard -o; fail "Copy put no transcript on the clipboard"; }
echo "stopped: no 'saved' in the log, the message's Copy gave the transcript"

# Room again: the next try writes it whole.
rm -f "$transcripts/filler"
wait_until "ls '$transcripts'/*/transcript.json >/dev/null 2>&1 && grep -q endedAt '$transcripts'/*/transcript.json" 90 \
    || { ls -laR "$transcripts"; show_log; fail "no transcript.json once there was room"; }
wait_for_log "call-transcript: session .* saved on a later try" 30 "$n" || { show_log; fail "the later save was not logged"; }
echo "room again: transcript.json with its end time"
echo PASS
