#!/usr/bin/env bash
# The dictation card in the real app under openbox, with a PulseAudio daemon of the test's
# own (a null sink and a null source) and the scripted external engine: a link's request
# to dictate hangs the 388 × 152 "Dictation" question under the notch without taking the
# keyboard; a second request while it asks changes nothing; Start grows it into the
# 408 × 112 live card, "Listening…" and then the engine's words; after Cancel, a request
# within the cooldown shows nothing. Every wait is bounded.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name and the accessibility bus.
e2e_own_session_bus "$0" "$@"
export ATSPI_WINDOW="Dictation"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
e2e_sandbox
PULSE_PID=
cleanup() {
    stop_orbly
    [ -z "$PULSE_PID" ] || kill "$PULSE_PID" 2>/dev/null
    stop_accessibility_bus
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_desktop openbox
start_accessibility_bus
export HOME="$E2E_DIR/home"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Orbly"
unset PULSE_SERVER PULSE_RUNTIME_PATH

# The sound server: recording from its null source gives silence, which is all the
# scripted engine needs to answer.
socket="$XDG_RUNTIME_DIR/pulse/native"
mkdir -p "$XDG_RUNTIME_DIR/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --log-target=stderr \
    -L "module-null-sink sink_name=speakers" -L "module-null-source source_name=microphone" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" >>"$E2E_DIR/pulse.log" 2>&1 &
PULSE_PID=$!
wait_until "timeout 5 pactl info >/dev/null 2>&1" 30 || { cat "$E2E_DIR/pulse.log"; fail "no PulseAudio daemon"; }
timeout 5 pactl set-default-source microphone

# The engine in a folder of the test user's, which the trust check accepts; it says what
# is added to the answers file.
engine_dir="$HOME/engine"
mkdir -p "$engine_dir"
cp "$build/tests/bin/scripted_dictation_engine" "$engine_dir/engine"
chmod 755 "$engine_dir/engine"
answers="$engine_dir/answers"
: >"$answers"
configuration=$(printf '{"enabled":true,"name":"Scripted","transport":{"process":{"path":"%s","arguments":["%s","--answers=%s"]}}}' \
    "$engine_dir/engine" "$engine_dir/input" "$answers")
cat >"$XDG_CONFIG_HOME/Orbly/settings.json" <<JSON
{
  "dictation.engine.external" : {"\$data": "$(printf '%s' "$configuration" | base64 -w0)"},
  "dictation.engine.kind" : "external",
  "jarLayout" : "dictation:101",
  "orbly.dictation.liveText" : true,
  "orbly.dictation.setupCompleted" : true
}
JSON

card_window() { xwininfo -root -tree 2>/dev/null | awk '/"Dictation"/ {print $1; exit}'; }
card_facts() { local win; win=$(card_window); [ -n "$win" ] && window_facts "$win"; }
card_size() { card_facts | awk '$5 == "IsViewable" {print $3 "x" $4}'; }
card_mapped() { [ -n "$(card_size)" ]; }

start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }
focus_before=$(xdotool getwindowfocus -f 2>/dev/null)

# The question, under the notch and centred on it, without the keyboard.
send_urls 'orbly://dictate' || fail "the link did not reach the app"
wait_until card_mapped 30 || { cat "$E2E_DIR/orbly.log"; fail "no Dictation window for the link"; }
[ "$(card_size)" = 388x152 ] || fail "the question is $(card_size)"
read -r nx ny nw _ <<<"$(window_facts "$(panel_window)")"
read -r cx cy cw _ <<<"$(card_facts)"
(( (2 * cx + cw) - (2 * nx + nw) <= 2 && (2 * nx + nw) - (2 * cx + cw) <= 2 )) || fail "the card is not centred under the notch"
((cy >= ny)) || fail "the card at y $cy is above the notch at $ny"
[ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$focus_before" ] || fail "the question took the keyboard"
wait_until 'find_control "Start" >/dev/null' 30 || fail "no Start button over AT-SPI"
find_control "Cancel" >/dev/null || fail "no Cancel button"
echo "question: 388x152 under the notch, keyboard focus kept"

# A second request while it asks changes nothing.
send_urls 'orbly://dictate' || fail "the second link did not reach the app"
sleep 1
[ "$(card_size)" = 388x152 ] || fail "the second request changed the card to $(card_size)"
[ "$(xwininfo -root -tree | grep -c '"Dictation"')" = 1 ] || fail "a second Dictation window"
echo "second request while asking: nothing changed"

# Start: the live card, listening, then the engine's words.
click_control "Start" || fail "no Start to click"
wait_until '[ "$(card_size)" = 408x112 ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "the card is $(card_size) after Start"; }
wait_until 'find_control "Live dictation text" >/dev/null' 30 || fail "no live text over AT-SPI"
[ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$focus_before" ] || fail "the live card took the keyboard"
mkdir -p "$build/e2e-pictures"
read -r cx cy cw ch _ <<<"$(card_facts)"
timeout 20 import -window root -crop "${cw}x${ch}+${cx}+${cy}" "$build/e2e-pictures/dictation-card-listening.png" \
    || fail "no screenshot"
echo "hello from the card" >>"$answers"
live_value() { find_control "Live dictation text" siblings | awk -F'\t' '$1 == "Live dictation text" {print $2}'; }
wait_until '[ "$(live_value)" = "hello from the card" ]' 30 || fail "the live text reads \"$(live_value)\""
echo "Start: 408x112, Listening…, then the engine's words"

# Escape ends the run; the card leaves the screen.
xdotool key Escape
wait_until '! card_mapped' 30 || fail "the live card stayed after the run ended"

# Cancel, then a request within the cooldown shows nothing.
send_urls 'orbly://dictate' || fail "the third link did not reach the app"
wait_until '[ "$(card_size)" = 388x152 ]' 30 || fail "no question for the third request"
wait_until 'find_control "Cancel" >/dev/null' 30 || fail "no Cancel button"
click_control "Cancel" || fail "no Cancel to click"
wait_until '! card_mapped' 30 || fail "the question stayed after Cancel"
send_urls 'orbly://dictate' || fail "the fourth link did not reach the app"
sleep 2
card_mapped && fail "a request right after Cancel showed the card"
echo "Cancel: the next request within the cooldown maps no window"
