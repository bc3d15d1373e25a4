# Dictation with the real app as a user runs it (after lib.sh, notch_lib.sh, e2e_sandbox and
# a desktop): a PulseAudio daemon of the test's own whose default source is the monitor of
# a null sink, where a tone plays that the speech gate counts as speech; the scripted
# external engine, which says what the test tells it; the app's settings for a run held
# with Ctrl+Alt+Space; the accessibility bus on, so accessibility reads granted.
# The caller's EXIT trap calls stop_dictation_desktop.

PULSE_PID= TONE_PID=

# The sound server with a null sink to play into and a null source (which makes the
# microphone read as present); recording takes the sink's monitor.
start_dictation_audio() {
    local socket="$XDG_RUNTIME_DIR/pulse/native"
    unset PULSE_SERVER PULSE_RUNTIME_PATH
    mkdir -p "$XDG_RUNTIME_DIR/pulse"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --log-target=stderr \
        -L "module-null-sink sink_name=speakers" -L "module-null-source source_name=microphone" \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" >>"$E2E_DIR/pulse.log" 2>&1 &
    PULSE_PID=$!
    wait_until "timeout 5 pactl info >/dev/null 2>&1" 30 || { cat "$E2E_DIR/pulse.log"; fail "no PulseAudio daemon"; }
    timeout 5 pactl set-default-sink speakers || fail "no default sink"
    timeout 5 pactl set-default-source speakers.monitor || fail "no default source"
    # A minute of a 1 kHz tone: loud enough for the speech gate, longer than any run.
    sox -n -r 48000 -c 1 -b 16 "$E2E_DIR/tone.wav" synth 60 sine 1000 vol 0.1 || fail "sox made no tone"
}

# Plays the tone and waits until the sound server plays it.
play_tone() {
    paplay --device=speakers "$E2E_DIR/tone.wav" >/dev/null 2>&1 &
    TONE_PID=$!
    wait_until "timeout 5 pactl list short sink-inputs | grep -q ." 30 || fail "the tone does not play"
}

stop_tone() {
    [ -z "$TONE_PID" ] || { kill "$TONE_PID" 2>/dev/null; wait "$TONE_PID" 2>/dev/null; }
    TONE_PID=
}

# The engine in a folder of the test user's, which the trust check accepts, with the
# scripted engine's options ($@, after its answers file); ENGINE_INPUT is what it read,
# ANSWERS what the test tells it to say. Writes the app's settings for it.
install_scripted_engine() {
    local folder="$HOME/engine" arguments configuration
    mkdir -p "$folder"
    chmod 700 "$folder"
    cp "$build/tests/bin/scripted_dictation_engine" "$folder/engine"
    chmod 755 "$folder/engine"
    ENGINE_INPUT="$folder/input" ANSWERS="$folder/answers"
    : >"$ANSWERS"
    : >"$ENGINE_INPUT"
    arguments=$(printf ',"%s"' "$ENGINE_INPUT" "--answers=$ANSWERS" "$@")
    configuration=$(printf '{"enabled":true,"name":"Scripted","transport":{"process":{"path":"%s","arguments":[%s]}}}' \
        "${ENGINE_PATH:-$folder/engine}" "${arguments#,}")
    write_dictation_settings "$configuration" external
}

# The app's settings: the external engine's configuration ($1, none for none), the stored
# engine kind ($2), and $3 more "key" : value lines.
write_dictation_settings() {
    local extra=${3:-}
    mkdir -p -m 700 "$XDG_CONFIG_HOME/Orbly"
    {
        echo "{"
        [ -z "$1" ] || echo "  \"dictation.engine.external\" : {\"\$data\": \"$(printf '%s' "$1" | base64 -w0)\"},"
        echo "  \"dictation.engine.kind\" : \"$2\","
        [ -z "$extra" ] || echo "$extra"
        echo "  \"jarLayout\" : \"dictation:101\","
        echo "  \"orbly.dictation.history\" : true,"
        echo "  \"orbly.dictation.setupCompleted\" : true"
        echo "}"
    } >"$XDG_CONFIG_HOME/Orbly/settings.json"
}

# Accessibility as the app reads it granted: synthesised keys and an enabled bus. Before
# the windows start, so their toolkits show their elements.
enable_accessibility() {
    start_accessibility_bus
    timeout 10 gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled "<true>" >/dev/null \
        || fail "the accessibility bus did not take IsEnabled"
}

# The app, with the dictation's log lines; waits until its dictation shortcut is grabbed.
start_dictating_app() {
    local n
    n=$(log_lines 2>/dev/null || echo 0)
    QT_LOGGING_RULES="app.corvana.orbly.dictation*.info=true;app.corvana.orbly.platform.debug=true;app.corvana.orbly.activities.debug=false" \
        "$build/bin/Orbly" >>"$E2E_DIR/orbly.log" 2>&1 &
    ORBLY_PID=$!
    wait_for_log "hotkey Ctrl+Alt+Space registered" 60 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the dictation shortcut was not registered"; }
}

# The engine's lines of a type it read so far.
engine_read() { grep -c "\"type\":\"$1\"" "$ENGINE_INPUT" 2>/dev/null; }

# Holds the shortcut and waits until the run started recording (and, with the external
# engine expected, until the engine is fed); then the tone plays, which the speech gate
# counts as speech. EXTERNAL_RUN=0: the run is not the external engine's.
hold_shortcut() {
    local starts blocks
    starts=$(engine_read start)
    blocks=$(engine_read audio)
    RUN_LOG_START=$(log_lines)
    timeout 10 xdotool keydown ctrl+alt+space || fail "xdotool keydown"
    wait_for_log "hotkey Esc registered" 60 "$RUN_LOG_START" || { tail -20 "$E2E_DIR/orbly.log"; fail "no run started"; }
    # A run refused at its start ends at once; release_shortcut reports how.
    wait_until "timeout 5 pactl list short source-outputs | grep -q . || run_has_ended" 60 || fail "the run does not record"
    run_has_ended && return 0
    if [ "${EXTERNAL_RUN:-1}" = 1 ]; then
        wait_until "[ \"\$(engine_read start)\" -gt $starts ] && [ \"\$(engine_read audio)\" -gt $((blocks + 3)) ]" 60 \
            || { tail -20 "$E2E_DIR/orbly.log"; fail "the engine's run did not start"; }
    fi
    play_tone
}

# Tells the engine to say $1 and waits until it has (audio came after it), and the run has
# heard enough of the tone to count it as speech: a second of 16 kHz 16-bit audio is about
# 43 KB of the engine's base64 lines.
engine_says() {
    local size
    printf '%s\n' "$1" >>"$ANSWERS"
    size=$(stat -c %s "$ENGINE_INPUT")
    wait_until "[ \"\$(stat -c %s '$ENGINE_INPUT')\" -gt $((size + 48000)) ]" 30 || fail "the engine was sent no more audio"
}

# Whether the run held last has ended.
run_has_ended() { tail -n +$((RUN_LOG_START + 1)) "$E2E_DIR/orbly.log" | grep -q "run ended:"; }

# Lets go of the shortcut and waits for the run's end; RUN_ENDED is what the peek said.
release_shortcut() {
    timeout 10 xdotool keyup ctrl+alt+space || fail "xdotool keyup"
    wait_until run_has_ended "${1:-60}" || { tail -30 "$E2E_DIR/orbly.log"; fail "the run did not end"; }
    stop_tone
    RUN_ENDED=$(tail -n +$((RUN_LOG_START + 1)) "$E2E_DIR/orbly.log" | sed -n 's/.*run ended: //p' | head -1)
}

# The texts of the dictation history, one a line.
history_texts() {
    /usr/bin/python3 - "$XDG_DATA_HOME/Orbly/Dictation/history.json" <<'PY' 2>/dev/null
import json, sys
for entry in json.load(open(sys.argv[1], encoding="utf-8")).get("entries", []):
    print(entry.get("text", ""))
PY
}

# Gives the window $1 the keyboard the way the desktop does: the window manager's
# activation, or, with none, the input focus set directly.
focus_window() {
    if [ "${DESKTOP:-openbox}" = none ]; then
        timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null
    else
        timeout 5 xdotool windowactivate --sync "$1" 2>/dev/null || timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null
    fi
}
focused_on() { [ "$(($(timeout 5 xdotool getwindowfocus 2>/dev/null || echo 0)))" = "$(($1))" ]; }

# The GTK window, answering commands on fd 3.
start_gtk() {
    rm -f "$E2E_DIR/window.in"
    mkfifo "$E2E_DIR/window.in"
    : >"$E2E_DIR/window.out"
    /usr/bin/python3 "$here/tools/gtk_text_window.py" <"$E2E_DIR/window.in" >"$E2E_DIR/window.out" 2>"$E2E_DIR/window.log" &
    WINDOW_PID=$!
    exec 3>"$E2E_DIR/window.in"
    wait_until "[ -s '$E2E_DIR/window.out' ]" 60 || { cat "$E2E_DIR/window.log"; fail "the GTK window did not show"; }
    read -r GTK_WINDOW _ <"$E2E_DIR/window.out"
    GTK_WINDOW=$((GTK_WINDOW))
}
window_do() {
    local want=$(($(wc -l <"$E2E_DIR/window.out") + $2))
    echo "$1" >&3
    wait_until "[ \$(wc -l <'$E2E_DIR/window.out') -ge $want ]" 30 || fail "the GTK window did not answer '$1'"
}
gtk_entry() {
    window_do dump 3
    tail -n 3 "$E2E_DIR/window.out" | grep "^entry " | cut -d' ' -f2-
}
stop_dictation_desktop() {
    stop_tone
    stop_orbly
    [ -z "$PULSE_PID" ] || kill "$PULSE_PID" 2>/dev/null
    stop_accessibility_bus
    stop_desktop
}
