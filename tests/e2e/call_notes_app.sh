#!/usr/bin/env bash
# The call notes in the real app against a PulseAudio daemon of the test's own: a copy of
# pacat named zoom recording from the microphone is a call, and the "Call notes" window
# maps with the Meeting template; typing into it continues a list and reaches the note's
# file once the edits pause; back in another window, when the recording ends the window
# goes some 14 seconds later (4 s for the call to end, 10 s before the hide).
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
PULSE_PID= RECORD_PID= OTHER_PID=
cleanup() {
    stop_orbly
    for p in $RECORD_PID $PULSE_PID $OTHER_PID; do kill "$p" 2>/dev/null; done
    rm -rf "$E2E_DIR"
    stop_desktop
}
trap cleanup EXIT
start_display 1280x800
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
timeout 5 pactl set-default-source mic

# The Call Notes jar switched on.
printf '{\n  "jarLayout" : "callNotes:100"\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }

notes_window() { timeout 10 xdotool search --name '^Call notes$' 2>/dev/null | head -1; }
mapped() { [ -n "$1" ] && timeout 10 xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }

# A call: the window maps with the Meeting template in the note's file.
cp /usr/bin/pacat "$E2E_DIR/bin/zoom"
"$E2E_DIR/bin/zoom" --record --device=mic >/dev/null 2>"$E2E_DIR/zoom.log" &
RECORD_PID=$!
wait_until 'mapped "$(notes_window)"' 60 || { cat "$E2E_DIR/orbly.log"; fail "no Call notes window mapped"; }
window=$(notes_window)
notes="$XDG_DATA_HOME/Orbly/Call Notes"
wait_until "grep -l '^## Agenda' '$notes'/*.md >/dev/null 2>&1" 30 || { ls -la "$notes"; fail "no note with the Meeting template"; }
file=$(grep -l '^## Agenda' "$notes"/*.md | head -1)

# Typing into the editor: Return continues the bullet; the file follows once the edits pause.
read -r wx wy ww wh _ <<<"$(settled_window_facts "$window")"
xdotool mousemove $((wx + ww / 2)) $((wy + 100)) click 1
wait_until "[ \"\$(timeout 10 xdotool getwindowfocus 2>/dev/null)\" = $window ]" 20 || {
    tail -n 25 "$E2E_DIR/orbly.log"
    fail "a click into the editor at $((wx + ww / 2)),$((wy + 100)) (window $wx $wy $ww $wh, now $(window_facts "$window")) did not give it the keyboard (focus $(timeout 10 xdotool getwindowfocus 2>/dev/null))"
}
xdotool key ctrl+End
xdotool type --delay 20 -- "- milk"
xdotool key Return
xdotool type --delay 20 eggs
wait_until "python3 -c 'import sys; sys.exit(0 if \"- milk\\n- eggs\" in open(sys.argv[1]).read() else 1)' '$file'" 20 \
    || { cat "$file"; fail "the note's file does not hold the continued list"; }

# Back to another app (a key panel is never hidden under the user's typing): a window that
# takes the keyboard as it maps.
"$build/tests/bin/e2e_window" focused >"$E2E_DIR/other.out" 2>&1 &
OTHER_PID=$!
wait_until "grep -q 'focus in' '$E2E_DIR/other.out'" 30 || fail "the other window did not take the keyboard"

# The recording ends: the window goes 4 s (the call's end) + 10 s (the hide) later.
kill "$RECORD_PID"
wait "$RECORD_PID" 2>/dev/null
RECORD_PID=
ended=$(date +%s.%N)
wait_until '! mapped "$window"' 40 || fail "the window stayed after the call"
gone=$(date +%s.%N)
awk -v a="$ended" -v b="$gone" 'BEGIN { d = b - a; printf "hidden after %.1f s\n", d; exit !(d >= 13 && d <= 16) }' \
    || fail "the window did not go 13 to 16 seconds after the call"
echo PASS
