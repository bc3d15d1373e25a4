#!/usr/bin/env bash
# A call transcript in the real app, from the call's start to the saved file, on an X
# display and a PulseAudio daemon of the test's own (a null sink and a null source): two
# copies of pacat named zoom, one recording from the null source (the call) and one playing
# espeak-ng speech into the null sink (the call's voice). The offer maps under the notch;
# "Start…", the checkbox and "Start", clicked with xdotool where the accessibility tree
# places them, give the live card, where "Call" lines with text appear. The call-notes
# panel's Transcript tab then shows the live card and the panel under the notch unmaps.
# "Stop and save" writes transcript.json under the Transcripts folder, the red dot leaves
# the ears and the ended peek shows; its Copy and Add to Shelf come with the saved
# transcript. Every wait is bounded.
#
# The offer goes after 20 s on the app's clock: a click that finds no offer once it may have
# gone is no verdict; the app then starts again and offers the running call anew, up to
# three times.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name and the accessibility bus.
E2E_LIMIT=450 e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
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
# The app's log without the hit zones, which it reports at every frame of an animation.
show_log() { grep -v "hit zone" "$E2E_DIR/orbly.log" | tail -n 200; }
start_display
start_accessibility_bus
export HOME="$E2E_DIR/home"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Orbly" "$E2E_DIR/bin"
unset PULSE_SERVER PULSE_RUNTIME_PATH

socket="$XDG_RUNTIME_DIR/pulse/native"
mkdir -p "$XDG_RUNTIME_DIR/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --log-target=stderr \
    -L "module-null-sink sink_name=speakers" -L "module-null-source source_name=mic" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" >>"$E2E_DIR/pulse.log" 2>&1 &
PULSE_PID=$!
wait_until "timeout 5 pactl info >/dev/null 2>&1" 30 || { cat "$E2E_DIR/pulse.log"; fail "no PulseAudio daemon"; }
timeout 5 pactl set-default-sink speakers
timeout 5 pactl set-default-source mic

# The call's voice: one sentence every few seconds for some minutes, so that whenever the
# engines have loaded their models (slow on a loaded machine) speech follows soon.
espeak-ng -w "$E2E_DIR/spoken.wav" "hello from the other side of the call" || fail "espeak-ng made no speech"
sox "$E2E_DIR/spoken.wav" "$E2E_DIR/call.wav" pad 1 3 repeat 80 || fail "sox did not pad the speech"

# The Call Notes jar on (call transcripts live in it); the first-use explainer counts as
# seen, so that Start… opens the confirmation itself.
cat >"$XDG_CONFIG_HOME/Orbly/settings.json" <<'JSON'
{
  "callTranscript.explainerSeen" : true,
  "jarLayout" : "callNotes:100"
}
JSON
# The app's log lines begin with the time they were written (CLOCK_MONOTONIC, seconds).
export QT_MESSAGE_PATTERN='%{time boot} %{if-category}%{category}: %{endif}%{message}'
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { show_log; fail "no notch window"; }

# A copy of pacat takes its name from its file and its mode from its options.
cp "$(command -v pacat)" "$E2E_DIR/bin/zoom"
start_call() {
    "$E2E_DIR/bin/zoom" --playback --file-format "$E2E_DIR/call.wav" >/dev/null 2>>"$E2E_DIR/zoom.log" &
    PLAY_PID=$!
    "$E2E_DIR/bin/zoom" --record --device=mic >/dev/null 2>>"$E2E_DIR/zoom.log" &
    RECORD_PID=$!
}

window_named() { xwininfo -root -tree 2>/dev/null | awk -v name="\"$1\"" 'index($0, name) {print $1; exit}'; }
mapped() { [ -n "$1" ] && timeout 10 xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
overlay() { window_named "Call transcript"; }
notes_window() { window_named "Call notes"; }
# Looks up and clicks the control named $2 in the window titled $1.
click_in() { ATSPI_WINDOW=$1 click_control "$2"; }
shown_in() { ATSPI_WINDOW=$1 find_control "$2" >/dev/null; }

# The call starts, the offer maps; its "Start…" opens the confirmation.
start_call
confirming=
for try in 1 2 3; do
    if [ "$try" != 1 ]; then
        stop_orbly
        start_orbly
    fi
    wait_until 'mapped "$(overlay)"' 60 || { show_log; fail "no offer mapped for the call"; }
    offered=$SECONDS
    wait_until 'click_in "Call transcript" "Start…"' 60 || fail "no Start… on the offer"
    clicked=$SECONDS
    if wait_until 'shown_in "Call transcript" "Start"' 30; then
        confirming=1
        break
    fi
    # The offer's 20 s began before it mapped: a click within 15 s of the map was in time.
    ((clicked - offered < 15)) && { show_log; fail "Start… did not open the confirmation"; }
    echo "the offer may have gone before the click (try $try); the app starts again"
done
[ -n "$confirming" ] || fail "no confirmation in three tries"

# The checkbox, then Start: the live card, and the red dot in the ears.
n=$(log_lines)
told="I've told everyone on this call that I'm transcribing it."
click_in "Call transcript" "$told" || fail "no checkbox on the confirmation"
# Start is disabled until the tick reaches the form: clicked again until the card goes live.
live() {
    shown_in "Call transcript" "Stop and save" && return 0
    click_in "Call transcript" "Start" && wait_until 'shown_in "Call transcript" "Stop and save"' 10
}
wait_until live 90 || { show_log; fail "no live card after the tick and Start"; }
wait_for_log "ears: .*callTranscript" 30 "$n" || { show_log; fail "no red dot in the ears while transcribing"; }
echo "Start: the live card, the red dot in the ears"

# The accessibility tree as the checks below read it (atspi_find.py's look-ups by prefix):
#   lines WINDOW PREFIX   prints the names starting with PREFIX in the window titled WINDOW;
#   peek SECONDS          finds the notch's window by its "Transcribing" dot (the window that
#                         is neither panel), prints "ready",
#                         then polls only that window (small, so that a look-up is quick on a
#                         busy machine), prints "looked START END" (CLOCK_MONOTONIC) for each
#                         whole look, and "copy" and "shelf" as the peek's buttons show; exits
#                         0 once both did within SECONDS.
cat >"$E2E_DIR/road_atspi.py" <<'PY'
import sys, time
sys.path.insert(0, sys.argv[1])
import atspi_find as a

def names(bus, ref, depth=0):
    if depth > 40:
        return
    try:
        obj = bus.get_object(*ref)
        if depth and not a.visible(obj):
            return
        name = str(a.prop(obj, "Name"))
        kids = a.children(bus, ref)
    except a.dbus.DBusException:
        return
    yield name
    for child in kids:
        yield from names(bus, child, depth + 1)

def windows(bus):
    for app in a.children(bus, ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")):
        try:
            if str(a.prop(bus.get_object(*app), "Name")) == "Orbly":
                yield from a.children(bus, app)
        except a.dbus.DBusException:
            continue

bus = a.a11y_bus()
if sys.argv[2] == "lines":
    for ref in windows(bus):
        if a.named(bus, ref, sys.argv[3]):
            for name in names(bus, ref):
                if name.startswith(sys.argv[4]):
                    print(name)
    sys.exit(0)
deadline = time.monotonic() + float(sys.argv[3])
# The live card in the call-notes panel reads "Transcribing" too.
panels = ("Call notes", "Call transcript")
notch = next((ref for ref in windows(bus)
              if not any(a.named(bus, ref, panel) for panel in panels) and "Transcribing" in names(bus, ref)), None)
if notch is None:
    sys.exit("no window shows the Transcribing dot")
print("ready", flush=True)
wanted = {"Copy transcript": "copy", "Add transcript to Shelf": "shelf"}
# The ended peek stays a few seconds: each look asks a level of the tree at once.
while wanted and time.monotonic() < deadline:
    start = time.monotonic()
    names = a.visible_names(bus, notch)
    print("looked %.3f %.3f" % (start, time.monotonic()), flush=True)
    for name in names:
        if name in wanted:
            print(wanted.pop(name), flush=True)
    time.sleep(0.02)
sys.exit(1 if wanted else 0)
PY
# Lines of the window titled $1 whose text starts with $2.
lines_in() { timeout 40 /usr/bin/python3 "$E2E_DIR/road_atspi.py" "$here/tools" lines "$1" "$2"; }
call_lines() { lines_in "$1" "Call: " | grep -v '^Call: *$'; }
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
# The ended peek shows at the stop, for 4 s; its buttons come once the transcript is saved,
# after the engines have drained (up to 4 s each), so a busy machine may save it after the
# peek went, and the peek then rightly said "Transcript saved" alone. Where the save came
# while the peek showed, the buttons took their hit zone; a screen reader's look that began
# after they came and ended before the peek went (both clocks CLOCK_MONOTONIC) found them.
wait_for_log "presentation liveActivity" 30 "$n" || { show_log; fail "no ended peek"; }
# The app's log after the click as "<line> <time> <text>", without the other hit zones.
logged_after_click() { tail -n +$((n + 1)) "$E2E_DIR/orbly.log" | grep -v "hit zone [^p]" | awk '{print NR, $0}'; }
peek_gone() { logged_after_click | awk '/presentation liveActivity/ {shown = 1; next} shown && /presentation / {print; exit}'; }
wait_until '[ -n "$(peek_gone)" ]' 30 || { show_log; fail "the ended peek stayed"; }
wait_for_log "call-transcript: session .* saved" 60 "$n" || { show_log; fail "the transcript was not saved"; }
read -r gone_line gone_at _ <<<"$(peek_gone)"
read -r saved_line _ <<<"$(logged_after_click | grep -m1 "call-transcript: session .* saved")"
read -r zone_line zone_at _ <<<"$(logged_after_click | grep -m1 "hit zone peek.callTranscript at")"
if ((saved_line > gone_line)); then
    echo "Stop and save: transcript.json, the ears cleared, the ended peek (the transcript was saved after it went)"
else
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
fi
echo PASS
