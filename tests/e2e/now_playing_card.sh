#!/usr/bin/env bash
# The now-playing card offscreen over the real now-playing service, against a fake
# Spotify player (python3-dbus) on a private session bus: a click on play/pause reaches
# the player as PlayPause, a drag along the scrub bar to a quarter of a 240 s track as
# SetPosition(trackid, 60 s), and the card's accessible actions are the four named ones,
# "Skip Back 10 Seconds" reaching the player as a relative Seek. Then the same with "Show
# media from any app" on, where the now-playing helper follows the player: there the step
# back reaches it as SetPosition(trackid, playhead − 10 s).
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
TOOL_PID= PLAYER_PID=
cleanup() {
    exec 7>&- 8>&- 2>/dev/null
    for p in $PLAYER_PID $TOOL_PID; do kill "$p" 2>/dev/null; done
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT

export XDG_DATA_DIRS="$E2E_DIR/system-data" XDG_CONFIG_DIRS="$E2E_DIR/system-config" XDG_CURRENT_DESKTOP=
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_DATA_DIRS" "$XDG_CONFIG_DIRS"
printf '[Desktop Entry]\nType=Application\nName=Spotify\nExec=spotify %%U\n' >"$XDG_DATA_HOME/applications/spotify.desktop"

# One pass: MODE "players" (the players' own provider) or "any-app" (the helper).
run_pass() {
    local mode=$1 args=
    [ "$mode" = any-app ] && args=--any-app
    out="$E2E_DIR/tool-$mode.out"
    calls="$E2E_DIR/calls-$mode.log"
    : >"$calls"
    rm -f "$E2E_DIR/commands" "$E2E_DIR/player-in"
    mkfifo "$E2E_DIR/commands" "$E2E_DIR/player-in"
    "$build/bin/e2e_now_playing_card" $args <"$E2E_DIR/commands" >"$out" 2>"$E2E_DIR/tool-$mode.err" &
    TOOL_PID=$!
    exec 7>"$E2E_DIR/commands"
    wait_until "grep -q '^ready$' '$out'" 30 || { cat "$out" "$E2E_DIR/tool-$mode.err"; fail "$mode: the card did not start"; }

    /usr/bin/python3 "$here/now_playing/fake_player.py" spotify spotify "Hoppípolla" 240 "$calls" \
        <"$E2E_DIR/player-in" >>"$E2E_DIR/player-$mode.log" 2>&1 &
    PLAYER_PID=$!
    exec 8>"$E2E_DIR/player-in"
    wait_until "grep -q '^info Hoppípolla playing=1$' '$out'" 30 \
        || { cat "$out" "$E2E_DIR/player-$mode.log" "$E2E_DIR/tool-$mode.err"; fail "$mode: the card did not show Spotify's track"; }
    echo "$mode: the card shows Spotify's track"

    command click 1
    wait_until "grep -q '^PlayPause$' '$calls'" 10 || { cat "$out" "$calls"; fail "$mode: a click on play/pause did not call PlayPause"; }
    echo "$mode: a click on play/pause reaches the player"

    command drag 0.25
    wait_until "grep -q '^SetPosition /org/example/track/1 60000000$' '$calls'" 10 \
        || { cat "$out" "$calls"; fail "$mode: a drag to a quarter of 240 s did not call SetPosition(trackid, 60000000)"; }
    echo "$mode: a drag along the scrub bar seeks on release"

    command actions
    wait_until "grep -q '^actions Next Track|Previous Track|Skip Forward 10 Seconds|Skip Back 10 Seconds$' '$out'" 10 \
        || { cat "$out"; fail "$mode: the card's accessible actions are not the four named ones"; }
    if [ "$mode" = players ]; then
        command action Skip Back 10 Seconds
        wait_until "grep -q '^Seek -10000000$' '$calls'" 10 \
            || { cat "$out" "$calls"; fail "Skip Back 10 Seconds did not call Seek(-10000000)"; }
    else
        # The player is paused (the click) at 60 s (the drag), as its Seeked signal says.
        # Both readers follow the player; the command goes to the one the card shows, so
        # the helper's report must be the latest.
        echo "seeked 60000000" >&8
        wait_until "[ \"\$(grep -E '^(source|elapsed) ' '$out' | tail -n 2 | tr '\n' ' ')\" = 'source adapter elapsed 60 ' ]" 10 \
            || { cat "$out"; fail "the helper did not report the playhead at 60 s"; }
        command action Skip Back 10 Seconds
        wait_until "grep -q '^SetPosition /org/example/track/1 50000000$' '$calls'" 10 \
            || { cat "$out" "$calls"; fail "Skip Back 10 Seconds did not call SetPosition(trackid, 50000000) through the helper"; }
        grep -q '^Seek ' "$calls" && { cat "$calls"; fail "any-app: the step back also went as a relative Seek"; }
    fi
    echo "$mode: the card's accessible actions reach the player"

    exec 7>&- 8>&-
    kill "$PLAYER_PID" "$TOOL_PID" 2>/dev/null
    wait "$PLAYER_PID" "$TOOL_PID" 2>/dev/null
    PLAYER_PID= TOOL_PID=
}
command() { echo "$*" >&7; }

run_pass players
run_pass any-app
