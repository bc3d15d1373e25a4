#!/usr/bin/env bash
# The notch on one desktop of the table (none, openbox, openbox-xcompmgr, xfwm4; see
# desktop_lib.sh), each on an X display of its own: only the pill is drawn while
# collapsed, the notch stays above a window that covers the top edge and opens above it,
# a click that comes with the pointer's arrival on the pill is the notch's, the keyboard
# goes back to the window that had it after every way of opening and closing the panel,
# a click into an xterm closes a panel opened from the keyboard, a file dropped while
# there is no shelf is refused, a full-screen window hides the notch, and every road to
# the settings window closes the panel, which leaves the window's title bar and tabs free,
# and maps the window drawn. Nowhere on the whole screen is there black that is not the
# notch's. The
# screenshots of the notch window's part of the screen are kept in references/desktops/
# for people to look at.
#
#   notch_desktops.sh BUILD DESKTOP
set -u
build=$1
config=$2
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name must not meet another test's.
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
e2e_sandbox
bin="$build/tests/bin"
refs="$here/references/desktops"
COVER_PID= DRAG_PID= FULL_PID= XTERM_PID=
cleanup() {
    stop_orbly
    for p in $COVER_PID $DRAG_PID $FULL_PID $XTERM_PID; do kill "$p" 2>/dev/null; done
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_desktop "$config"
echo "desktop $config on $DISPLAY"

# The panel opens on a tab with nothing time-dependent in it (Home shows the clock), so
# its pictures stay comparable.
mkdir -p "$XDG_CONFIG_HOME/Orbly"
printf '{\n  "defaultTab" : "shelf"\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
xdotool mousemove 10 700
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
panel=$(panel_window)
mapped() { [ "$(window_facts "$panel" | cut -d" " -f5)" = IsViewable ]; }
wait_until mapped 30 || fail "panel not mapped"
read -r px py pw ph _ < <(window_facts "$panel")
cx=$((px + pw / 2))
focus() { xdotool getwindowfocus 2>/dev/null; }
# A failure about the keyboard: the app's last words, and who has the keyboard.
focus_fail() {
    local w
    w=$(focus)
    tail -20 "$E2E_DIR/orbly.log"
    xprop -root _NET_ACTIVE_WINDOW 2>/dev/null
    fail "$* (the keyboard is at $w: $(xprop -id "$w" WM_CLASS 2>/dev/null))"
}
# The screen around the notch window (its frame and a band below), as a picture.
snapshot() {
    settled_screen "$E2E_DIR/screen.png" && convert "$E2E_DIR/screen.png" -crop "${pw}x$((ph + 60))+$px+$py" +repage "$1"
}
# A spring that stalls on a loaded machine can look settled for a moment: the picture is
# taken again until it matches, and the last one taken is what a failure reports.
snapshot_and_compare() {
    if [ -n "${ORBLY_UPDATE_REFERENCES:-}" ]; then
        snapshot "$1"
    elif wait_until "snapshot '$1' && close_to_reference '$1' '$2'" 30; then
        return
    fi
    compare_with_reference "$1" "$2"
}

# Collapsed: the pill is all there is to see; around it the desktop shows, not the
# black of the window's transparent pixels.
wait_until '[ "$(screen_pixel $cx 18)" = "0,0,0" ]' 30 || fail "no pill drawn"
wait_until '[ "$(screen_pixel $((px + 20)) $((py + 100)))" = "91,127,166" ]' 30 \
    || { timeout 20 xwininfo -shape -id "$panel" | tail -4; fail "the notch window shows $(screen_pixel $((px + 20)) $((py + 100))) around the pill"; }
snapshot_and_compare "$E2E_DIR/collapsed.png" "$refs/$config-collapsed.png"
# The whole screen, not only the notch window's part: nothing else of ours is black.
pill="172x34+$((cx - 86))+$py"
no_stray_black "$config-collapsed" "$pill"
echo "collapsed: only the pill is drawn"

# A window mapped later across the top edge: the pill stays above it.
"$bin/e2e_window" cover >"$E2E_DIR/cover.log" 2>&1 &
COVER_PID=$!
wait_until "[ -s '$E2E_DIR/cover.log' ]" 30 || fail "the covering window did not start"
cover=$(($(head -1 "$E2E_DIR/cover.log")))
wait_until '[ "$(screen_pixel 100 150)" = "0,192,0" ]' 30 || fail "the covering window did not show"
wait_until '[ "$(screen_pixel $cx 18)" = "0,0,0" ]' 30 || fail "the window mapped later covers the pill"
# Where no window manager gives the new window the keyboard, the user clicks into it.
[ "$config" = none ] && xdotool windowfocus "$cover"
wait_until '[ "$(focus)" = "$cover" ]' 30 || focus_fail "the covering window does not have the keyboard"
echo "stacking: the pill stays above a window mapped later"

# A click that comes with the pointer's arrival on the pill opens the notch and does not
# reach the window below; the open panel is above the window.
n=$(log_lines)
xdotool mousemove "$cx" 16 click 1
wait_for_log "presentation expanded" 30 "$n" || fail "a click on the pill did not open the notch"
# The panel's black margin, left of its tab's cards (whether or not they are drawn yet).
wait_until '[ "$(screen_pixel $((px + 8)) 100)" = "0,0,0" ]' 30 || {
    mkdir -p "$build/e2e-pictures" && timeout 20 import -window root "$build/e2e-pictures/$config-opened-beneath.png"
    fail "the panel opened beneath the window: $(screen_pixel $((px + 8)) 100) at $((px + 8)),100 (the screen is in $build/e2e-pictures/$config-opened-beneath.png)"
}
grep -q '^button' "$E2E_DIR/cover.log" && fail "the click on the pill went through to the window below"
snapshot_and_compare "$E2E_DIR/open.png" "$refs/$config-open-over-window.png"
n=$(log_lines)
xdotool mousemove 10 700
wait_for_log "presentation collapsed" 30 "$n" || fail "leaving did not close the panel"
[ "$(focus)" = "$cover" ] || fail "a click on the notch moved the keyboard"
echo "click: taken by the notch, the panel opens above the window"

# Every command that gives the panel the keyboard, and every way of closing it, gives
# the keyboard back to the window that had it.
actions=(gdbus call --session --dest app.corvana.orbly --object-path /app/corvana/orbly/Actions --method)
open_panel() {
    case $1 in
    hotkey) xdotool key ctrl+alt+n ;;
    open-url) send_urls 'orbly://open' ;;
    toggle-url) send_urls 'orbly://toggle' ;;
    dbus) "${actions[@]}" app.corvana.orbly.Actions.OpenNotchTab home >/dev/null ;;
    esac
}
close_panel() {
    case $1 in
    hotkey) xdotool key ctrl+alt+n ;;
    escape) xdotool key Escape ;;
    pointer) xdotool mousemove "$cx" 100 && sleep 0.3 && xdotool mousemove 10 700 ;;
    esac
}
for round in hotkey:escape open-url:pointer toggle-url:hotkey dbus:escape; do
    opener=${round%%:*} closer=${round##*:}
    n=$(log_lines)
    open_panel "$opener" || fail "$opener failed"
    wait_for_log "presentation expanded" 30 "$n" || fail "$opener did not open the panel"
    wait_until '[ "$(focus)" = "$((panel))" ]' 30 || focus_fail "$opener: the panel did not take the keyboard"
    n=$(log_lines)
    close_panel "$closer"
    wait_for_log "presentation collapsed" 30 "$n" || fail "$closer did not close the panel"
    wait_until '[ "$(focus)" = "$cover" ]' 30 || focus_fail "$opener, then $closer: the keyboard did not go back to $cover"
done
keys=$(grep -c '^key' "$E2E_DIR/cover.log")
xdotool type --delay 50 abc
wait_until "[ \$(grep -c '^key' '$E2E_DIR/cover.log') -ge $((keys + 3)) ]" 30 || fail "keys typed after closing were lost"
echo "focus: back to the window after every way of opening and closing"

# A click into another program's window takes the keyboard from a panel opened from the
# keyboard: the panel closes, and what is typed next is that window's. The window is an
# xterm (right of where the drag source shows later) that copies its lines to a file.
xterm -geometry 60x8+700+420 -name orbly-e2e-xterm -e sh -c 'exec cat >"$0"' "$E2E_DIR/xterm.txt" \
    >"$E2E_DIR/xterm.log" 2>&1 &
XTERM_PID=$!
wait_until 'xterm=$(xdotool search --onlyvisible --classname orbly-e2e-xterm 2>/dev/null | head -1); [ -n "$xterm" ]' 30 \
    || { cat "$E2E_DIR/xterm.log"; fail "the xterm did not show"; }
read -r xx xy xw xh _ < <(window_facts "$xterm")
xterm_centre="$((xx + xw / 2)) $((xy + xh / 2))"
# The keyboard starts in the covering window. xfwm4 moves the keyboard on a click only
# into a window it does not count focused already, and it does not see the panel take
# the keyboard (an override-redirect window): clicked from the window that had the
# keyboard, the xterm is not the one it counts focused.
if [ "$config" = none ]; then
    xdotool windowfocus "$cover"
else
    xdotool mousemove 100 250 click 1
fi
wait_until '[ "$(focus)" = "$cover" ]' 30 || focus_fail "the covering window did not get the keyboard back"
n=$(log_lines)
xdotool key ctrl+alt+n
wait_for_log "presentation expanded" 30 "$n" || fail "the hot key did not open the panel"
wait_until '[ "$(focus)" = "$((panel))" ]' 30 || focus_fail "the panel did not take the keyboard"
n=$(log_lines)
xdotool mousemove $xterm_centre click 1
if [ "$config" = none ]; then
    # Without a window manager a window gets the keyboard only by asking for it, which an
    # xterm does not do on a click: the press off the panel closes it, and the keyboard
    # goes back to the window that had it. A program that asks for the keyboard takes it
    # as the click would elsewhere.
    wait_for_log "presentation collapsed" 30 "$n" || fail "a click off the panel did not close it"
    wait_until '[ "$(focus)" = "$cover" ]' 30 || focus_fail "the keyboard did not go back to $cover"
    xdotool windowfocus "$xterm"
fi
wait_until '[ "$(focus)" = "$xterm" ]' 30 || focus_fail "the xterm did not get the keyboard"
wait_for_log "presentation collapsed" 30 "$n" || fail "the panel stayed open after the keyboard went to the xterm"
xdotool type --delay 50 abc && xdotool key Return
wait_until "grep -qx abc '$E2E_DIR/xterm.txt'" 30 || fail "keys typed after the click did not reach the xterm"
# Back in the xterm that had the keyboard before the hot key, a click into it closes the
# panel too. Openbox gives the keyboard on every click; xfwm4 still counts the xterm
# focused and moves nothing, and without a window manager nothing moves it either: there
# the press itself closes the panel, which gives the keyboard back.
n=$(log_lines)
xdotool key ctrl+alt+n
wait_for_log "presentation expanded" 30 "$n" || fail "the hot key did not open the panel from the xterm"
wait_until '[ "$(focus)" = "$((panel))" ]' 30 || focus_fail "the panel did not take the keyboard from the xterm"
n=$(log_lines)
xdotool mousemove $xterm_centre click 1
wait_for_log "presentation collapsed" 30 "$n" || fail "the panel stayed open after a click into the window it came from"
wait_until '[ "$(focus)" = "$xterm" ]' 30 || focus_fail "a click did not give the keyboard back to the xterm"
kill "$XTERM_PID"
wait "$XTERM_PID" 2>/dev/null
XTERM_PID=
xdotool mousemove 10 700
echo "focus: a click into an xterm closes a panel opened from the keyboard"

# A file dropped on the open notch: the shelf takes it as a copy, for a copy and for a move
# (after which a file manager would delete the original the shelf points at), also from a
# source that offers nothing but the move (and so from one whose list of actions the app
# read before the source had set it).
echo hello >"$E2E_DIR/drag.txt"
for action in copy move move-only; do
    "$bin/e2e_drag_source" "$E2E_DIR/drag.txt" "$action" >"$E2E_DIR/drag.log" 2>&1 &
    DRAG_PID=$!
    n=$(log_lines)
    drag_file_to "$E2E_DIR/drag.log" "$cx" 16
    wait_for_log "opened on tab shelf" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "a $action drag did not open the Shelf tab"; }
    # The source names its three types only in the XdndEnter it sends the notch.
    wait_for_log "drag types: text/uri-list" 30 "$n" || fail "the notch did not learn what the drag carries"
    release_drag_at "$E2E_DIR/drag.log" "$cx" 60
    wait_until "grep -q 'drag ended' '$E2E_DIR/drag.log'" 30 || fail "the $action drag did not end"
    answer=$(grep 'drag ended' "$E2E_DIR/drag.log")
    [ "$answer" = "drag ended: dropped" ] || fail "$action drop on the shelf: $answer"
    [ "$(drop_finished "$E2E_DIR/drag.log")" = "finished accept" ] || { cat "$E2E_DIR/drag.log"; fail "the shelf did not take the $action drop"; }
    kill "$DRAG_PID"
    wait "$DRAG_PID" 2>/dev/null
    DRAG_PID=
    n=$(log_lines)
    xdotool mousemove 10 700
    wait_for_log "presentation collapsed" 30 "$n" || fail "the notch stayed open after the drag"
done
echo "drop: taken as a copy, copy, move and move only"

# A full-screen window in front hides the notch; it comes back when the window goes.
"$bin/e2e_window" fullscreen >"$E2E_DIR/full.log" 2>&1 &
FULL_PID=$!
wait_until '! mapped' 30 || { cat "$E2E_DIR/orbly.log"; fail "a full-screen window did not hide the notch"; }
kill "$FULL_PID"
wait "$FULL_PID" 2>/dev/null
FULL_PID=
wait_until mapped 10 || fail "the notch did not come back after the full-screen window"
echo "full screen: hidden, then back"

# Once the other windows are gone, nothing they covered was left black; opened and
# closed again on the bare desktop, the panel is all that is black while open, the pill
# all once closed.
kill "$COVER_PID"
wait "$COVER_PID" 2>/dev/null
COVER_PID=
no_stray_black "$config-after-the-windows" "$pill"
n=$(log_lines)
send_urls 'orbly://open' || fail "orbly://open failed"
wait_for_log "presentation expanded" 30 "$n" || fail "orbly://open did not open the panel"
no_stray_black "$config-open" "${pw}x$ph+$px+$py"
wait_until '[ "$(focus)" = "$((panel))" ]' 30 || focus_fail "the panel did not take the keyboard"
n=$(log_lines)
xdotool key Escape
wait_for_log "presentation collapsed" 30 "$n" || fail "Escape did not close the panel"
no_stray_black "$config-closed" "$pill"
echo "whole screen: no black outside the notch, after the other windows, open and closed"

# Every road to the settings window (Ctrl+comma in the open panel, the panel's gear
# whether the panel was opened from the keyboard or by hovering, a second launch) closes
# the panel, which would cover the window: the window's title bar and tab row (its frame's
# top and the first 80 px of the window) lie outside what the notch window takes clicks
# from and, where it is shaped to what it draws (no compositing manager), outside its
# shape; on the screen they show none of the notch's black (the window is light, the panel
# black). The gear is pressed as the pointer arrives on it, the way touch screens and
# automation press. The window is mapped with its first frame in it, never empty.
n=$(log_lines)
xdotool key ctrl+alt+n
wait_for_log "presentation expanded" 30 "$n" || fail "the hot key did not open the panel"
wait_until '[ "$(focus)" = "$((panel))" ]' 30 || focus_fail "the panel did not take the keyboard"
n=$(log_lines)
"$bin/e2e_first_frame" key "Orbly Settings" >"$E2E_DIR/first-frame.log" || fail "Ctrl+comma did not show the settings window"
grep -q 'first drawn' "$E2E_DIR/first-frame.log" || fail "the settings window was mapped empty: $(cat "$E2E_DIR/first-frame.log")"
wait_until 'settings=$(xdotool search --onlyvisible --name "^Orbly Settings\$" 2>/dev/null | head -1); [ -n "$settings" ]' 30 \
    || fail "Ctrl+comma did not show the settings window"
wait_for_log "presentation collapsed" 30 "$n" || fail "the panel stayed open over the settings window"
# "left right top bottom" of the window manager's frame; none without one.
frame_extents() {
    xprop -id "$settings" _NET_FRAME_EXTENTS 2>/dev/null | awk -F' = ' 'NF == 2 {gsub(/,/, "", $2); print $2; exit}'
}
settings_top_covered() {
    local left right top bottom sx sy sw
    read -r left right top bottom < <(frame_extents)
    read -r sx sy sw _ < <(window_facts "$settings")
    band="$((sw + ${left:-0} + ${right:-0}))x$((${top:-0} + 80))+$((sx - ${left:-0}))+$((sy - ${top:-0}))"
    IFS='x+' read -r bw bh bx by <<<"$band"
    read -r _ input _ bounding < <("$bin/e2e_shape" "$panel" "$bx" "$by" "$bw" "$bh")
    [ "${input:-1}" = 0 ] || return 0
    case $config in
    none | openbox) [ "${bounding:-1}" = 0 ] || return 0 ;;
    esac
    settled_screen "$E2E_DIR/settings.png" || return 0
    # Not the frame's left end, where the window manager draws the app's icon (outlined in
    # black): the notch sits at the top centre.
    local icon=$((${top:-0} + 16))
    black=$(black_inside "$E2E_DIR/settings.png" "$((bw - icon))x${bh}+$((bx + icon))+${by}")
    [ "${black:-20}" -lt 20 ] || return 0
    return 1
}
wait_until '! settings_top_covered' 30 || {
    mkdir -p "$build/e2e-pictures" && cp "$E2E_DIR/settings.png" "$build/e2e-pictures/$config-settings.png"
    fail "the notch window covers the settings window's title bar and tabs ($band): it takes clicks from ${input:-?} pixels, its shape holds ${bounding:-?}, ${black:-?} show black (kept in $build/e2e-pictures/$config-settings.png)"
}
echo "settings by Ctrl+comma: mapped drawn; the panel closes and leaves its title bar and tabs free"

# The window closed as its close button closes it, before the next road.
close_settings() {
    "$bin/e2e_first_frame" close "Orbly Settings" || fail "no settings window to close"
    wait_until '[ -z "$(xdotool search --onlyvisible --name "^Orbly Settings\$" 2>/dev/null)" ]' 30 \
        || fail "the settings window did not close"
}
# The panel's gear, in the header's right end.
gear_x=$((px + pw - 30)) gear_y=$((py + 22))
for road in keyboard hover launch; do
    close_settings
    n=$(log_lines)
    case $road in
    keyboard)
        send_urls 'orbly://open' || fail "orbly://open failed"
        wait_for_log "presentation expanded" 30 "$n" || fail "orbly://open did not open the panel"
        wait_until '[ "$(focus)" = "$((panel))" ]' 30 || focus_fail "the panel did not take the keyboard"
        ;;
    hover)
        xdotool mousemove "$cx" 16
        wait_for_log "presentation expanded" 30 "$n" || fail "hovering did not open the panel"
        ;;
    launch)
        send_urls 'orbly://open' || fail "orbly://open failed"
        wait_for_log "presentation expanded" 30 "$n" || fail "orbly://open did not open the panel"
        ;;
    esac
    n=$(log_lines)
    if [ "$road" = launch ]; then
        "$bin/e2e_first_frame" launch "Orbly Settings" "$build/bin/Orbly" >"$E2E_DIR/first-frame.log" \
            || fail "a second launch did not show the settings window"
        grep -q 'first drawn' "$E2E_DIR/first-frame.log" || fail "the settings window was mapped empty: $(cat "$E2E_DIR/first-frame.log")"
    else
        # Pressed once the panel is drawn, where the user sees the gear.
        settled_screen "$E2E_DIR/open.png" 30 || fail "$road: the open panel never settled"
        xdotool mousemove "$gear_x" "$gear_y" click 1
    fi
    wait_until 'settings=$(xdotool search --onlyvisible --name "^Orbly Settings\$" 2>/dev/null | head -1); [ -n "$settings" ]' 30 \
        || { tail -n 40 "$E2E_DIR/orbly.log"; xdotool getmouselocation; fail "$road: the settings window did not show"; }
    wait_for_log "presentation collapsed" 30 "$n" || fail "$road: the panel stayed open over the settings window"
    wait_until '! settings_top_covered' 30 || {
        mkdir -p "$build/e2e-pictures" && cp "$E2E_DIR/settings.png" "$build/e2e-pictures/$config-settings-$road.png"
        fail "$road: the notch window covers the settings window's title bar and tabs ($band) (kept in $build/e2e-pictures/$config-settings-$road.png)"
    }
    xdotool mousemove 10 700
    echo "settings by the $road road: the panel closes and leaves the window's title bar and tabs free"
done

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
