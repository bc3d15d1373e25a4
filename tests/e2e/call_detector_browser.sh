#!/usr/bin/env bash
# The call detector on the Linux backends reads a browser's page host: a WebKitGTK window
# whose WM_CLASS is a browser's shows a page of https://meet.google.com/abc-defg-hij; put in
# front while a call app records from the microphone (a PulseAudio daemon of the test's own
# with a null sink and a null source), its page host is reported; with the accessibility
# bus switched off for toolkits, no host is; with nothing recording or playing the detector
# costs no CPU and no wakeups.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
PULSE_PID= WINDOW_PID= DETECTOR_PID= RECORD_PID= PLAY_PID=
cleanup() {
    for p in $DETECTOR_PID $RECORD_PID $PLAY_PID $WINDOW_PID $PULSE_PID; do kill "$p" 2>/dev/null; done
    stop_accessibility_bus
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display 1280x800
export HOME="$E2E_DIR/home"
mkdir -p "$HOME"
unset PULSE_SERVER PULSE_RUNTIME_PATH

mkdir -p "$XDG_RUNTIME_DIR/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --log-target=stderr \
    -L "module-null-sink sink_name=speakers" -L "module-null-source source_name=mic" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse/native" >"$E2E_DIR/pulse.log" 2>&1 &
PULSE_PID=$!
wait_until "timeout 5 pactl info >/dev/null 2>&1" 30 || { cat "$E2E_DIR/pulse.log"; fail "no PulseAudio daemon"; }
timeout 5 pactl set-default-source mic
timeout 5 pactl set-default-sink speakers

start_accessibility_bus
set_enabled() {
    timeout 10 gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled "<$1>" >/dev/null \
        || fail "the accessibility bus did not take IsEnabled $1"
}
set_enabled true

# The web view draws without GL on Xvfb.
export WEBKIT_DISABLE_COMPOSITING_MODE=1
/usr/bin/python3 "$here/tools/webkit_page_window.py" "https://meet.google.com/abc-defg-hij" \
    >"$E2E_DIR/window.out" 2>"$E2E_DIR/window.log" &
WINDOW_PID=$!
wait_until "[ -s '$E2E_DIR/window.out' ]" 60 || { cat "$E2E_DIR/window.log"; fail "the page window did not load"; }
window=$(head -1 "$E2E_DIR/window.out")
# No window manager: the test puts the window in front itself, as a pager would have it.
xdotool windowfocus "$window"
xprop -root -f _NET_ACTIVE_WINDOW 32x -set _NET_ACTIVE_WINDOW "$window"

"$build/tests/bin/e2e_call_detector" >"$E2E_DIR/signals.log" 2>"$E2E_DIR/detector.log" &
DETECTOR_PID=$!
signals() { cat "$E2E_DIR/signals.log"; }
after() { tail -n +"$(($1 + 1))" "$E2E_DIR/signals.log"; }
lines() { wc -l <"$E2E_DIR/signals.log"; }
wait_until "grep -qx 'frontmostApp org.mozilla.firefox' '$E2E_DIR/signals.log'" 30 \
    || { signals; cat "$E2E_DIR/detector.log"; fail "the browser window was not reported in front"; }
wait_until "grep -q '^inputCapturers' '$E2E_DIR/signals.log'" 30 || { signals; fail "no scan was reported"; }
grep -q '^browserHost meet' "$E2E_DIR/signals.log" && fail "a page host was read with the microphone idle"

# A call app records from the null source: the microphone is in use, the page is read.
cp /usr/bin/pacat "$E2E_DIR/zoom"
n=$(lines)
"$E2E_DIR/zoom" --record --device=mic >/dev/null 2>"$E2E_DIR/zoom.log" &
RECORD_PID=$!
wait_until "after $n | grep -qx 'inputCapturers us.zoom.xos'" 30 || { signals; fail "the recorder was not reported"; }
wait_until "after $n | grep -qx 'browserHost meet.google.com'" 60 \
    || { signals; cat "$E2E_DIR/detector.log"; fail "the page host was not reported"; }
echo "page host: meet.google.com"

# With the bus off for toolkits the centre shows accessibility as not granted: no host.
set_enabled false
n=$(lines)
paplay --device=speakers --raw --format=s16le --channels=1 --rate=8000 /dev/zero >/dev/null 2>&1 &
PLAY_PID=$!
wait_until "after $n | grep -q '^outputPlayers.*paplay'" 30 || { signals; fail "the player was not reported"; }
wait_until "after $n | grep -qx 'browserHost none'" 60 || { signals; fail "no host was reported as none"; }
after "$n" | grep -q '^browserHost meet' && { signals; fail "a page was read with accessibility off"; }
echo "accessibility off: no host"

# Nothing recording, nothing playing: once reported, the detector costs nothing.
n=$(lines)
kill "$RECORD_PID" "$PLAY_PID"
RECORD_PID= PLAY_PID=
nobody_reported() {
    [ "$(after "$n" | grep '^inputCapturers' | tail -1)" = 'inputCapturers ' ] \
        && [ "$(after "$n" | grep '^outputPlayers' | tail -1)" = 'outputPlayers ' ]
}
wait_until nobody_reported 30 || { signals; fail "the recorder and player were still reported"; }
ORBLY_PID=$DETECTOR_PID
idle_check "call detector, nothing recording"
echo PASS
