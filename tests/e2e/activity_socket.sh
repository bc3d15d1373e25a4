#!/usr/bin/env bash
# Scripts and builds against the real app: with "Show scripts and builds" on, the app
# serves the activity socket (mode 0600) and installs the `orbly` tool; the tool run by
# dash starts, moves and ends activities and turns error replies into exit 1, with Debian's
# standard nc (netcat-traditional) or none at all, and texts that are not UTF-8; a running
# activity reaches the ears and its end peeks; an owner
# that exits takes its activity along; raw clients meet the line framing and the 3-second
# deadline; a process of another user gets nothing; switching the source off, and quitting,
# remove the socket.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
[ -n "${DISPLAY:-}" ] || fail "no X display (run through scripts/run-tests)"
trap 'stop_orbly; rm -rf "$E2E_DIR"' EXIT
export HOME="$E2E_DIR/home"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Orbly"
python=/usr/bin/python3
client="$E2E_DIR/activity_client.py"
cp "$here/activity_client.py" "$client"
sock="$XDG_RUNTIME_DIR/Orbly/activity.sock"
tool="$XDG_DATA_HOME/Orbly/bin/orbly"

settings() { printf '{\n  "activityCustom" : %s\n}\n' "$1" >"$XDG_CONFIG_HOME/Orbly/settings.json"; }
# Runs the tool under dash; prints "<status> <stderr>".
orbly() {
    local err status
    err=$(dash "$tool" "$@" 2>&1 >/dev/null)
    status=$?
    echo "$status $err"
}
expect() {
    local got
    got=$(orbly "${@:2}")
    [ "$got" = "$1" ] || fail "orbly ${*:2}: expected '$1', got '$got'"
}
raw() { "$python" "$client" "$sock" "$1"; }

settings true
start_orbly
wait_until '[ -S "$sock" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no activity socket"; }
# The tool is written just after the socket opens, and a request waits for the app's main
# thread, busy with its views until the panel is placed.
wait_until '[ -f "$tool" ]' 30 || fail "no orbly tool"
wait_for_log "panel placed" 60 || { cat "$E2E_DIR/orbly.log"; fail "the panel was not placed"; }
# A raw client waits 30 s for its reply where the tool gives up after 3: the app's first
# answer, while its views still load, can take longer on a loaded machine.
[ "$(raw not-json)" = "b'error: expected one line of JSON\\n'" ] || fail "no first answer: $(raw not-json)"
[ "$(stat -c %a "$sock")" = 600 ] || fail "socket mode $(stat -c %a "$sock")"
[ "$(stat -c %a "$(dirname "$sock")")" = 700 ] || fail "socket folder mode $(stat -c %a "$(dirname "$sock")")"
[ "$(stat -c %a "$tool")" = 700 ] || fail "tool mode $(stat -c %a "$tool")"
echo "socket 600, folder 700, tool 700"

expect "0 " activity start --id build --title Building --symbol hammer
expect "0 " activity progress --id build 40%
expect "0 " activity end --id build --status ok
expect "1 orbly: error: no activity with id 'build'" activity end --id build
echo "start, progress, end; an error reply exits 1"

# A stock desktop: netcat-traditional's nc (no -U) first on PATH, then no nc at all, only
# the commands the tool runs besides the shell's own.
[ -x /bin/nc.traditional ] || fail "netcat-traditional is missing (scripts/install-deps installs it)"
mkdir -p "$E2E_DIR/traditional" "$E2E_DIR/bare"
ln -s /bin/nc.traditional "$E2E_DIR/traditional/nc"
for command in sed tr cut id getent perl; do
    ln -s "$(command -v "$command")" "$E2E_DIR/bare/$command"
done
on_path() {
    local err
    err=$(PATH=$1 /bin/dash "$tool" "${@:2}" 2>&1 >/dev/null)
    echo "$? $err"
}
for path in "$E2E_DIR/traditional:$PATH" "$E2E_DIR/bare"; do
    got=$(on_path "$path" activity start --id stock)
    [ "$got" = "0 " ] || fail "PATH $path: start answered '$got'"
    got=$(on_path "$path" activity end --id stock)
    [ "$got" = "0 " ] || fail "PATH $path: end answered '$got'"
done
echo "the tool reaches the app with netcat-traditional as nc and with no nc"

# A Latin-1 title and a failure message cut inside a character: the app takes both,
# repaired, and the ended activity peeks with the message.
n=$(log_lines)
expect "0 " activity start --id latin --title "$(printf 'Build f\374r M\374nchen')"
wait_for_log "ears: custom latin" 10 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the Latin-1 title did not reach the ears"; }
n=$(log_lines)
expect "0 " activity end --id latin --status 1 --message "$(printf 'Fehler: gel\366scht \303\251t\303')"
wait_for_log "$(printf 'Fehler: gel\357\277\275scht \303\251t\357\277\275')" 10 "$n" \
    || { cat "$E2E_DIR/orbly.log"; fail "the repaired message did not peek"; }
echo "texts that are not UTF-8 arrive repaired"

# The live-activity centre puts a running activity into the ears and peeks its end.
n=$(log_lines)
expect "0 " activity start --id b
wait_for_log "ears: custom b" 10 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the activity did not reach the ears"; }
n=$(log_lines)
expect "0 " activity end --id b
wait_for_log "peek: custom for 4 s" 10 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the ended activity did not peek"; }
wait_for_log "ears: none" 10 "$n" || fail "the ended activity stayed in the ears"
echo "a running activity is in the ears; its end peeks for 4 s"

# What the views draw for it: the script's symbol and title, then its ring and percentage,
# then the checkmark of its end.
n=$(log_lines)
expect "0 " activity start --id view --title Building --symbol hammer
wait_for_log 'ears view: hammer symbol "Building"' 10 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the ears did not draw the hammer and title"; }
n=$(log_lines)
expect "0 " activity progress --id view 40%
wait_for_log 'ears view: hammer ring "40%"' 10 "$n" || fail "the ears did not draw the ring at 40%"
# The ears on screen, for people to look at.
read -r px py pw _ <<<"$(window_facts "$(panel_window)")"
screen_close_to "$E2E_DIR/ears.png" "$here/references/ears-script-ring.png" "${pw}x40+${px}+${py}"
convert "$E2E_DIR/ears.png" -crop "${pw}x40+${px}+${py}" +repage "$E2E_DIR/ears-b.png"
compare_with_reference "$E2E_DIR/ears-b.png" "$here/references/ears-script-ring.png"
n=$(log_lines)
expect "0 " activity end --id view --status ok
wait_for_log 'peek view: checkmark.circle.fill symbol' 10 "$n" || fail "the end did not peek with a checkmark"
echo "the ears draw the hammer and title, then a ring and 40%; the end peeks with a checkmark"

# An owner that exits takes its activity along; one that lives keeps it. The owner lives
# until the test ends it: one that ended before the app read its start would be no owner.
sleep 600 &
owner=$!
n=$(log_lines)
expect "0 " activity start --id kept --pid $$
expect "0 " activity start --id job --pid "$owner"
wait_for_log 'ears view: .*"Job"' 10 "$n" || fail "the ears do not show the newest activity"
n=$(log_lines)
kill "$owner"
wait "$owner" 2>/dev/null
# The app hears of the exit on its main thread, late on a busy machine: the ears then show
# the activity that is left.
wait_for_log 'ears view: .*"Kept"' 10 "$n" || { tail -n +$((n + 1)) "$E2E_DIR/orbly.log"; fail "the activity of an exited owner stayed"; }
expect "1 orbly: error: no activity with id 'job'" activity end --id job
expect "0 " activity end --id kept
echo "the activity of an exited owner is gone"

[ "$(raw limit)" = "b'error: request too long\\n'" ] || fail "4097 bytes: $(raw limit)"
[ "$(raw split)" = "b'ok\\n'" ] || fail "a request in pieces"
[ "$(raw two-lines)" = "b'ok\\n'" ] || fail "two lines in one write"
expect "1 orbly: error: no activity with id 'second-line'" activity end --id second-line
expect "0 " activity end --id first-line
[ "$(raw not-utf8)" = "b\"error: request isn't UTF-8\\n\"" ] || fail "not UTF-8: $(raw not-utf8)"
[ "$(raw not-json)" = "b'error: expected one line of JSON\\n'" ] || fail "not JSON: $(raw not-json)"
[ "$(raw half-closed)" = "b'ok\\n'" ] || fail "a line ended by the end of input"
expect "0 " activity end --id half
read -r silent seconds <<<"$(raw silent)"
[ "$silent" = "b''" ] || fail "a silent client got $silent"
awk -v s="$seconds" 'BEGIN { exit !(s >= 2.9 && s <= 5) }' || fail "a silent client was closed after $seconds s"
echo "raw clients: limit, pieces, two lines, UTF-8, JSON, half-closed, silent closed after $seconds s"

# 64 clients at once are all answered, and the app keeps no descriptor of theirs.
# Sockets only: Qt's idle pool threads take their eventfds with them when they expire.
descriptors() { find "/proc/$ORBLY_PID/fd" -lname 'socket:*' | wc -l; }
before=$(descriptors)
for i in $(seq 64); do
    (dash "$tool" activity start --id parallel >/dev/null 2>&1; echo $? >"$E2E_DIR/parallel.$i") &
done
wait_until '[ "$(cat "$E2E_DIR"/parallel.* 2>/dev/null | grep -c "^0$")" = 64 ]' 60 \
    || fail "not every parallel client was answered: $(cat "$E2E_DIR"/parallel.* | sort | uniq -c)"
wait_until '[ "$(descriptors)" = "$before" ]' 10 || fail "descriptors: $before before, $(descriptors) after"
echo "64 parallel clients answered; $before sockets before and after"

# A process of another user (folders and socket opened up for it) gets nothing.
if [ "$(id -u)" = 0 ]; then
    chmod 0711 "$E2E_DIR" "$XDG_RUNTIME_DIR" "$XDG_RUNTIME_DIR/Orbly"
    chmod 0644 "$client"
    chmod 0666 "$sock"
    stranger=$(setpriv --reuid=nobody --regid=nogroup --clear-groups "$python" "$client" "$sock" stranger)
    [ "$stranger" = "b''" ] || fail "a client of another user got $stranger"
    expect "1 orbly: error: no activity with id 'stranger'" activity end --id stranger
    echo "a client run as nobody got zero bytes"
fi

# Switched off in the settings file, the socket goes and the tool says so.
settings false
wait_until '[ ! -e "$sock" ]' 30 || fail "the socket stayed after switching off"
status=$(orbly activity start --id build | cut -d' ' -f1)
[ "$status" = 3 ] || fail "the tool exited $status without a socket"
settings true
wait_until '[ -S "$sock" ]' 30 || fail "the socket did not come back"
echo "switching off removes the socket; on brings it back"

stop_orbly || fail "the app did not exit cleanly"
[ ! -e "$sock" ] || fail "the socket outlived the app"
echo "quitting removes the socket"
