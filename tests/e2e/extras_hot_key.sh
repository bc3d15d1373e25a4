#!/usr/bin/env bash
# The colour picker's global shortcut with the real app under openbox, on a desktop whose
# background is #5A37E6: with the picker on and Control-Alt-C stored, one press of the
# chord, held the way a hand holds it, opens the sampler once the key is let go (while it
# is down the chord's own grab holds the keyboard) and one click copies "#5A37E6"; once the
# picker is switched off in settings.json the chord is released and reaches a focused
# test client instead. Every step is done once: no retry hides a press that did nothing.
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
start_desktop openbox
"$build/tests/bin/e2e_window" background 5a37e6 || fail "no background"

settings_file="$XDG_CONFIG_HOME/Orbly/settings.json"
mkdir -p "$XDG_CONFIG_HOME/Orbly"
printf '{\n  "extras.colorPicker.enabled" : true,\n  "extras.colorPicker.hotKey" : "3:8"\n}\n' >"$settings_file"
keys() { timeout 10 xdotool "$@" || fail "xdotool $* did not finish"; }
keys mousemove 200 600

start_orbly
wait_for_log "hotkey Ctrl+Alt+C registered" 60 || { cat "$E2E_DIR/orbly.log"; fail "the chord was not registered"; }

# Held: the press reaches the app while the key is still down; let go, the sampler grabs.
lines=$(log_lines)
keys keydown ctrl+alt+c
wait_for_log "hotkey [0-9]* pressed" 20 "$lines" || { cat "$E2E_DIR/orbly.log"; fail "the press did not reach the app"; }
# What the app does for the press is done once it has handled a request sent after it.
send_urls 'orbly://e2e-barrier' || fail "the barrier did not reach the app"
wait_for_log "not a notch command: orbly://e2e-barrier" 20 "$lines" || fail "the barrier was not handled"
keys keyup c keyup alt keyup ctrl
wait_for_log "colour sampler: pointer and keyboard grabbed" 20 "$lines" \
    || { tail -n +"$((lines + 1))" "$E2E_DIR/orbly.log"; fail "the chord opened no sampler"; }
keys click 1
picked() { [ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null)" = "#5A37E6" ]; }
wait_until picked 20 || { cat "$E2E_DIR/orbly.log"; fail "the click picked no colour"; }
grep -q "grab was refused\|colour picker hotkey" "$E2E_DIR/orbly.log" && fail "a grab or the chord was refused"
echo "one press of the chord and one click pick a colour"

# Switched off from outside: the app follows the file and lets go of the chord.
lines=$(log_lines)
printf '{\n  "extras.colorPicker.enabled" : false,\n  "extras.colorPicker.hotKey" : "3:8"\n}\n' >"$settings_file.new"
mv "$settings_file.new" "$settings_file"
wait_for_log "hotkey [0-9]* unregistered" 30 "$lines" || { cat "$E2E_DIR/orbly.log"; fail "the chord was not released"; }
start_paste_target
c=$(timeout 5 xmodmap -pke | awk '$4 == "c" {print $2; exit}')
keys key ctrl+alt+c
wait_until "grep -q '^key $c state 12\$' '$PASTE_LOG'" 20 \
    || { cat "$PASTE_LOG" "$E2E_DIR/orbly.log"; fail "the chord did not reach the focused client"; }
echo "switched off, the chord reaches the focused client"

stop_orbly || fail "the app did not stop cleanly"
echo PASS
