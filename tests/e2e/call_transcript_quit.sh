#!/usr/bin/env bash
# Quitting the real app while it transcribes a call keeps the whole transcript: every line
# the live card showed and the end time are in transcript.json once the app has gone, for a
# SIGTERM (a logout, `kill`) and for "Quit Orbly" in the tray menu (clicked as a tray host
# does, over a StatusNotifierWatcher mock). The call, the daemon and the road to the live
# card are call_transcript_lib.sh's. Every wait is bounded.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name, the tray and the accessibility bus.
E2E_LIMIT=600 e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
. "$here/call_transcript_lib.sh"
e2e_sandbox
e2e_trace "$E2E_DIR/trace"
PULSE_PID= RECORD_PID= PLAY_PID= WATCHER_PID=
cleanup() {
    local status=$?
    set +x
    stop_orbly
    for p in $RECORD_PID $PLAY_PID $PULSE_PID $WATCHER_PID; do kill "$p" 2>/dev/null; done
    stop_accessibility_bus
    stop_desktop
    e2e_trace_tail "$status"
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display
start_accessibility_bus
transcript_world

# The tray's host, there before the app.
watcher=(gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher)
/usr/bin/python3 -m dbusmock org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.kde.StatusNotifierWatcher \
    >"$E2E_DIR/watcher.log" 2>&1 &
WATCHER_PID=$!
wait_until "${watcher[*]} --method org.freedesktop.DBus.Introspectable.Introspect >/dev/null 2>&1" 30 \
    || fail "the watcher did not start"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddMethod org.kde.StatusNotifierWatcher \
    RegisterStatusNotifierItem s '' '' >/dev/null || fail "no RegisterStatusNotifierItem"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddMethod org.kde.StatusNotifierWatcher \
    RegisterStatusNotifierHost s '' '' >/dev/null || fail "no RegisterStatusNotifierHost"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddProperties org.kde.StatusNotifierWatcher \
    "{'IsStatusNotifierHostRegistered': <true>, 'RegisteredStatusNotifierItems': <@as []>, 'ProtocolVersion': <0>}" \
    >/dev/null || fail "no watcher properties"
menu() { TRAY_WATCHER_LOG="$E2E_DIR/watcher.log" /usr/bin/python3 "$here/keep_awake/tray_menu.py" "$@"; }

transcripts="$XDG_DATA_HOME/Orbly/Call Notes/Transcripts"
start_call

# Transcribes until the live card shows two lines of the call, quits the app with $1, and
# checks the saved file of the transcript that was running.
quit_while_transcribing() {
    local how=$1 before shown
    before=$(ls "$transcripts" 2>/dev/null)
    start_orbly
    wait_until '[ -n "$(panel_window)" ]' 30 || { show_log; fail "no notch window"; }
    start_transcript
    wait_until '[ "$(call_lines "Call transcript" | wc -l)" -ge 2 ]' 90 \
        || { show_log; fail "the live card showed no two lines of the call"; }
    shown=$(call_lines "Call transcript" | wc -l)
    local n
    n=$(log_lines)
    case $how in
    SIGTERM) kill -TERM "$ORBLY_PID" ;;
    menu) menu click 'Quit Orbly' || fail "no Quit Orbly in the tray menu" ;;
    esac
    wait_until_gone "$ORBLY_PID" 60 || fail "the app did not quit ($how)"
    wait "$ORBLY_PID"
    echo "$how: the app quit with status $?"
    ORBLY_PID=
    local id
    id=$(comm -13 <(echo "$before") <(ls "$transcripts" 2>/dev/null) | head -1)
    [ -n "$id" ] || { ls -laR "$transcripts"; fail "no transcript folder for the quit by $how"; }
    /usr/bin/python3 - "$transcripts/$id/transcript.json" "$shown" <<'PY' || { show_log; fail "the transcript was not saved whole at the quit by $how"; }
import json, sys
document = json.load(open(sys.argv[1]))
shown = int(sys.argv[2])
said = [t["text"] for t in document["turns"] if t.get("speaker") == "call" and t.get("text", "").strip()]
print("saved:", len(said), "lines of the call, the card showed", shown, "; ended:", document.get("endedAt"))
sys.exit(0 if document.get("endedAt") and len(said) >= shown and all(t.get("isFinal") for t in document["turns"]) else 1)
PY
    tail -n +$((n + 1)) "$E2E_DIR/orbly.log" | grep -q "call-transcript: session $id saved at once" \
        || { show_log; fail "the quit by $how did not log the transcript as saved"; }
}

quit_while_transcribing SIGTERM
echo "SIGTERM: the whole transcript and its end time are on disk"
quit_while_transcribing menu
echo "Quit Orbly: the whole transcript and its end time are on disk"
echo PASS
