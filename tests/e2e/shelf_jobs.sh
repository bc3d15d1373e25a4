#!/usr/bin/env bash
# Conversion jobs in the real app on ffmpeg: nine videos parked and converted
# to MP4 at once from the Shelf tab, the panel closed and opened again while they run (the
# views that showed the jobs go), give nine MP4 files ffprobe reads as H.264 4:2:0 and the
# app stays up; quitting while exports run ends within the app's own bound and leaves
# neither a partial file in "Shelf Output" nor an ffmpeg behind; an app killed outright
# while exporting takes its ffmpeg with it, and its next start removes the partial files.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
e2e_sandbox
cleanup() {
    stop_orbly
    stop_accessibility_bus
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display 1280x800
start_accessibility_bus
export HOME="$E2E_DIR/home" TMPDIR="$E2E_DIR/tmp"
mkdir -p "$HOME/Videos" "$TMPDIR"
output="$XDG_DATA_HOME/Orbly/Shelf Output"
actions=(gdbus call --session --dest app.corvana.orbly --object-path /app/corvana/orbly/Actions)

# Short clips for the batch, long ones that are still exporting when the app goes.
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=320x240:rate=15:duration=2" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" -c:v libx264 -pix_fmt yuv444p \
    -c:a aac -shortest "$E2E_DIR/short.mov" || fail "no short fixture"
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=300" -c:v libx264 \
    -preset ultrafast -pix_fmt yuv420p "$E2E_DIR/long.mov" || fail "no long fixture"
park() {
    local list=() path
    for path in "$@"; do list+=("'$path'"); done
    "${actions[@]}" --method app.corvana.orbly.Actions.AddFilesToShelf "[$(IFS=,; echo "${list[*]}")]" >/dev/null \
        || { cat "$E2E_DIR/orbly.log"; fail "AddFilesToShelf failed"; }
}
# The pebbles just parked are the ones selected (the column reads "$1 selected"); they are
# converted with its MP4 tile.
convert_all() {
    open_tab shelf || { cat "$E2E_DIR/orbly.log"; fail "the panel did not open"; }
    wait_until 'find_control "'"$1"' selected" >/dev/null' 60 || fail "the $1 parked pebbles are not the selection"
    press_control "→ MP4" || fail "no MP4 tile"
}
exports_running() { pgrep -P "$ORBLY_PID" -x ffmpeg | wc -l; }
partials() { ls -A "$output" 2>/dev/null | grep -c '^\.convert-'; }

xdotool mousemove 10 700
start_orbly
wait_for_log "panel placed" 60 || { cat "$E2E_DIR/orbly.log"; fail "the notch was not placed"; }

clips=()
for i in 1 2 3 4 5 6 7 8 9; do
    cp "$E2E_DIR/short.mov" "$HOME/Videos/Clip $i – été.mov"
    clips+=("$HOME/Videos/Clip $i – été.mov")
done
park "${clips[@]}"
convert_all 9
# The views that show the jobs go and come back while the jobs run.
n=$(log_lines)
xdotool mousemove 10 700
open_urls 'orbly://close'
wait_for_log "presentation collapsed" 30 "$n" || fail "the panel did not close"
open_tab shelf || fail "the panel did not open again"
wait_until '[ "$(ls "$output"/*.mp4 2>/dev/null | wc -l)" = 9 ]' 240 \
    || { ls -la "$output"; tail -n 30 "$E2E_DIR/orbly.log"; fail "not nine MP4 files in Shelf Output"; }
kill -0 "$ORBLY_PID" || { tail -n 30 "$E2E_DIR/orbly.log"; fail "Orbly died while converting"; }
for file in "$output"/*.mp4; do
    look=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,pix_fmt -of csv=p=0 "$file")
    [ "$look" = "h264,yuv420p" ] || fail "$(basename "$file") is $look"
done
[ "$(partials)" = 0 ] || fail "partial files beside the outputs"
echo "nine conversions at once: nine MP4 files in 4:2:0, the app still up"

# Quitting while three long exports run.
"${actions[@]}" --method app.corvana.orbly.Actions.ClearShelf >/dev/null
longs=()
for i in 1 2 3; do
    cp "$E2E_DIR/long.mov" "$HOME/Videos/Long $i.mov"
    longs+=("$HOME/Videos/Long $i.mov")
done
park "${longs[@]}"
convert_all 3
wait_until '[ "$(exports_running)" = 3 ] && [ "$(partials)" = 3 ]' 60 || fail "the three exports did not start"
running=$(pgrep -P "$ORBLY_PID" -x ffmpeg | tr '\n' ' ')
kill "$ORBLY_PID"
wait_until_gone "$ORBLY_PID" 30 || { kill -9 "$ORBLY_PID"; fail "Orbly did not quit while exporting"; }
wait "$ORBLY_PID"
ORBLY_PID=
for pid in $running; do
    wait_until_gone "$pid" 10 || fail "ffmpeg $pid outlived the app"
done
[ "$(partials)" = 0 ] || { ls -la "$output"; fail "quitting left partial files"; }
echo "quitting while exporting: at once, no partial file, no ffmpeg left"

# Killed outright while exporting: ffmpeg goes too, and the next start removes the partial files.
n=$(log_lines)
start_orbly
wait_for_log "panel placed" 60 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the notch was not placed again"; }
"${actions[@]}" --method app.corvana.orbly.Actions.ClearShelf >/dev/null
park "${longs[@]}"
convert_all 3
wait_until '[ "$(exports_running)" = 3 ] && [ "$(partials)" = 3 ]' 60 || fail "the three exports did not start again"
running=$(pgrep -P "$ORBLY_PID" -x ffmpeg | tr '\n' ' ')
kill -9 "$ORBLY_PID"
wait "$ORBLY_PID" 2>/dev/null
ORBLY_PID=
for pid in $running; do
    wait_until_gone "$pid" 10 || fail "ffmpeg $pid went on writing after the app was killed"
done
[ "$(partials)" = 3 ] || fail "the killed app left $(partials) partial files, not 3"
start_orbly
wait_until '[ "$(partials)" = 0 ]' 30 || { ls -la "$output"; fail "the next start left the partial files"; }
echo "killed while exporting: ffmpeg went with the app, the next start removed the partial files"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
