#!/usr/bin/env bash
# The expanded panel on Home in the real app: with python3-dbusmock's UPower reporting a
# battery at 20 % on a private system bus and a fake Spotify playing over MPRIS,
# 'orbly://open' shows Home with the now-playing card on Spotify's track beside the clock
# and "20%" with a red glyph (the views' models say what they draw; the screen shows the
# red). Resting the pointer on the ears brings the ear peek, and a click on its play/pause
# button calls the player's PlayPause.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
start_display
PLAYER_PID= MOCK_PID= SYSBUS_PID= A11Y_PID=
cleanup() {
    stop_orbly
    for p in $PLAYER_PID $MOCK_PID $SYSBUS_PID; do kill "$p" 2>/dev/null; done
    stop_accessibility_bus
    rm -rf "$E2E_DIR"
    stop_desktop
}
trap cleanup EXIT

# UPower on a private system bus, on battery with one laptop battery at 20 % and 300
# minutes left.
start_private_system_bus
/usr/bin/python3 -m dbusmock --system --template upower --parameters '{"OnBattery": true}' >"$E2E_DIR/upower.log" 2>&1 &
MOCK_PID=$!
wait_until "timeout 5 gdbus introspect --system --dest org.freedesktop.UPower --object-path /org/freedesktop/UPower >/dev/null 2>&1" 30 \
    || { cat "$E2E_DIR/upower.log"; fail "the UPower mock did not start"; }
timeout 10 gdbus call --system --dest org.freedesktop.UPower --object-path /org/freedesktop/UPower \
    --method org.freedesktop.DBus.Mock.AddDischargingBattery bat0 Battery 20.0 18000 >/dev/null \
    || fail "no battery in the UPower mock"

# Spotify playing.
mkdir -p "$XDG_DATA_HOME/applications"
printf '[Desktop Entry]\nType=Application\nName=Spotify\nExec=spotify %%U\n' >"$XDG_DATA_HOME/applications/spotify.desktop"
calls="$E2E_DIR/calls.log"
: >"$calls"
/usr/bin/python3 "$here/now_playing/fake_player.py" spotify spotify "Hoppípolla" 240 "$calls" >"$E2E_DIR/player.log" 2>&1 &
PLAYER_PID=$!
wait_until "timeout 5 gdbus introspect --session --dest org.mpris.MediaPlayer2.spotify --object-path /org/mpris/MediaPlayer2 >/dev/null 2>&1" 30 \
    || { cat "$E2E_DIR/player.log"; fail "the fake Spotify did not start"; }

start_accessibility_bus
export LC_ALL=C.UTF-8
xdotool mousemove 10 700
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
panel=$(panel_window)
wait_until '[ "$(window_facts "$panel" | cut -d" " -f5)" = IsViewable ]' 30 || fail "panel not mapped"

# Home with the clock and the battery.
n=$(log_lines)
send_urls 'orbly://open' || fail "the URL did not reach the app"
wait_for_log "presentation expanded" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "orbly://open did not open the panel"; }
wait_for_log "home clock: [0-9][0-9]*:[0-9][0-9].[AP]M, [A-Z][a-z]*day, [A-Z][a-z][a-z] [0-9][0-9]*" 20 "$n" \
    || { cat "$E2E_DIR/orbly.log"; fail "Home shows no clock"; }
wait_for_log 'home battery: "20%" fill 4 #ff524d, 5h remaining' 20 "$n" \
    || { grep "home battery" "$E2E_DIR/orbly.log"; fail "Home does not show 20% with a red 4-point fill"; }
wait_for_log 'home card: playing "Hoppípolla" Sigur Rós' 20 "$n" \
    || { grep "home card" "$E2E_DIR/orbly.log"; fail "Home does not show the playing track on its card"; }
echo "orbly://open shows Home with the card on \"Hoppípolla\", the clock and \"20%\""

# The glyph's red on the screen, found through what a screen reader sees: where the
# element is now (the panel's rows may still be dropping into place).
settled_red() {
    local colour
    extents=$(find_control Battery extents) || return 1
    read -r bx by bw bh <<<"$extents"
    # The fill starts 1.5 points into the 25-point body, which ends 3 points before the end.
    fx=$((bx + bw - 28 + 3)); fy=$((by + bh / 2))
    colour=$(screen_pixel "$fx" "$fy") || return 1
    IFS=, read -r r g b <<<"$colour"
    [ "$r" -gt 200 ] && [ "$g" -lt 140 ] && [ "$b" -lt 140 ]
}
wait_until settled_red 10 || {
    mkdir -p "$build/e2e-pictures" && timeout 20 import -window root "$build/e2e-pictures/panel-home-battery.png"
    fail "the battery glyph is not red at ${fx:-?},${fy:-?} ($(screen_pixel "${fx:-0}" "${fy:-0}")); Battery at ${extents:-none} (the screen is in $build/e2e-pictures/panel-home-battery.png)"
}
read -r px py pw ph _ < <(window_facts "$panel")
mkdir -p "$build/e2e-pictures"
import -window root -crop "${pw}x${ph}+${px}+${py}" +repage "$build/e2e-pictures/panel-home.png"
[ -z "${ORBLY_UPDATE_REFERENCES:-}" ] || cp "$build/e2e-pictures/panel-home.png" "$here/references/panel-home.png"
echo "the battery glyph is red"

# Closed again, the ears show the music; the pointer resting on the ears brings the ear
# peek with the playing track.
n=$(log_lines)
xdotool mousemove 10 700
send_urls 'orbly://close' >/dev/null 2>&1 || true
wait_for_log "presentation collapsed" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the panel did not close"; }
centre=$((px + pw / 2))
n=$(log_lines)
# Just left of the 200-point notch, in the ears' row.
xdotool mousemove $((centre - 100 - 30)) 12
wait_for_log "presentation earPeek" 30 "$n" || { tail -40 "$E2E_DIR/orbly.log"; fail "the ears brought no ear peek"; }
wait_for_log 'ear peek: Pause "Hoppípolla — Sigur Rós"' 20 "$n" \
    || { grep "ear peek" "$E2E_DIR/orbly.log"; fail "the ear peek does not show the playing track"; }
echo "hovering the ears brings the ear peek with the track"

# Its play/pause button, placed from the accessible extents of the notch's view once the
# peek has come to rest.
extents=$(settled_extents Pause) || fail "no Pause button in the ear peek"
read -r cx cy cw ch <<<"$extents"
xdotool mousemove $((cx + cw / 2)) $((cy + ch / 2))
sleep 0.2
xdotool click 1
wait_until "grep -q '^PlayPause$' '$calls'" 10 || { cat "$calls"; tail -25 "$E2E_DIR/orbly.log"; fail "the ear peek's play/pause did not call PlayPause"; }
echo "the ear peek's play/pause calls PlayPause"
