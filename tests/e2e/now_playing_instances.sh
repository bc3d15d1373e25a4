#!/usr/bin/env bash
# Two instances of mpv (with mpv-mpris: one bus name each, "org.mpris.MediaPlayer2.mpv" and
# "….mpv.instance<pid>") under the now-playing card offscreen, on a private session bus.
# Each instance is a row of its own in the card's source list (the player and its track).
# With the players' own provider (mpv as the desktop's default audio player): the card
# follows the instance that started last; pausing it from the card keeps the card on it
# while the other plays on, so the card's next press resumes it; when it quits the card
# follows the other one rather than showing nothing. With "Show media from any app" on
# (the helper): the same from the ear peek and the card: pause the instance followed,
# resume it, and the other one is never touched.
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
    QT_LOGGING_RULES="app.corvana.orbly.media.debug=true" \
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

# The source list: "<player> = <track>" rows, the shown one marked.
sources() {
    local seen
    seen=$(grep -c '^sources ' "$out")
    command sources
    wait_until "[ \$(grep -c '^sources ' '$out') -gt $seen ]" 10 || { cat "$out"; fail "the card printed no source list"; }
    grep '^sources ' "$out" | tail -1 | cut -d' ' -f2-
}
# Both instances in the source list, B shown.
expect_two_rows() {
    local rows
    rows=$(sources)
    [ "$(tr '|' '\n' <<<"$rows" | grep -c '= Tone [AB]')" = 2 ] && grep -q '= Tone B \*' <<<"$rows" \
        || { cat "$out"; fail "$1: the source list is not one row per instance with B shown: $rows"; }
}
# A press of the card's play/pause (or the peek's, $2) pauses or resumes B ($1: Paused or
# Playing) and leaves A playing; the card stays on B. The next press shows that it stayed
# there: had the card gone over to A, it would pause A.
press_b() {
    local status=$1 playing=0
    [ "$status" = Playing ] && playing=1
    if [ "${2:-card}" = peek ]; then command peek toggle; else command click 1; fi
    wait_until "[ \"\$(status_of $NAME_B)\" = $status ]" 10 || {
        cat "$out"; tail -n 30 "$E2E_DIR"/tool-*.err; echo "A is $(status_of "$NAME_A")"
        fail "${2:-card}: the press did not make B $status"; }
    [ "$(status_of "$NAME_A")" = Playing ] || fail "${2:-card}: the press also reached A"
    wait_until "last_info | grep -q '^info Tone B playing=$playing\$'" 10 \
        || { cat "$out"; fail "${2:-card}: the card did not stay on B ($status)"; }
}

# The players' own provider.
start_tool players
start_both players
wait_until "last_info | grep -q '^info Tone B playing=1$'" 30 || { cat "$out"; fail "the card did not follow the mpv that started last"; }
expect_two_rows players
echo "players: the card follows the mpv that started last; each instance is a row"
press_b Paused
press_b Playing
press_b Paused
echo "players: pause and resume B from the card, while A plays on"
kill $MPV_B; wait $MPV_B 2>/dev/null; MPV_B=
wait_until "last_info | grep -q '^info Tone A playing=1$'" 30 \
    || { cat "$out"; fail "the second mpv quit and the card did not go back to the first one, still playing"; }
echo "players: when it quits, the card follows the other mpv"
stop_all

# Any app, through the helper alone (mpv is no longer the default audio player, so the
# players' provider leaves it be): pause and resume B from the ear peek and the card.
rm -f "$XDG_CONFIG_HOME/mimeapps.list"
start_tool any-app
start_both any-app
wait_until "last_info | grep -q '^info Tone B playing=1$'" 30 \
    || { tail -n 20 "$out"; fail "any-app: the card did not follow the mpv that started last (sources: $(sources))"; }
expect_two_rows any-app
press_b Paused peek
press_b Playing
press_b Paused
press_b Playing peek
press_b Paused
expect_two_rows any-app
echo "any-app: pause and resume B from the peek and the card, while A plays on; each instance is a row"
stop_all
