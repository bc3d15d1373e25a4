#!/usr/bin/env bash
# The audio and privacy monitors in the real app against a PulseAudio daemon of the
# test's own (two null sinks, two null sources, at the runtime folder's usual socket):
# with the volume jar in the ears, a change of the default sink's volume peeks; recording
# from the default source shows the microphone in use, and a click on the microphone dot
# mutes and unmutes it without opening the panel; the microphone muted from outside is
# adopted, and SIGTERM gives it back unmuted; with the monitors running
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
# Clicking the microphone dot mutes it (the Mic & Camera jar is in the ears by default);
# the Volume HUD jar, off by default, is switched on and into the ears.
printf '{\n  "activityMicMuteClick" : true,\n  "jarLayout" : "volumeHUD:101"\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
start_orbly
wait_until app_connected 30 || { cat "$E2E_DIR/orbly.log"; fail "the app did not connect to the sound server"; }
wait_until '[ -n "$(panel_window)" ]' 30 || fail "no notch window"

# A new volume of the default sink peeks, half the bar lit, then the notch collapses again.
# The volume the app first reads is where it starts from, and never peeks.
wait_for_log "volume: 1 muted false" 30 || { cat "$E2E_DIR/orbly.log"; fail "the app did not read the volume"; }
n=$(log_lines)
timeout 5 pactl set-sink-volume @DEFAULT_SINK@ 50%
wait_for_log 'peek view: speaker.wave.2.fill symbol "50%" .*50 percent' 30 "$n" \
    || { cat "$E2E_DIR/orbly.log"; fail "the new volume did not peek"; }
wait_for_log "presentation liveActivity" 10 "$n" || fail "the volume peek did not show"
wait_for_log "presentation collapsed" 30 "$n" || fail "the volume peek stayed"
echo "volume: 50% peeks"

# Recording shows the microphone in use; stopping clears it.
n=$(log_lines)
parecord -d @DEFAULT_SOURCE@ --file-format=wav /dev/null >"$E2E_DIR/parecord.log" 2>&1 &
RECORD_PID=$!
wait_for_log "privacy: microphone true" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "recording did not show the microphone in use"; }

# The microphone dot is a button: a click on it, where its hit zone says it is, mutes the
# default source, a second one unmutes it, and the panel stays closed.
wait_for_log "hit zone ears.mic at" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the microphone dot registered no hit zone"; }
# The ears grow into place, and the zone moves with them: it is read once no move came for
# half a second (a busy app may take a while to finish the animation).
zones() { grep -c "hit zone ears.mic at" "$E2E_DIR/orbly.log"; }
zone_settled() { local before; before=$(zones); sleep 0.5; [ "$(zones)" = "$before" ]; }
wait_until zone_settled 30 || fail "the microphone dot's hit zone kept moving"
read -r zx zy zw zh <<<"$(grep "hit zone ears.mic at" "$E2E_DIR/orbly.log" | tail -1 | sed 's/.* at //')"
read -r wx wy _ <<<"$(window_facts "$(panel_window)")"
dot_x=$(awk -v w="$wx" -v x="$zx" -v d="$zw" 'BEGIN { printf "%d", w + x + d / 2 }')
dot_y=$(awk -v w="$wy" -v y="$zy" -v d="$zh" 'BEGIN { printf "%d", w + y + d / 2 }')
for want in yes no; do
    timeout 5 xdotool mousemove "$dot_x" "$dot_y" click 1
    wait_until '[ "$(source_mute mic_one)" = "Mute: $want" ]' 10 \
        || { cat "$E2E_DIR/orbly.log"; fail "a click on the microphone dot at $dot_x,$dot_y left $(source_mute mic_one)"; }
    [ "$(timeout 5 pactl get-source-mute @DEFAULT_SOURCE@)" = "Mute: $want" ] || fail "the default source is not mic_one"
    timeout 5 xdotool mousemove 960 700
done
wait_for_log "microphone muted: false" 10 "$n" || fail "the app did not see its own unmute"
! tail -n +$((n + 1)) "$E2E_DIR/orbly.log" | grep -q "presentation expanded" || fail "a click on the microphone dot opened the panel"
echo "microphone dot: a click mutes, a second unmutes, the panel stays closed"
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
