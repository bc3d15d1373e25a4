#!/usr/bin/env bash
# A call transcript in the real app, from the call's start to the saved file, on an X
# display and a PulseAudio daemon of the test's own (a null sink and a null source): two
# copies of pacat named zoom, one recording from the null source (the call) and one playing
# espeak-ng speech into the null sink (the call's voice). The offer maps under the notch;
# "Start…", the checkbox and "Start", clicked with xdotool where the accessibility tree
# places them, give the live card, where "Call" lines with text appear. The call-notes
# panel's Transcript tab then shows the live card and the panel under the notch unmaps.
# "Stop and save" writes transcript.json under the Transcripts folder, the red dot leaves
# the ears and, once saved, the ended peek shows with Copy and Add to Shelf. Every wait is
# bounded. The road to the live card is call_transcript_lib.sh's.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name and the accessibility bus.
E2E_LIMIT=450 e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
. "$here/call_transcript_lib.sh"
e2e_sandbox
e2e_trace "$E2E_DIR/trace"
PULSE_PID= RECORD_PID= PLAY_PID= WATCH_PIDS=()
cleanup() {
    local status=$?
    set +x
    stop_orbly
    for p in "${WATCH_PIDS[@]}" $RECORD_PID $PLAY_PID $PULSE_PID; do kill "$p" 2>/dev/null; done
    stop_accessibility_bus
    stop_desktop
    e2e_trace_tail "$status"
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display
start_accessibility_bus
transcript_world
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { show_log; fail "no notch window"; }
start_call
start_transcript
echo "Start: the live card, the red dot in the ears"

wait_until 'call_lines "Call transcript" >/dev/null' 30 \
    || { show_log; fail "no line of the call within 30 s"; }
echo "live: $(call_lines "Call transcript" | head -1)"

# The call-notes panel's Transcript tab shows the live card; the panel under the notch goes.
mapped "$(notes_window)" || fail "no Call notes panel during the call"
click_in "Call notes" "Transcript" || fail "no Transcript tab button in the call-notes panel"
wait_until 'shown_in "Call notes" "Stop and save"' 30 || fail "the Transcript tab does not show the live card"
wait_until '! mapped "$(overlay)"' 30 || fail "the panel under the notch stayed while the tab shows the card"
wait_until 'call_lines "Call notes" >/dev/null' 30 || fail "the tab's live card shows no line of the call"
echo "tab: the live card in the call-notes panel, the panel under the notch unmapped"

# Stop and save: the file, the red dot gone from the ears, the ended peek with its buttons.
transcripts="$XDG_DATA_HOME/Orbly/Call Notes/Transcripts"
peek_limit=$((90 * ${ORBLY_E2E_WAIT_SCALE:-1}))
timeout $((peek_limit + 30)) /usr/bin/python3 "$E2E_DIR/road_atspi.py" "$here/tools" peek "$peek_limit" >"$E2E_DIR/peek.watch" 2>&1 &
WATCH_PIDS+=($!)
wait_until "grep -q ready '$E2E_DIR/peek.watch'" 60 || { cat "$E2E_DIR/peek.watch"; fail "the red dot is not in the notch's accessibility tree"; }
n=$(log_lines)
click_in "Call notes" "Stop and save" || fail "no Stop and save in the tab"
wait_until "ls '$transcripts'/*/transcript.json >/dev/null 2>&1 && grep -q endedAt '$transcripts'/*/transcript.json" 60 \
    || { ls -laR "$transcripts"; fail "no transcript.json under the Transcripts folder"; }
python3 - "$transcripts"/*/transcript.json <<'PY' || fail "the saved transcript holds no line of the call"
import json, sys
turns = json.load(open(sys.argv[1]))["turns"]
said = [t["text"] for t in turns if t.get("speaker") == "call" and t.get("text", "").strip()]
print("saved:", len(turns), "turns;", said[:1])
sys.exit(0 if said else 1)
PY
# The ears as the app last published them after the click.
last_ears() { tail -n +$((n + 1)) "$E2E_DIR/orbly.log" | grep 'activities: ears: ' | tail -1; }
wait_until '[ -n "$(last_ears)" ] && ! last_ears | grep -q callTranscript' 30 \
    || { tail -n +$((n + 1)) "$E2E_DIR/orbly.log" | grep -v "hit zone"; fail "the red dot stayed in the ears"; }
# The ended peek shows once the transcript is saved (after the engines drained, up to 4 s
# each), never before, for 4 s, with its buttons from its first frame: they take their hit
# zone while it shows, and a screen reader's look that began after they came and ended
# before the peek went (both clocks CLOCK_MONOTONIC) finds them.
wait_for_log "call-transcript: session .* saved" 60 "$n" || { show_log; fail "the transcript was not saved"; }
wait_for_log "presentation liveActivity" 30 "$n" || { show_log; fail "no ended peek"; }
# The app's log after the click as "<line> <time> <text>", without the other hit zones.
logged_after_click() { tail -n +$((n + 1)) "$E2E_DIR/orbly.log" | grep -v "hit zone [^p]" | awk '{print NR, $0}'; }
peek_gone() { logged_after_click | awk '/presentation liveActivity/ {shown = 1; next} shown && /presentation / {print; exit}'; }
wait_until '[ -n "$(peek_gone)" ]' 30 || { show_log; fail "the ended peek stayed"; }
read -r gone_line gone_at _ <<<"$(peek_gone)"
read -r shown_line _ <<<"$(logged_after_click | grep -m1 "presentation liveActivity")"
read -r saved_line _ <<<"$(logged_after_click | grep -m1 "call-transcript: session .* saved")"
read -r zone_line zone_at _ <<<"$(logged_after_click | grep -m1 "hit zone peek.callTranscript at")"
((saved_line < shown_line)) || { show_log; fail "the ended peek said saved before the transcript was"; }
[ -n "${zone_line:-}" ] && ((zone_line < gone_line)) || { show_log; fail "the ended peek's buttons took no hit zone"; }
kill "${WATCH_PIDS[@]}" 2>/dev/null
wait "${WATCH_PIDS[@]}" 2>/dev/null
WATCH_PIDS=()
if awk -v z="$zone_at" -v g="$gone_at" '$1 == "looked" && $2 >= z && $3 <= g {found = 1} END {exit !found}' "$E2E_DIR/peek.watch"; then
    for button in copy shelf; do
        grep -qx $button "$E2E_DIR/peek.watch" || { cat "$E2E_DIR/peek.watch"; fail "the ended peek showed no $button button"; }
    done
    echo "Stop and save: transcript.json, the ears cleared, the ended peek with Copy and Add to Shelf"
else
    echo "Stop and save: transcript.json, the ears cleared, the ended peek with its buttons' hit zone (no look fitted in their $(awk -v z="$zone_at" -v g="$gone_at" 'BEGIN {print g - z}') s)"
fi
echo PASS
