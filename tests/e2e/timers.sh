#!/usr/bin/env bash
# Timers in the real app, on an X display, a session bus and a PulseAudio daemon (one
# null sink) of the test's own, with python3-dbusmock's notification daemon: a countdown
# started over D-Bus is saved in timers.json at once, finishes about 3 s later with one
# notification, one playback stream on the sink and the in-notch alert; SIGTERM right
# after a start still leaves the timer in the file; with no notification server the timer
# still finishes, sounds and alerts.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
PULSE_PID= MOCK_PID= EVENTS_PID=
cleanup() {
    stop_orbly
    for p in $EVENTS_PID $MOCK_PID $PULSE_PID; do kill "$p" 2>/dev/null; done
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display
export HOME="$E2E_DIR/home"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Orbly"
unset PULSE_SERVER PULSE_RUNTIME_PATH
socket="$XDG_RUNTIME_DIR/pulse/native"
mkdir -p "$XDG_RUNTIME_DIR/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --log-target=stderr \
    -L "module-null-sink sink_name=speakers" -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
    >>"$E2E_DIR/pulse.log" 2>&1 &
PULSE_PID=$!
wait_until "timeout 5 pactl info >/dev/null 2>&1" 30 || { cat "$E2E_DIR/pulse.log"; fail "no PulseAudio daemon"; }
# A short sound may be gone before a listing looks: the server's events are followed instead.
timeout 300 pactl subscribe >"$E2E_DIR/pulse-events.log" 2>&1 &
EVENTS_PID=$!
new_streams() { grep -c "'new' on sink-input" "$E2E_DIR/pulse-events.log"; }

start_mock() {
    /usr/bin/python3 -m dbusmock --template notification_daemon -l "$E2E_DIR/notify.log" \
        >>"$E2E_DIR/mock.log" 2>&1 &
    MOCK_PID=$!
    wait_until "gdbus introspect --session --dest org.freedesktop.Notifications \
        --object-path /org/freedesktop/Notifications >/dev/null 2>&1" 30 || { cat "$E2E_DIR/mock.log"; fail "no mock"; }
}
notifies() { grep -c ' Notify ' "$E2E_DIR/notify.log" 2>/dev/null; }

actions=(gdbus call --session --dest app.corvana.orbly --object-path /app/corvana/orbly/Actions)
file="$XDG_DATA_HOME/Orbly/timers.json"
start_timer() {
    wait_until "${actions[*]} --method app.corvana.orbly.Actions.StartTimer $1 '$2' >/dev/null 2>&1" 30 \
        || fail "StartTimer $1 failed"
}

start_mock
touch "$E2E_DIR/notify.log"
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }

# 0.05 min: a 3 s countdown, saved within the writer's 0.2 s (a second's bound under load).
streams=$(new_streams)
lines=$(log_lines)
start_timer 0.05 ''
wait_until "grep -q '\"3 s\"' '$file' 2>/dev/null" 1 || { cat "$file"; fail "the timer is not in timers.json"; }
echo "saved"
wait_for_log "timer finished: 3 s" 10 "$lines" || { cat "$E2E_DIR/orbly.log"; fail "the timer did not finish"; }
wait_until '[ "$(notifies)" = 1 ]' 10 || { cat "$E2E_DIR/notify.log"; fail "no notification"; }
grep ' Notify ' "$E2E_DIR/notify.log" | grep -q "Timer finished" || fail "wrong title: $(cat "$E2E_DIR/notify.log")"
grep ' Notify ' "$E2E_DIR/notify.log" | grep -q "3 s is up\." || fail "wrong body: $(cat "$E2E_DIR/notify.log")"
echo "notified"
wait_until "[ \$(new_streams) -gt $streams ]" 10 || { cat "$E2E_DIR/pulse-events.log"; fail "no sound played"; }
echo "sounded"
wait_for_log "presentation expanded" 10 "$lines" || fail "no in-notch alert"
echo "alerted"

# SIGTERM 0.1 s after a start: the pending save is written on the way out.
start_timer 60.0 'Bread'
sleep 0.1
stop_orbly || fail "Orbly did not exit cleanly"
grep -q '"Bread"' "$file" || { cat "$file"; fail "the timer was lost at quit"; }
echo "flushed at quit"

# No notification server: the timer still finishes, sounds and alerts.
kill "$MOCK_PID"
wait "$MOCK_PID" 2>/dev/null
MOCK_PID=
wait_until "! gdbus introspect --session --dest org.freedesktop.Notifications \
    --object-path /org/freedesktop/Notifications >/dev/null 2>&1" 10 || fail "the mock did not go"
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || fail "no notch window"
streams=$(new_streams)
lines=$(log_lines)
start_timer 0.05 'Tea'
wait_for_log "timer finished: Tea" 10 "$lines" || { cat "$E2E_DIR/orbly.log"; fail "the timer did not finish"; }
wait_until "[ \$(new_streams) -gt $streams ]" 10 || fail "no sound without a notification server"
wait_for_log "presentation expanded" 10 "$lines" || fail "no in-notch alert without a notification server"
echo "works without a notification server"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
