#!/usr/bin/env bash
# The colour picker's global shortcut with the real app on a display of its own whose
# background is #5A37E6: with the picker on and Control-Alt-C stored, the chord opens the
# sampler and a click copies "#5A37E6"; once the picker is switched off in settings.json
# the chord is released and reaches a focused test client instead.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name must not meet another test's.
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/paste_lib.sh"
PASTE_PID=
trap 'stop_orbly; [ -n "$PASTE_PID" ] && kill "$PASTE_PID" 2>/dev/null; stop_desktop; rm -rf "$E2E_DIR"' EXIT
start_display
"$build/tests/bin/e2e_window" background 5a37e6 || fail "no background"

settings_file="$XDG_CONFIG_HOME/Orbly/settings.json"
mkdir -p "$XDG_CONFIG_HOME/Orbly"
printf '{\n  "extras.colorPicker.enabled" : true,\n  "extras.colorPicker.hotKey" : "3:8"\n}\n' >"$settings_file"
keys() { timeout 10 xdotool "$@" || fail "xdotool $* did not finish"; }
keys mousemove 200 600

start_orbly
panel() { timeout 10 xwininfo -root -tree | awk '/\("Orbly" "Orbly"\)/ {print $1; exit}'; }
wait_until '[ -n "$(panel)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }

# The chord opens the sampler once the feature has registered it; a click picks. A click
# that comes before the sampler grabbed the pointer goes to the desktop and is repeated.
picked() { [ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null)" = "#5A37E6" ]; }
wait_until 'keys key ctrl+alt+c; keys click 1; picked' 60 \
    || { cat "$E2E_DIR/orbly.log"; fail "Control-Alt-C picked no colour"; }
grep -q "colour picker hotkey" "$E2E_DIR/orbly.log" && fail "the chord was refused"
echo "the chord picks a colour"

# Switched off from outside: the app follows the file and lets go of the chord.
printf '{\n  "extras.colorPicker.enabled" : false,\n  "extras.colorPicker.hotKey" : "3:8"\n}\n' >"$settings_file.new"
mv "$settings_file.new" "$settings_file"
start_paste_target
c=$(timeout 5 xmodmap -pke | awk '$4 == "c" {print $2; exit}')
wait_until "keys key ctrl+alt+c; grep -q '^key $c state 12\$' '$PASTE_LOG'" 60 \
    || { cat "$PASTE_LOG" "$E2E_DIR/orbly.log"; fail "the chord did not reach the focused client"; }
echo "switched off, the chord reaches the focused client"

stop_orbly || fail "the app did not stop cleanly"
echo PASS
