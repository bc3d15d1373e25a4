#!/usr/bin/env bash
# The now-playing card offscreen over the real now-playing service, against a fake
# Spotify player (python3-dbus) on a private session bus: a click on play/pause reaches
# the player as PlayPause, a drag along the scrub bar to a quarter of a 240 s track as
# SetPosition(trackid, 60 s), and the card's accessible actions are the four named ones,
# "Skip Back 10 Seconds" reaching the player as a relative Seek.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
TOOL_PID= PLAYER_PID=
cleanup() {
    exec 7>&- 2>/dev/null
    for p in $PLAYER_PID $TOOL_PID; do kill "$p" 2>/dev/null; done
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT

export XDG_DATA_DIRS="$E2E_DIR/system-data" XDG_CONFIG_DIRS="$E2E_DIR/system-config" XDG_CURRENT_DESKTOP=
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_DATA_DIRS" "$XDG_CONFIG_DIRS"
printf '[Desktop Entry]\nType=Application\nName=Spotify\nExec=spotify %%U\n' >"$XDG_DATA_HOME/applications/spotify.desktop"

out="$E2E_DIR/tool.out"
calls="$E2E_DIR/calls.log"
: >"$calls"
mkfifo "$E2E_DIR/commands"
"$build/tests/bin/e2e_now_playing_card" <"$E2E_DIR/commands" >"$out" 2>"$E2E_DIR/tool.err" &
TOOL_PID=$!
exec 7>"$E2E_DIR/commands"
command() { echo "$*" >&7; }
wait_until "grep -q '^ready$' '$out'" 30 || { cat "$out" "$E2E_DIR/tool.err"; fail "the card did not start"; }

/usr/bin/python3 "$here/now_playing/fake_player.py" spotify spotify "Hoppípolla" 240 "$calls" \
    >>"$E2E_DIR/player.log" 2>&1 &
PLAYER_PID=$!
wait_until "grep -q '^info Hoppípolla playing=1$' '$out'" 30 \
    || { cat "$out" "$E2E_DIR/player.log" "$E2E_DIR/tool.err"; fail "the card did not show Spotify's track"; }
echo "the card shows Spotify's track"

command click 1
wait_until "grep -q '^PlayPause$' '$calls'" 10 || { cat "$out" "$calls"; fail "a click on play/pause did not call PlayPause"; }
echo "a click on play/pause reaches the player"

command drag 0.25
wait_until "grep -q '^SetPosition /org/example/track/1 60000000$' '$calls'" 10 \
    || { cat "$out" "$calls"; fail "a drag to a quarter of 240 s did not call SetPosition(trackid, 60000000)"; }
echo "a drag along the scrub bar seeks on release"

command actions
wait_until "grep -q '^actions Next Track|Previous Track|Skip Forward 10 Seconds|Skip Back 10 Seconds$' '$out'" 10 \
    || { cat "$out"; fail "the card's accessible actions are not the four named ones"; }
command action Skip Back 10 Seconds
wait_until "grep -q '^Seek -10000000$' '$calls'" 10 || { cat "$out" "$calls"; fail "Skip Back 10 Seconds did not call Seek(-10000000)"; }
echo "the card's accessible actions reach the player"
