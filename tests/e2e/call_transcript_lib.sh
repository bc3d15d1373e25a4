# The road of a call transcript in the real app, for the end-to-end scripts of call
# transcripts (sourced after lib.sh, notch_lib.sh, desktop_lib.sh and a11y_lib.sh, with
# $build, $here and the sandbox set): a PulseAudio daemon of the test's own (a null sink and
# a null source), the call's voice, the settings that turn transcripts on, a call app (two
# copies of pacat named zoom: one recording from the null source, one playing espeak-ng
# speech into the null sink), the windows' look-ups over the accessibility tree, and the
# clicks that start a transcript from the call's offer.
#
# The offer goes after 20 s on the app's clock: a click that finds no offer once it may have
# gone is no verdict; the app then starts again and offers the running call anew, up to
# three times.

# The daemon, the speech and the settings; PULSE_PID is the daemon's.
transcript_world() {
    export HOME="$E2E_DIR/home"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/Orbly" "$E2E_DIR/bin"
    unset PULSE_SERVER PULSE_RUNTIME_PATH
    local socket="$XDG_RUNTIME_DIR/pulse/native"
    mkdir -p "$XDG_RUNTIME_DIR/pulse"
    # The parent-death signal stops it with the script even when the script is killed.
    setpriv --pdeathsig TERM pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --log-target=stderr \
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
    # A copy of pacat takes its name from its file and its mode from its options.
    cp "$(command -v pacat)" "$E2E_DIR/bin/zoom"
    transcript_atspi_script
}

# The call app: its playback (PLAY_PID) and its microphone (RECORD_PID).
start_call() {
    "$E2E_DIR/bin/zoom" --playback --file-format "$E2E_DIR/call.wav" >/dev/null 2>>"$E2E_DIR/zoom.log" &
    PLAY_PID=$!
    "$E2E_DIR/bin/zoom" --record --device=mic >/dev/null 2>>"$E2E_DIR/zoom.log" &
    RECORD_PID=$!
}

# The app's log without the hit zones, which it reports at every frame of an animation.
show_log() { grep -v "hit zone" "$E2E_DIR/orbly.log" | tail -n 200; }

window_named() { xwininfo -root -tree 2>/dev/null | awk -v name="\"$1\"" 'index($0, name) {print $1; exit}'; }
mapped() { [ -n "$1" ] && timeout 10 xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
overlay() { window_named "Call transcript"; }
notes_window() { window_named "Call notes"; }
# Looks up and clicks the control named $2 in the window titled $1.
click_in() { ATSPI_WINDOW=$1 click_control "$2"; }
shown_in() { ATSPI_WINDOW=$1 find_control "$2" >/dev/null; }

# The accessibility tree as the scripts read it (atspi_find.py's look-ups by prefix):
#   lines WINDOW PREFIX   prints the names starting with PREFIX in the window titled WINDOW;
#   peek SECONDS          finds the notch's window by its "Transcribing" dot (the window that
#                         is neither panel), prints "ready",
#                         then polls only that window (small, so that a look-up is quick on a
#                         busy machine), prints "looked START END" (CLOCK_MONOTONIC) for each
#                         whole look, and "copy" and "shelf" as the peek's buttons show; exits
#                         0 once both did within SECONDS.
transcript_atspi_script() {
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
}
# Lines of the window titled $1 whose text starts with $2.
lines_in() { timeout 40 /usr/bin/python3 "$E2E_DIR/road_atspi.py" "$here/tools" lines "$1" "$2"; }
call_lines() { lines_in "$1" "Call: " | grep -v '^Call: *$'; }

# With the app running and the call on: the offer maps, "Start…" opens the confirmation,
# the checkbox and Start give the live card and the red dot in the ears.
start_transcript() {
    local confirming= try offered clicked n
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

    n=$(log_lines)
    local told="I've told everyone on this call that I'm transcribing it."
    click_in "Call transcript" "$told" || fail "no checkbox on the confirmation"
    # Start is disabled until the tick reaches the form: clicked again until the card goes live.
    live() {
        shown_in "Call transcript" "Stop and save" && return 0
        click_in "Call transcript" "Start" && wait_until 'shown_in "Call transcript" "Stop and save"' 10
    }
    wait_until live 90 || { show_log; fail "no live card after the tick and Start"; }
    wait_for_log "ears: .*callTranscript" 30 "$n" || { show_log; fail "no red dot in the ears while transcribing"; }
}
