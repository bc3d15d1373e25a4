#!/usr/bin/env bash
# The settings window of the real app under openbox: Control-comma in the open panel
# shows it at its first size; "Launch at login" writes and removes the autostart entry;
# a shortcut recorded for the panel toggle is stored and then opens the panel; the Dictation
# tab's recorder stores Control-Alt-Space, and while it records another program can grab the
# panel's and the dictation's chords. Controls are found as a screen reader finds them
# (AT-SPI) and clicked with the pointer.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name and the accessibility bus.
E2E_LIMIT=280 e2e_own_session_bus "$0" "$@"
# Every control the test looks for is in this window: the panel's tree is not walked.
export ATSPI_WINDOW="Orbly Settings"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
e2e_sandbox
helper="$build/tests/e2e/orbly-e2e-x"
[ -x "$helper" ] || fail "no $helper"
GRAB_PIDS=
trap 'status=$?; set +x; e2e_trace_tail $status; [ $status = 0 ] || tail -n 15 "$E2E_DIR/orbly.log" >&2 2>/dev/null; stop_orbly; for p in $GRAB_PIDS; do kill "$p" 2>/dev/null; done; stop_accessibility_bus; stop_desktop; rm -rf "$E2E_DIR"' EXIT
e2e_trace "$E2E_DIR/trace"
start_desktop openbox
start_accessibility_bus
settings_file="$XDG_CONFIG_HOME/Orbly/settings.json"
autostart="$XDG_CONFIG_HOME/autostart/app.corvana.orbly.desktop"
orbly=$(readlink -f "$build/bin/Orbly")
# Dictation on, so its chord is grabbed while nothing records.
mkdir -p -m 700 "$(dirname "$settings_file")"
printf '{\n  "jarLayout" : "dictation:101"\n}\n' >"$settings_file"

start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }

# An open command makes the panel key; Control-comma there opens the settings.
lines=$(log_lines)
timeout 30 "$build/bin/Orbly" 'orbly://open' || fail "second launch failed"
wait_for_log "presentation expanded" 30 "$lines" || fail "orbly://open did not open the panel"
panel=$(panel_window)
wait_until '[ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$((panel))" ]' 30 || fail "the panel did not take the keyboard"
xdotool key ctrl+comma
# The id is taken from the search that found the window: a second search can miss it while
# the window manager is still framing it.
wait_until 'settings=$(xdotool search --onlyvisible --name "^Orbly Settings\$" 2>/dev/null | head -1); [ -n "$settings" ]' 30 \
    || { cat "$E2E_DIR/orbly.log"; fail "no settings window"; }
read -r _ _ width height state _ <<<"$(window_facts "$settings")"
[ "$width $height $state" = "600 620 IsViewable" ] || fail "the settings window is $width × $height ($state)"
echo "Control-comma shows a 600 × 620 settings window"

# Launch at login, on and off.
wait_until 'find_control "Launch at login" >/dev/null' 60 || fail "no Launch at login switch over AT-SPI"
click_control "Launch at login" || fail "Launch at login not found"
wait_until "[ -f '$autostart' ]" 30 || fail "no autostart entry"
grep -qx "Exec=$orbly" "$autostart" || { cat "$autostart"; fail "the entry does not run $orbly"; }
click_control "Launch at login" || fail "Launch at login not found"
wait_until "[ ! -e '$autostart' ]" 30 || fail "the autostart entry stayed"
echo "launch at login writes and removes the autostart entry"

# Record Control-Alt-J for the panel toggle (its recorder shows Ctrl+Alt+N), at the foot of the
# pane: the wheel scrolls it into view.
read -r wx wy ww wh _ _ <<<"$(window_facts "$settings")"
xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2))
scroll_into_view "Ctrl+Alt+N" "$wy" $((wy + wh)) || fail "the recorder did not scroll into view"
click_control "Ctrl+Alt+N" || fail "no recorder showing Ctrl+Alt+N"
wait_until 'find_control "Press keys…" >/dev/null' 30 || fail "the recorder did not start"
xdotool key ctrl+alt+j
wait_until "grep -q 'toggle=3:38' '$settings_file'" 30 || { cat "$settings_file"; fail "hotKeys not written"; }
wait_until 'find_control "Ctrl+Alt+J" >/dev/null' 30 || fail "the recorder does not show Ctrl+Alt+J"
echo "Control-Alt-J recorded"

# The new chord toggles the panel from anywhere.
lines=$(log_lines)
xdotool key ctrl+alt+j
wait_for_log "presentation" 30 "$lines" || fail "Control-Alt-J did nothing"
echo "the recorded chord reaches the panel"

# The Dictation tab: its recorder shows the default chord. The panel the chord opened lies
# over the settings window's tabs, and a click there is the panel's: a click low in the
# settings window's margin, off the panel, closes it first (it may have closed already;
# counted from the chord's press).
xdotool mousemove $((wx + 4)) $((wy + wh - 30)) click 1
wait_for_log "presentation collapsed" 30 "$lines" || fail "a click off the panel did not close it"
wait_until 'find_control "Start with" >/dev/null || { click_control "Dictation"; false; }' 30 || fail "no Dictation tab"
wait_until 'find_control "Ctrl+Alt+Space" >/dev/null' 30 || fail "the Dictation tab shows no Control-Alt-Space recorder"
# Held by the app while nothing records: another program cannot grab it.
timeout 10 "$helper" grab " " ca >"$E2E_DIR/held.log" 2>&1 && fail "another program grabbed Control-Alt-Space while the app held it"
click_control "Ctrl+Alt+Space" || fail "no dictation recorder"
wait_until 'find_control "Press keys…" >/dev/null' 30 || fail "the dictation recorder did not start"
# While it records, the panel's and the dictation's chords are released.
for chord in "j" " "; do
    log="$E2E_DIR/grab$(printf '%s' "$chord" | od -An -tx1 | tr -d ' ').log"
    "$helper" grab "$chord" ca >"$log" 2>&1 &
    GRAB_PIDS="$GRAB_PIDS $!"
    wait_until "grep -q grabbed '$log'" 30 || { cat "$log"; fail "another program could not grab Control-Alt-'$chord' while recording"; }
done
for p in $GRAB_PIDS; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
GRAB_PIDS=
echo "while the dictation recorder records, its chord and the panel's are free"
xdotool key ctrl+alt+space
wait_until "grep -q '\"orbly.dictation.shortcut\" *: *\"3:49\"' '$settings_file'" 30 \
    || { cat "$settings_file"; fail "the dictation shortcut was not written"; }
wait_until 'find_control "Ctrl+Alt+Space" >/dev/null' 30 || fail "the dictation recorder does not show Control-Alt-Space"
echo "Control-Alt-Space recorded for dictation"

stop_orbly || fail "the app did not stop cleanly"
echo "PASS"
