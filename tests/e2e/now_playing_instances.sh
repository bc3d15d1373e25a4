#!/usr/bin/env bash
# Two instances of mpv (with mpv-mpris: one bus name each, "org.mpris.MediaPlayer2.mpv" and
# "….mpv.instance<pid>") under the now-playing card offscreen, on a private session bus.
# With the players' own provider (mpv as the desktop's default audio player): the card
# follows the instance that started last, and when that one quits it follows the other
# one rather than showing nothing. With "Show media from any app" on (the helper): two
# play/pause presses on the ear peek's controls pause one instance and then the other, as
# mpv's PlaybackStatus says.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
TOOL_PID= MPV_A= MPV_B=
cleanup() {
    exec 7>&- 2>/dev/null
    for p in $MPV_A $MPV_B $TOOL_PID; do kill "$p" 2>/dev/null; done
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT

command -v mpv >/dev/null || fail "mpv is not installed (scripts/install-deps)"
mpris=/usr/lib/mpv-mpris/mpris.so
[ -f "$mpris" ] || fail "mpv-mpris is not installed (scripts/install-deps)"

export XDG_DATA_DIRS="$E2E_DIR/system-data" XDG_CONFIG_DIRS="$E2E_DIR/system-config" XDG_CURRENT_DESKTOP=
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_DATA_DIRS" "$XDG_CONFIG_DIRS"
printf '[Desktop Entry]\nType=Application\nName=mpv Media Player\nExec=mpv %%U\n' >"$XDG_DATA_HOME/applications/mpv.desktop"
printf '[Default Applications]\naudio/mpeg=mpv.desktop;\n' >"$XDG_CONFIG_HOME/mimeapps.list"

# mpv playing a ten-minute tone without sound or picture; its pid goes to the variable named $1.
start_mpv() {
    local var=$1 title=$2
    mpv --no-config --script="$mpris" --no-video --ao=null --force-media-title="$title" \
        "av://lavfi:sine=frequency=440:duration=600" >>"$E2E_DIR/mpv-$title.log" 2>&1 &
    printf -v "$var" %s $!
}
mpv_names() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames | grep -o '"org\.mpris\.MediaPlayer2\.mpv[^"]*"' | tr -d '"'
}
# The bus name of the mpv with pid $1.
mpv_name() {
    local name
    for name in $(mpv_names); do
        [ "$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" | awk '/uint32/ {print $2}')" = "$1" ] \
            && { echo "$name"; return 0; }
    done
    return 1
}
status_of() {
    dbus-send --session --print-reply --dest="$1" /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get \
        string:org.mpris.MediaPlayer2.Player string:PlaybackStatus | awk -F'"' '/string/ {print $2}'
}
command() { echo "$*" >&7; }
last_info() { grep '^info' "$out" | tail -1; }

start_tool() {
    local mode=$1 args=
    [ "$mode" = any-app ] && args=--any-app
    out="$E2E_DIR/tool-$mode.out"
    rm -f "$E2E_DIR/commands"
    mkfifo "$E2E_DIR/commands"
    "$build/bin/e2e_now_playing_card" $args <"$E2E_DIR/commands" >"$out" 2>"$E2E_DIR/tool-$mode.err" &
    TOOL_PID=$!
    exec 7>"$E2E_DIR/commands"
    wait_until "grep -q '^ready$' '$out'" 30 || { cat "$out" "$E2E_DIR/tool-$mode.err"; fail "$mode: the card did not start"; }
}
stop_all() {
    exec 7>&-
    kill $MPV_A $MPV_B $TOOL_PID 2>/dev/null
    wait $MPV_A $MPV_B $TOOL_PID 2>/dev/null
    MPV_A= MPV_B= TOOL_PID=
}
# Starts A, then B once A is on the bus; sets NAME_A and NAME_B.
start_both() {
    start_mpv MPV_A "Tone A"
    wait_until "mpv_name $MPV_A >/dev/null" 30 || fail "the first mpv did not come on the bus"
    NAME_A=$(mpv_name $MPV_A)
    wait_until "grep -q '^info Tone A playing=1$' '$out'" 30 || { cat "$out"; fail "$1: the card did not show the first mpv"; }
    start_mpv MPV_B "Tone B"
    wait_until "mpv_name $MPV_B >/dev/null" 30 || fail "the second mpv did not come on the bus"
    NAME_B=$(mpv_name $MPV_B)
    echo "$1: mpv instances $NAME_A and $NAME_B"
}

# The players' own provider.
start_tool players
start_both players
wait_until "last_info | grep -q '^info Tone B playing=1$'" 30 || { cat "$out"; fail "the card did not follow the mpv that started last"; }
echo "players: the card follows the mpv that started last"
kill $MPV_B; wait $MPV_B 2>/dev/null; MPV_B=
wait_until "last_info | grep -q '^info Tone A playing=1$'" 30 \
    || { cat "$out"; fail "the second mpv quit and the card did not go back to the first one, still playing"; }
echo "players: when it quits, the card follows the other mpv"
stop_all

# Any app, through the helper alone (mpv is no longer the default audio player, so the
# players' provider leaves it be): play/pause twice from the ear peek.
rm -f "$XDG_CONFIG_HOME/mimeapps.list"
start_tool any-app
start_both any-app
wait_until "last_info | grep -q '^info Tone B playing=1$'" 30 || { cat "$out"; fail "any-app: the card did not follow the mpv that started last"; }
command peek toggle
wait_until "[ \"\$(status_of $NAME_B)\" = Paused ]" 10 || { cat "$out"; fail "the first play/pause did not pause the followed mpv"; }
[ "$(status_of "$NAME_A")" = Playing ] || fail "the first play/pause also reached the other mpv"
wait_until "last_info | grep -q '^info Tone A playing=1$'" 30 || { cat "$out"; fail "the card did not go on to the mpv still playing"; }
command peek toggle
wait_until "[ \"\$(status_of $NAME_A)\" = Paused ]" 10 \
    || { cat "$out"; echo "A: $(status_of "$NAME_A") B: $(status_of "$NAME_B")"; fail "the second play/pause did not pause the mpv the card follows"; }
[ "$(status_of "$NAME_B")" = Paused ] || fail "the second play/pause also reached the first mpv"
echo "any-app: two play/pause presses on the peek pause one mpv, then the other"
stop_all
