#!/usr/bin/env bash
# The audio and privacy monitors in the real app against a PulseAudio daemon of the
# test's own (two null sinks, two null sources, at the runtime folder's usual socket):
# recording from the default source shows the microphone in use; the microphone muted
# from outside is adopted, and SIGTERM gives it back unmuted; with the monitors running
# and nothing changing the app costs no CPU and no wakeups; the daemon gone and back is
# found again without the app polling for it.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
PULSE_PID= RECORD_PID=
cleanup() {
    stop_orbly
    for p in $RECORD_PID $PULSE_PID; do kill "$p" 2>/dev/null; done
    rm -rf "$E2E_DIR"
    stop_desktop
}
trap cleanup EXIT
start_display
export HOME="$E2E_DIR/home"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Orbly"
unset PULSE_SERVER PULSE_RUNTIME_PATH
socket="$XDG_RUNTIME_DIR/pulse/native"

start_pulse() {
    mkdir -p "$XDG_RUNTIME_DIR/pulse"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --log-target=stderr \
        -L "module-null-sink sink_name=one" -L "module-null-sink sink_name=two" \
        -L "module-null-source source_name=mic_one" -L "module-null-source source_name=mic_two" \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" >>"$E2E_DIR/pulse.log" 2>&1 &
    PULSE_PID=$!
    wait_until "timeout 5 pactl info >/dev/null 2>&1" 30 || { cat "$E2E_DIR/pulse.log"; fail "no PulseAudio daemon"; }
    timeout 5 pactl set-default-source mic_one
}
stop_pulse() {
    kill "$PULSE_PID"
    wait "$PULSE_PID" 2>/dev/null
    PULSE_PID=
}
app_connected() { timeout 5 pactl list clients short 2>/dev/null | grep -q Orbly; }
source_mute() { timeout 5 pactl get-source-mute "$1"; }

start_pulse
# Clicking the microphone dot mutes it (the Mic & Camera jar is in the ears by default).
printf '{\n  "activityMicMuteClick" : true\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
start_orbly
wait_until app_connected 30 || { cat "$E2E_DIR/orbly.log"; fail "the app did not connect to the sound server"; }

# Recording shows the microphone in use; stopping clears it.
n=$(log_lines)
parecord -d @DEFAULT_SOURCE@ --file-format=wav /dev/null >"$E2E_DIR/parecord.log" 2>&1 &
RECORD_PID=$!
wait_for_log "privacy: microphone true" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "recording did not show the microphone in use"; }
n=$(log_lines)
kill "$RECORD_PID"; wait "$RECORD_PID" 2>/dev/null; RECORD_PID=
wait_for_log "privacy: microphone false" 30 "$n" || fail "the microphone stayed in use after recording stopped"
echo "microphone: in use while recording"

idle_check "with a sound server"

# The daemon goes: the app stays idle without it; back at its place, it is found again.
stop_pulse
idle_check "without a sound server"
start_pulse
wait_until app_connected 10 || { cat "$E2E_DIR/orbly.log"; fail "the app did not find the restarted sound server"; }
echo "sound server: found again after a restart"

# Muted from outside: the app adopts the mute and gives the microphone back at SIGTERM.
n=$(log_lines)
timeout 5 pactl set-source-mute @DEFAULT_SOURCE@ 1
wait_for_log "microphone muted: true" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "an outside mute was not adopted"; }
stop_orbly || fail "the app did not end cleanly on SIGTERM"
[ "$(source_mute mic_one)" = "Mute: no" ] || fail "the microphone stayed muted after SIGTERM: $(source_mute mic_one)"
echo "mute: adopted, undone at SIGTERM"
