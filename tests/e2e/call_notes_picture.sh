#!/usr/bin/env bash
# The call-notes panel in the real app on openbox with xcompmgr, for the gallery: with the
# Call Notes jar on, 'orbly://callnotes' maps the "Call notes" window; typed Markdown
# shows in the editor, and the panel's picture lands in the build tree's e2e-pictures
# folder once the screen has settled. The card's dark surface fills its middle.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
cleanup() {
    stop_orbly
    rm -rf "$E2E_DIR"
    stop_desktop
}
trap cleanup EXIT
start_desktop openbox-xcompmgr
export HOME="$E2E_DIR/home" LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Orbly"
printf '{\n  "jarLayout" : "callNotes:100"\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
xdotool mousemove 10 700
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }

notes_window() { timeout 10 xdotool search --name '^Call notes$' 2>/dev/null | head -1; }
mapped() { [ -n "$1" ] && timeout 10 xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
send_urls 'orbly://callnotes' || fail "the URL did not reach the app"
wait_until 'mapped "$(notes_window)"' 30 || { cat "$E2E_DIR/orbly.log"; fail "orbly://callnotes mapped no Call notes window"; }
window=$(notes_window)
read -r wx wy ww wh _ <<<"$(window_facts "$window")"

# A few lines of Markdown, styled as they are typed.
xdotool mousemove $((wx + ww / 2)) $((wy + 110)) click 1
wait_until "[ \"\$(timeout 10 xdotool getwindowfocus 2>/dev/null)\" = $window ]" 20 \
    || fail "a click into the editor did not give it the keyboard"
xdotool key ctrl+a BackSpace
xdotool type --delay 15 -- "## Agenda"
xdotool key Return
xdotool type --delay 15 -- "- Launch **Friday**"
xdotool key Return
xdotool type --delay 15 -- "Budget review"
xdotool key Return Return
xdotool type --delay 15 -- "## Action items"
xdotool key Return
xdotool type --delay 15 -- "- [ ] Send the slides"
xdotool mousemove $((wx + ww + 40)) $((wy + wh + 40))

screen="$E2E_DIR/screen.png"
wait_until "settled_screen '$screen'" 30 || fail "the screen did not settle"
mkdir -p "$build/e2e-pictures"
picture="$build/e2e-pictures/call-notes.png"
convert "$screen" -crop "${ww}x${wh}+${wx}+${wy}" +repage "$picture" || fail "no picture of the panel"
# The card's surface (24, 24, 27) near its lower left corner, inside the editor's inset.
IFS=, read -r r g b <<<"$(pixel "$picture" 30 $((wh - 70)))"
[ "$r" -le 40 ] && [ "$g" -le 40 ] && [ "$b" -le 45 ] || fail "the card's surface is not dark in the picture ($r,$g,$b)"
echo "the call-notes panel's picture is in $picture"
echo PASS
