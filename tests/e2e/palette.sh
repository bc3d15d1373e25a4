#!/usr/bin/env bash
# The command palette with the real app on a display of its own: it opens from a link and
# holds the keyboard, runs a tab's command and closes, runs the user's scripts while it stays
# open and shows a failed one's message.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
start_display 1280x800
start_accessibility_bus
trap 'stop_orbly; stop_accessibility_bus; stop_desktop; rm -rf "$E2E_DIR"' EXIT

shortcuts="$XDG_DATA_HOME/Orbly/Shortcuts"
mkdir -p "$shortcuts"
printf '#!/bin/sh\ntouch "%s/hello.ran"\n' "$E2E_DIR" >"$shortcuts/hello"
printf '#!/bin/sh\necho "Error: disk full" >&2\nexit 1\n' >"$shortcuts/broken"
chmod 755 "$shortcuts/hello" "$shortcuts/broken"

keys() { timeout 10 xdotool "$@" || fail "xdotool $* did not finish"; }
palette() { timeout 10 xdotool search --onlyvisible --name '^Command palette$' 2>/dev/null | head -1; }
open_palette() {
    send_urls 'orbly://palette' || fail "second launch failed"
    wait_until '[ -n "$(palette)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no palette window"; }
    # The field takes the keys once the palette holds the keyboard.
    wait_until '[ "$(timeout 10 xdotool getwindowfocus)" = "$(palette)" ]' 30 \
        || fail "the palette does not hold the keyboard"
}

start_orbly
wait_for_log "panel placed" 30 0 || { cat "$E2E_DIR/orbly.log"; fail "the notch was not placed"; }

open_palette
read -r _ _ width height map _ <<<"$(window_facts "$(printf '0x%x' "$(palette)")")"
[ "$width $height $map" = "460 440 IsViewable" ] || fail "palette window is $width × $height, $map"
echo "the palette opens and holds the keyboard"

lines=$(log_lines)
keys type --delay 30 clip
keys key Return
wait_for_log "opened on tab clipboard" 30 "$lines" || { cat "$E2E_DIR/orbly.log"; fail "clip did not open the clipboard"; }
wait_until '[ -z "$(palette)" ]' 30 || fail "the palette stayed open"
echo "clip opens the clipboard tab after the palette closed"

send_urls 'orbly://close' || fail "second launch failed"
open_palette
keys type --delay 30 hello
keys key Return
wait_until "[ -e '$E2E_DIR/hello.ran' ]" 30 || fail "the script hello did not run"
[ -n "$(palette)" ] || fail "the palette closed for a shortcut"
echo "a shortcut runs with the palette open"

keys key ctrl+a
keys type --delay 30 broken
keys key Return
wait_until 'find_control "broken: disk full" >/dev/null' 30 || fail "no failure line"
[ -n "$(palette)" ] || fail "the palette closed for a failing shortcut"
echo "a failing shortcut shows its message"
