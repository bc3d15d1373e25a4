#!/usr/bin/env bash
# The now-playing service as the app builds it, against fake MPRIS players (python3-dbus)
# on a private session bus: Spotify's player becomes the followed session, commands reach
# it as MPRIS calls, its leaving clears the session; the desktop's default audio player
# (set in a temporary mimeapps.list) carries the music player's identifier, gives artwork
# from its file artUrl, and lyrics from a sidecar or its embedded text. The resync timer
# runs only while the panel is open.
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

# Only the sandbox's applications and mimeapps.list count.
export XDG_DATA_DIRS="$E2E_DIR/system-data" XDG_CONFIG_DIRS="$E2E_DIR/system-config" XDG_CURRENT_DESKTOP=
apps="$XDG_DATA_HOME/applications"
mkdir -p "$apps" "$XDG_DATA_DIRS" "$XDG_CONFIG_DIRS" "$E2E_DIR/music"
printf '[Desktop Entry]\nType=Application\nName=X Player\nExec=xplayer %%U\n' >"$apps/x-player.desktop"
printf '[Desktop Entry]\nType=Application\nName=Spotify\nExec=spotify %%U\n' >"$apps/spotify.desktop"
printf '[Default Applications]\naudio/mpeg=x-player.desktop;\n' >"$XDG_CONFIG_HOME/mimeapps.list"
timeout 20 convert -size 40x30 xc:'#d02020' "$E2E_DIR/music/cover.png" || fail "convert"
printf '[00:01.00]Fyrsta lína\n[00:05.50]Önnur lína\n' >"$E2E_DIR/music/Song.lrc"
: >"$E2E_DIR/music/Song.mp3"

out="$E2E_DIR/tool.out"
calls="$E2E_DIR/calls.log"
mkfifo "$E2E_DIR/commands"
"$build/tests/bin/e2e_now_playing" <"$E2E_DIR/commands" >"$out" 2>"$E2E_DIR/tool.err" &
TOOL_PID=$!
exec 7>"$E2E_DIR/commands"
command() { echo "$*" >&7; }
last_info() { grep '^info' "$out" | tail -1; }
wait_until "grep -q '^ready$' '$out'" 30 || { cat "$out" "$E2E_DIR/tool.err"; fail "the service did not start"; }

player() {
    /usr/bin/python3 "$here/now_playing/fake_player.py" "$@" "$calls" >>"$E2E_DIR/player.log" 2>&1 &
    PLAYER_PID=$!
}
stop_player() {
    kill "$PLAYER_PID" 2>/dev/null
    wait "$PLAYER_PID" 2>/dev/null
    PLAYER_PID=
}

# Spotify's player.
: >"$calls"
player spotify spotify "Hoppípolla" 240
wait_until "grep -q '^info com.spotify.client spotify playing=1 duration=240 title=Hoppípolla$' '$out'" 30 \
    || { cat "$out" "$E2E_DIR/player.log"; fail "Spotify's player did not become the session"; }
echo "Spotify's player is followed"

command toggle
wait_until "grep -q '^PlayPause$' '$calls'" 10 || { cat "$calls"; fail "toggle did not call PlayPause"; }
wait_until "last_info | grep -q '^info com.spotify.client spotify playing=0 '" 10 \
    || { cat "$out"; fail "the pause did not reach the session"; }
command setpos 60
wait_until "grep -q '^SetPosition /org/example/track/1 60000000$' '$calls'" 10 \
    || { cat "$calls"; fail "setPosition(60) did not call SetPosition(trackid, 60000000)"; }
echo "commands reach the player"

stop_player
wait_until "last_info | grep -q '^info none$'" 10 || { cat "$out"; fail "the player left, the session stayed"; }
echo "a player that leaves the bus clears the session"

# The desktop's default audio player, playing a local file with artwork and a sidecar.
player xplayer x-player "Song" 200 --url "file://$E2E_DIR/music/Song.mp3" --art "file://$E2E_DIR/music/cover.png" \
    --text "Embedded words"
wait_until "grep -q '^info com.apple.Music music playing=1 duration=200 title=Song$' '$out'" 30 \
    || { cat "$out" "$E2E_DIR/player.log"; fail "the default audio player did not carry the music player's identifier"; }
wait_until "grep -q '^artwork 40x30$' '$out'" 10 || { cat "$out"; fail "no artwork from the file artUrl"; }
grep -Eq '^tint 0\.[5-9][0-9] 0\.[0-4][0-9] 0\.[0-4][0-9]$|^tint 1\.00 0\.[0-4][0-9] 0\.[0-4][0-9]$' "$out" \
    || { cat "$out"; fail "the tint is not the artwork's red"; }
echo "the default audio player is the music player, with artwork and tint"

command lyrics
wait_until "grep -q '^lyrics synced 2 Fyrsta lína$' '$out'" 10 || { cat "$out"; fail "no synced lyrics from Song.lrc"; }
echo "a sidecar gives synced lyrics"

command state
wait_until "grep -q '^resync 0$' '$out'" 10 || { cat "$out"; fail "a resync timer runs while the panel is closed"; }
command active 1
command state
wait_until "grep -q '^resync 1$' '$out'" 10 || { cat "$out"; fail "no resync while the panel shows a playing player"; }
command active 0
echo "the resync runs only while the panel is open"

stop_player
wait_until "last_info | grep -q '^info none$'" 10 || { cat "$out"; fail "the music player left, the session stayed"; }
player xplayer x-player "Ballad" 180 --text "Line one
Line two"
wait_until "grep -q '^info com.apple.Music music playing=1 duration=180 title=Ballad$' '$out'" 30 \
    || { cat "$out"; fail "the second track did not arrive"; }
command lyrics
wait_until "grep -q '^lyrics plain 2 Line one$' '$out'" 10 || { cat "$out"; fail "no plain lyrics from xesam:asText"; }
echo "embedded text gives plain lyrics"
