#!/usr/bin/env bash
# The dictation card in the real app under openbox, with a PulseAudio daemon of the test's
# own (a null sink and a null source) and the scripted external engine: a link's request
# to dictate hangs the 388 × 152 "Dictation" question under the notch without taking the
# keyboard; a second request while it asks changes nothing; Start grows it into the
# 408 × 112 live card with the engine's words; after Cancel, a request within the cooldown
# shows nothing. Every wait is bounded.
#
# The app's own timers run on its clock: the question goes after 10 s, a hands-free run
# that heard nothing stops after 8 s and one that went quiet after 60 s, and a declined
# question refuses links for 30 s. A step that fails once such a timer may have fired is
# no verdict: that try is repeated after a restart of the app (which also ends a cooldown),
# up to three times. A step that fails before any of them could fire fails the test.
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

now() { date +%s.%N; }
# Whether fewer than $2 seconds passed since the time $1.
within() { awk -v since="$1" -v limit="$2" -v now="$(now)" 'BEGIN { exit !(now - since < limit) }'; }
# A failed step: a fault while the timer started at $1 cannot have fired within $2
# seconds; else the try is repeated (returns 1).
step_failed() {
    within "$1" "$2" && { cat "$E2E_DIR/orbly.log"; fail "$3"; }
    why=$3
    return 1
}
start_app() {
    start_orbly
    wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }
}
# Runs the try in $1 up to three times, the app restarted between tries.
with_retries() {
    local try
    for try in 1 2 3; do
        why=
        : >"$answers"
        focus_before=$(xdotool getwindowfocus -f 2>/dev/null)
        asked=$(now)
        open_urls 'orbly://dictate' || fail "the link did not reach the app"
        "$1" && return 0
        echo "try $try met one of the app's timers ($why); again after a restart"
        stop_orbly
        start_app
    done
    fail "three tries met the app's timers; the last: $why"
}

# The question, under the notch and centred on it, without the keyboard; a second request
# changes nothing; Start, the live card and the engine's words; Escape ends the run.
ask_and_start() {
    wait_until card_mapped 30 || { step_failed "$asked" 10 "no Dictation window for the link"; return; }
    [ "$(card_size)" = 388x152 ] || { step_failed "$asked" 10 "the question is $(card_size)"; return; }
    read -r nx ny nw _ <<<"$(window_facts "$(panel_window)")"
    read -r cx cy cw _ <<<"$(card_facts)"
    (( (2 * cx + cw) - (2 * nx + nw) <= 2 && (2 * nx + nw) - (2 * cx + cw) <= 2 )) \
        || { step_failed "$asked" 10 "the card is not centred under the notch"; return; }
    ((cy >= ny)) || { step_failed "$asked" 10 "the card at y $cy is above the notch at $ny"; return; }
    [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$focus_before" ] || fail "the question took the keyboard"
    # Where Start is, looked up once: each look-up costs seconds of the question's ten on a
    # busy machine, and the card does not move while it asks.
    local start_at
    wait_until 'start_at=$(find_control "Start" extents)' 30 || { step_failed "$asked" 10 "no Start button over AT-SPI"; return; }
    find_control "Cancel" >/dev/null || { step_failed "$asked" 10 "no Cancel button"; return; }
    echo "question: 388x152 under the notch, keyboard focus kept"

    # The app has taken the request once the call returns.
    open_urls 'orbly://dictate' || fail "the second link did not reach the app"
    [ "$(card_size)" = 388x152 ] || { step_failed "$asked" 10 "the second request changed the card to $(card_size)"; return; }
    [ "$(xwininfo -root -tree | grep -c '"Dictation"')" = 1 ] || fail "a second Dictation window"
    echo "second request while asking: nothing changed"

    read -r sx sy sw sh <<<"$start_at"
    card_mapped || { step_failed "$asked" 10 "no Start to click"; return; }
    xdotool mousemove $((sx + sw / 2)) $((sy + sh / 2)) click 1
    local started
    started=$(now)
    # Words at once, so the run does not stop for hearing nothing.
    echo "hello from the card" >>"$answers"
    wait_until '[ "$(card_size)" = 408x112 ]' 30 \
        || { step_failed "$asked" 10 "the card is $(card_size) after Start"; return; }
    live_value() { find_control "Live dictation text" siblings | awk -F'\t' '$1 == "Live dictation text" {print $2}'; }
    wait_until '[ "$(live_value)" = "hello from the card" ]' 30 \
        || { step_failed "$started" 8 "the live text reads \"$(live_value)\""; return; }
    [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$focus_before" ] || fail "the live card took the keyboard"
    mkdir -p "$build/e2e-pictures"
    read -r cx cy cw ch _ <<<"$(card_facts)"
    timeout 20 import -window root -crop "${cw}x${ch}+${cx}+${cy}" "$build/e2e-pictures/dictation-card-live.png" \
        || fail "no screenshot"
    card_mapped || { step_failed "$started" 60 "the live card went before Escape"; return; }
    echo "Start: 408x112 with the engine's words"

    xdotool key Escape
    wait_until '! card_mapped' 30 || fail "the live card stayed after the run ended"
}

# Cancel, then a request within the cooldown shows nothing.
cancel_and_refuse() {
    wait_until '[ "$(card_size)" = 388x152 ]' 30 || { step_failed "$asked" 10 "no question for the request"; return; }
    wait_until 'find_control "Cancel" >/dev/null' 30 || { step_failed "$asked" 10 "no Cancel button"; return; }
    local cancelled
    cancelled=$(now)
    click_control "Cancel" || { step_failed "$asked" 10 "no Cancel to click"; return; }
    wait_until '! card_mapped' 30 || { step_failed "$asked" 10 "the question stayed after Cancel"; return; }
    open_urls 'orbly://dictate' || fail "the link after Cancel did not reach the app"
    local shown=no
    wait_until card_mapped 2 && shown=yes
    # The cooldown counts from the click at the latest.
    within "$cancelled" 30 || { why="the check outlasted the cooldown"; return 1; }
    [ "$shown" = no ] || fail "a request right after Cancel showed the card"
    echo "Cancel: the next request within the cooldown maps no window"
}

start_app
with_retries ask_and_start
with_retries cancel_and_refuse
