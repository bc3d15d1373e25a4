#!/usr/bin/env bash
# The welcome window of the real app on a first launch under openbox: 0.6 s after the start
# (and within 5 s of the launch's end) a 640 × 480 window titled "Welcome to Orbly" maps and settings.json keeps
# "orbly.onboardingShown"; its first page draws the app's icon (run from the build tree, where
# no icon theme holds it); Right goes to the permissions page (as a screen reader reads the
# page dots), whose calendar and reminder rows say that Evolution Data Server isn't installed
# (this session bus cannot start it) and whose camera row says there is none where no video
# device exists; Tab gives Back the focus and Return on it goes back,
# Tab to Continue and Space goes on; Return twice then finishes and closes it; a second
# start shows none.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name and the accessibility bus.
E2E_LIMIT=200 e2e_own_session_bus "$0" "$@"
export ATSPI_WINDOW="Welcome to Orbly"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
e2e_sandbox
trap 'status=$?; set +x; e2e_trace_tail $status; [ $status = 0 ] || tail -n 15 "$E2E_DIR/orbly.log" >&2 2>/dev/null; stop_orbly; stop_accessibility_bus; stop_desktop; rm -rf "$E2E_DIR"' EXIT
e2e_trace "$E2E_DIR/trace"
start_desktop openbox
start_accessibility_bus
settings_file="$XDG_CONFIG_HOME/Orbly/settings.json"
welcome() { xdotool search --onlyvisible --name '^Welcome to Orbly$' 2>/dev/null | head -1; }

# Not before 0.6 s after the start; within 5 s of the launch's end (the notch placed), so a
# slow start on a loaded machine does not count against the window.
started=$(date +%s.%N)
ORBLY_E2E_FIRST_LAUNCH=1 start_orbly
wait_for_log "panel placed" 60 || { cat "$E2E_DIR/orbly.log"; fail "the notch was not placed"; }
placed=$(date +%s.%N)
wait_until 'window=$(welcome); [ -n "$window" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no welcome window"; }
shown=$(date +%s.%N)
limit=$((5 * ${ORBLY_E2E_WAIT_SCALE:-1}))
awk -v s="$started" -v p="$placed" -v w="$shown" -v limit="$limit" 'BEGIN { exit !(w - s >= 0.6 && w - p <= limit) }' \
    || fail "the welcome window came $(awk -v s="$started" -v w="$shown" 'BEGIN { print w - s }') s after the start"
read -r _ _ width height state _ <<<"$(window_facts "$window")"
[ "$width $height $state" = "640 480 IsViewable" ] || fail "the welcome window is $width × $height ($state)"
xprop -id "$window" WM_NAME | grep -qx 'WM_NAME(STRING) = "Welcome to Orbly"' \
    || { xprop -id "$window" WM_NAME; fail "the window's WM_NAME"; }
grep -q '"orbly.onboardingShown" : true' "$settings_file" || { cat "$settings_file"; fail "the flag is not stored"; }
echo "a first launch shows the 640 × 480 welcome window and stores the flag"

# The icon's 96-point square at the top of the first page: drawn, not one colour.
icon_colours() {
    timeout 20 import -window "$window" "$E2E_DIR/welcome.png" 2>/dev/null || return 1
    convert "$E2E_DIR/welcome.png" -crop 96x96+272+28 +repage -format %k info:
}
wait_until '[ "$(icon_colours)" -gt 20 ] 2>/dev/null' 30 || fail "the first page's icon is not drawn ($(icon_colours) colours)"
echo "the first page draws the app's icon"

wait_until 'find_control "Page 1 of 3" >/dev/null' 60 || fail "no page dots over AT-SPI"
wait_until '[ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$window" ]' 30 || xdotool windowactivate --sync "$window"
xdotool key Right
wait_until 'find_control "Page 2 of 3" >/dev/null' 30 || fail "Right did not go to the permissions page"
find_control "Permissions" >/dev/null || fail "no Permissions heading on page 2"
rows=("Calendars, Shows today's and tomorrow's events with Join buttons., Calendars need Evolution Data Server, which isn't installed., Not yet"
    "Reminders, Adds quick reminders like “call Sam in 30m” and shows the ones due today., Reminders need Evolution Data Server, which isn't installed., Not yet")
# Without any video device (as in containers and most virtual machines) the camera row says so.
compgen -G '/dev/video*' >/dev/null ||
    rows+=("Camera, Only for Mirror, a quick look at yourself before a call. Nothing is recorded., No camera found., Not yet")
for row in "${rows[@]}"; do
    wait_until 'find_control "$row" >/dev/null' 30 || fail "no row \"$row\""
done
echo "the calendar and reminder rows say that Evolution Data Server isn't installed, the camera row when there is none"
# The keyboard's way through the buttons, as in every desktop dialog.
xdotool key Tab
wait_until 'find_control "Back" focused' 30 || fail "Tab did not give Back the focus"
xdotool key Return
wait_until 'find_control "Page 1 of 3" >/dev/null' 30 || fail "Return on the focused Back did not go back"
xdotool key Right
wait_until 'find_control "Page 2 of 3" >/dev/null' 30 || fail "Right did not go to the permissions page again"
xdotool key Tab
wait_until 'find_control "Continue" focused' 30 || { xdotool key Tab; wait_until 'find_control "Continue" focused' 30; } \
    || fail "Tab did not give Continue the focus"
xdotool key space
wait_until 'find_control "Page 3 of 3" >/dev/null' 30 || fail "Space on the focused Continue did not go on"
echo "Tab moves the focus through the buttons; Return and Space press the focused one"
xdotool key Return
wait_until '[ -z "$(welcome)" ]' 30 || fail "Return on the last page did not close the window"
echo "Right steps through the pages; Return on the last closes the window"

# A second start: the flag is stored, so nothing shows (well past the delay).
stop_orbly || fail "the app did not end cleanly"
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window on the second start"; }
sleep 3
[ -z "$(welcome)" ] || fail "the second start showed the welcome window again"
echo "a second start shows no welcome window"
