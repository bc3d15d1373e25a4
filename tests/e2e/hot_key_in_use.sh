#!/usr/bin/env bash
# A chord another program holds: the recorder still receives it (the settings window
# holds the keyboard while recording) but keeps the old chord, which goes on working, and
# its row says the new one is in use; a free chord is stored and clears the word. The
# settings window is reached by a plain second launch, as from the desktop's menu. Controls
# are found over AT-SPI and clicked with the pointer.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name and the accessibility bus.
E2E_LIMIT=280 e2e_own_session_bus "$0" "$@"
export ATSPI_WINDOW="Orbly Settings"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
e2e_sandbox
helper="$build/tests/e2e/orbly-e2e-x"
[ -x "$helper" ] || fail "no $helper"
GRAB_PID=
trap 'status=$?; [ $status = 0 ] || tail -n 15 "$E2E_DIR/orbly.log" >&2 2>/dev/null; stop_orbly; [ -n "$GRAB_PID" ] && kill "$GRAB_PID" 2>/dev/null; stop_accessibility_bus; stop_desktop; rm -rf "$E2E_DIR"' EXIT
start_desktop openbox
start_accessibility_bus
settings_file="$XDG_CONFIG_HOME/Orbly/settings.json"

# Another program holds Control-Alt-J.
"$helper" grab j ca >"$E2E_DIR/grab.log" 2>&1 &
GRAB_PID=$!
wait_until "grep -q grabbed '$E2E_DIR/grab.log'" 30 || { cat "$E2E_DIR/grab.log"; fail "the other program holds no grab"; }

start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
timeout 30 "$build/bin/Orbly" || fail "second launch failed"
wait_until 'settings=$(xdotool search --onlyvisible --name "^Orbly Settings\$" 2>/dev/null | head -1); [ -n "$settings" ]' 30 \
    || fail "a plain second launch showed no settings window"

# The panel toggle's recorder is further down the pane: the wheel scrolls it into view.
read -r wx wy ww wh _ _ <<<"$(window_facts "$settings")"
wait_until 'find_control "Launch at login" >/dev/null' 60 || fail "the settings are not seen over AT-SPI"
xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2))
scroll_into_view "Ctrl+Alt+N" "$wy" $((wy + wh)) || fail "the recorder did not scroll into view"

click_control "Ctrl+Alt+N" || fail "no recorder showing Ctrl+Alt+N"
wait_until 'find_control "Press keys…" >/dev/null' 30 || fail "the recorder did not start"
xdotool key ctrl+alt+j
wait_until 'find_control "Ctrl+Alt+J is already in use" >/dev/null' 30 || { find_control "Ctrl+Alt+N" siblings; fail "the row does not say the chord is in use"; }
wait_until 'find_control "Ctrl+Alt+N" >/dev/null' 30 || fail "the recorder does not show the old chord"
! grep -q 'toggle=3:38' "$settings_file" 2>/dev/null || { cat "$settings_file"; fail "the held chord replaced the old one"; }
grep -q "Orbly: hotkey Ctrl+Alt+J unavailable (10)" "$E2E_DIR/orbly.log" || fail "the refusal was not logged"
# The old chord still toggles the panel: open, then closed again.
for step in expanded collapsed; do
    lines=$(log_lines)
    xdotool key ctrl+alt+n
    wait_for_log "presentation $step" 30 "$lines" || fail "the old chord Control-Alt-N does not work any more"
done
echo "a chord another program holds is refused, shown as in use, and the old one stays"

# A free chord: stored, and the word goes.
click_control "Ctrl+Alt+N" || fail "no recorder showing Ctrl+Alt+N"
wait_until 'find_control "Press keys…" >/dev/null' 30 || fail "the recorder did not start again"
xdotool key ctrl+alt+m
wait_until "grep -q 'toggle=3:46' '$settings_file'" 30 || { cat "$settings_file"; fail "Control-Alt-M not stored"; }
wait_until 'find_control "Ctrl+Alt+M" >/dev/null' 30 || fail "the recorder does not show Ctrl+Alt+M"
! find_control "Ctrl+Alt+J is already in use" >/dev/null 2>&1 || fail "the word stayed after a free chord"
lines=$(log_lines)
xdotool key ctrl+alt+m
wait_for_log "presentation" 30 "$lines" || fail "Control-Alt-M did nothing"
echo "a free chord clears the word and works"

stop_orbly || fail "the app did not stop cleanly"
echo "PASS"
