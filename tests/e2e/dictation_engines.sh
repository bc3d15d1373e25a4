#!/usr/bin/env bash
# Engines as users meet them, with the real app under openbox dictating into a GTK entry:
# - a British keyboard (setxkbmap gb) with "Follow keyboard" and the on-device PocketSphinx:
#   espeak-ng's words are dictated, not refused as "Not available offline";
# - an external engine in a folder anybody may write: not used, said in the log, and the
#   run goes to PocketSphinx;
# - a slow engine, that answers 6 s after the end of the audio with its final (the old
#   limit was 4 s): its words arrive; one that never answers keeps what it said so far;
#   one that never answers and said nothing: "The engine took too long";
# - an engine that keeps writing after its run: it is ended;
# - control characters from an engine reach neither the entry nor the history.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
. "$here/dictation_lib.sh"
WINDOW_PID=
cleanup() {
    [ "$?" = 0 ] || tail -40 "$E2E_DIR/orbly.log"
    exec 3>&- 2>/dev/null
    [ -z "$WINDOW_PID" ] || kill "$WINDOW_PID" 2>/dev/null
    stop_dictation_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_desktop openbox
export HOME="$E2E_DIR/home" LC_ALL=C.UTF-8
mkdir -p "$HOME"
start_dictation_audio
enable_accessibility
start_gtk
window_do "focus entry" 1
wait_until "focus_window $GTK_WINDOW; focused_on $GTK_WINDOW" 30 || fail "the GTK window did not get the keyboard"

# One run with the app started afresh on the current settings: the shortcut held while
# $1 happens, then released; waits up to $2 seconds for the run's end.
dictation_run() {
    local during=$1 limit=${2:-60}
    window_do "clear entry" 1
    start_dictating_app
    hold_shortcut
    run_has_ended || eval "$during"
    release_shortcut "$limit"
    stop_orbly
}

# A British keyboard: the run's locale is en-GB, which the US English model serves.
setxkbmap gb || fail "setxkbmap gb"
espeak-ng -v en-gb -w "$E2E_DIR/speech.wav" "hello world, this is a test of dictation" || fail "espeak-ng"
write_dictation_settings "" automatic
speak() {
    paplay --device=speakers "$E2E_DIR/speech.wav" >/dev/null 2>&1 || fail "paplay"
}
stop_tone_then_speak() { stop_tone; speak; }
EXTERNAL_RUN=0 dictation_run stop_tone_then_speak 120
[ "$RUN_ENDED" != "Not available offline" ] || fail "British English: \"$RUN_ENDED\""
[ "${RUN_ENDED%% ·*}" = Inserted ] || fail "British English: the peek said \"$RUN_ENDED\""
[ "$(gtk_entry)" != '""' ] || fail "British English: the entry is empty"
grep -q "engine apple.sfSpeech" "$E2E_DIR/orbly.log" || fail "British English: not the on-device engine"
echo "gb keyboard: the on-device engine dictated $(gtk_entry) ($RUN_ENDED)"
setxkbmap us

# An engine where anybody may replace it: not used, and said so.
mkdir -p "$HOME/shared"
chmod 0777 "$HOME/shared"
ENGINE_PATH="$HOME/shared/engine" install_scripted_engine --answer-as=final
cp "$build/tests/bin/scripted_dictation_engine" "$HOME/shared/engine"
chmod 755 "$HOME/shared/engine"
n=$(log_lines)
# Held for a second, as a user does: a tap would keep listening hands-free.
EXTERNAL_RUN=0 dictation_run 'sleep 1' 120
tail -n +$((n + 1)) "$E2E_DIR/orbly.log" | grep -q "External engine not used: others can write to the folder $HOME/shared" \
    || fail "the refused engine was not logged"
[ "$(engine_read start)" = 0 ] || fail "the refused engine was started"
echo "an engine in a folder anybody may write: not used, logged; the run went to PocketSphinx ($RUN_ENDED)"
unset ENGINE_PATH

# An engine made group-writable after it was chosen: the next run says why.
install_scripted_engine --answer-as=final
window_do "clear entry" 1
start_dictating_app
hold_shortcut
engine_says "before the change"
release_shortcut
[ "${RUN_ENDED%% ·*}" = Inserted ] || fail "the engine before the change: \"$RUN_ENDED\""
chmod 775 "$HOME/engine/engine"
EXTERNAL_RUN=0 hold_shortcut
run_has_ended || sleep 1
release_shortcut
[ "$RUN_ENDED" = "External engine not used: others can change $HOME/engine/engine" ] \
    || fail "the engine made group-writable: \"$RUN_ENDED\""
stop_orbly
chmod 755 "$HOME/engine/engine"
echo "an engine made group-writable after it was chosen: $RUN_ENDED"

# A slow engine: it heard "slow but" while the user spoke, and its final, 6 s after the
# audio ended, is the whole of it.
install_scripted_engine "--final-on-finish=slow but sure" --finish-after=6000
dictation_run 'engine_says "slow but"'
wait_until "[ \"\$(gtk_entry)\" = '\"Slow but sure. \"' ]" 30 || fail "slow engine: the entry holds $(gtk_entry) ($RUN_ENDED)"
echo "an engine 6 s late: $(gtk_entry) ($RUN_ENDED)"

# An engine that never answers: what it said so far is kept; with nothing said, the peek
# says why.
install_scripted_engine --never-finish
dictation_run 'engine_says "said so far"' 60
wait_until "[ \"\$(gtk_entry)\" = '\"Said so far. \"' ]" 30 || fail "silent engine: the entry holds $(gtk_entry) ($RUN_ENDED)"
echo "an engine that never answers keeps its partial: $(gtk_entry)"
install_scripted_engine --never-finish
dictation_run 'sleep 1' 60
[ "$RUN_ENDED" = "The engine took too long" ] || fail "an engine that said nothing: \"$RUN_ENDED\""
echo "an engine that never answers and said nothing: $RUN_ENDED"

# An engine that keeps writing after its run is ended.
install_scripted_engine --answer-as=final --flood-after-finish
window_do "clear entry" 1
start_dictating_app
hold_shortcut
engine_says "then a flood"
release_shortcut
wait_until "grep -q '^#SIGTERM' '$ENGINE_INPUT'" 30 || fail "the flooding engine was not ended"
grep -q "keeps writing after its run ended" "$E2E_DIR/orbly.log" || fail "the flood was not logged"
stop_orbly
echo "an engine that floods after its run is ended"

# Control characters: only tab and line feed would stay.
install_scripted_engine --answer-as=final
dictation_run "engine_says \"$(printf 'bell\aand\033[31mred')\""
# The entry's text as JSON: a control character would show as an escape.
wait_until "gtk_entry | grep -q 'Belland\[31mred'" 30 || fail "control characters: the entry holds $(gtk_entry)"
gtk_entry | grep -q '\\u00' && fail "a control character reached the entry: $(gtk_entry)"
history_texts | tail -1 | grep -q $'[\a\033]' && fail "a control character reached the history"
grep -q $'\033' "$XDG_DATA_HOME/Orbly/Dictation/history.json" && fail "ESC in history.json"
echo "control characters from the engine: dropped ($(gtk_entry))"
