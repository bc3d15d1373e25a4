#!/usr/bin/env bash
# The shelf's video export in the real app beside plain ffmpeg with the same arguments, and
# a move onto a folder well while eight exports run.
#
# The app runs on Xvfb under openbox with its panel open on the Shelf tab, as a user who
# parked a video ("Vidéo d’été à Zürich 🎬.mov", 1280×720 at 30 fps with sound) clicks its
# pebble and the "→ MP4" tile and watches the progress. The ffmpeg the app starts is timed
# from its start to its exit by watching the app's children; then the same argument list is
# run as plain ffmpeg from here, in a session of its own as a terminal runs it (its progress
# going nowhere). The two alternate, run after run, so the machine's load falls on both
# alike. Then eight copies are parked and converted at once, a file is dragged onto a folder
# well, and the time from the release to the file's arrival in the folder is printed, and
# last the time the app takes to quit while the eight run.
#
#   bench/shelf/ffmpeg_ratio.sh [build dir] [runs] [seconds of video]
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/tests/e2e"
build=$(realpath "${1:-$root/build}")
runs=${2:-5}
seconds=${3:-20}
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
e2e_sandbox
DRAG_PID= WATCH_PID=
cleanup() {
    [ -n "$DRAG_PID" ] && kill "$DRAG_PID" 2>/dev/null
    [ -n "$WATCH_PID" ] && kill "$WATCH_PID" 2>/dev/null
    stop_orbly
    stop_accessibility_bus
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
[ -x "$build/bin/Orbly" ] || fail "no $build/bin/Orbly"
start_desktop openbox
start_accessibility_bus
export HOME="$E2E_DIR/home" TMPDIR="$E2E_DIR/tmp"
mkdir -p "$HOME/Videos" "$HOME/Déjà vu" "$TMPDIR"
video="$HOME/Videos/Vidéo d’été à Zürich 🎬.mov"
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -c:v libx264 -preset veryfast \
    -pix_fmt yuv420p -c:a aac -shortest "$video" || fail "no fixture"
output="$XDG_DATA_HOME/Orbly/Shelf Output"
folder="$HOME/Déjà vu"
# The Zip well and a folder well beside the Shelf while files are dragged.
mkdir -p "$XDG_CONFIG_HOME/Orbly"
/usr/bin/python3 - "$XDG_CONFIG_HOME/Orbly/settings.json" "$folder" <<'PY'
import json, sys
targets = [{"enabled": True, "id": "zip", "kind": {"zip": {}}},
           {"enabled": True, "id": "folder:" + sys.argv[2], "kind": {"folder": {"copy": False, "path": sys.argv[2]}}}]
with open(sys.argv[1], "w") as f:
    json.dump({"shelfDropTargets": json.dumps(targets)}, f)
PY

# Waits for the next ffmpeg the app starts and prints its wall time from start to exit and
# its CPU time; "plain ARGV…" runs ffmpeg with those arguments and prints the same.
cat >"$E2E_DIR/ffmpeg_time.py" <<'PY'
import glob, json, os, select, subprocess, sys, time

def children(pid):
    found = []
    for path in glob.glob("/proc/%d/task/*/children" % pid):
        try:
            found += [int(c) for c in open(path).read().split()]
        except OSError:
            pass
    return found

def stat(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return fields[0], (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

if sys.argv[1] == "app":
    app, argv_file = int(sys.argv[2]), sys.argv[3]
    deadline = time.monotonic() + 600
    while time.monotonic() < deadline:
        for child in children(app):
            try:
                argv = open("/proc/%d/cmdline" % child, "rb").read().split(b"\0")[:-1]
            except OSError:
                continue
            if argv and os.path.basename(argv[0]) == b"ffmpeg":
                start = time.monotonic()
                app_before = stat(app)[1]
                open(argv_file, "wb").write(b"\0".join(argv))
                # Its exit is waited for on a pidfd, not by polling: a watcher that polled
                # every few milliseconds took CPU from the export it timed and from nothing
                # when plain ffmpeg ran. The CPU time is read every 0.1 s meanwhile.
                cpu = 0.0
                try:
                    pidfd = os.pidfd_open(child)
                except OSError:
                    continue
                poller = select.poll()
                poller.register(pidfd, select.POLLIN)
                while True:
                    try:
                        state, cpu = stat(child)
                    except OSError:
                        break
                    if state in ("Z", "X") or poller.poll(100):
                        break
                end = time.monotonic()
                try:
                    cpu = stat(child)[1]
                except OSError:
                    pass
                # The app's own CPU time while its ffmpeg ran (what it took from the export).
                print("%.3f %.2f %.2f" % (end - start, cpu, stat(app)[1] - app_before))
                sys.exit(0)
        time.sleep(0.002)
    sys.exit("the app started no ffmpeg")
else:
    argv = open(sys.argv[2], "rb").read().split(b"\0")
    argv[-1] = sys.argv[3].encode()
    start = time.monotonic()
    # A session of its own, as a terminal gives a command (and with it the scheduler's
    # group of its own where the kernel groups by session).
    process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit("plain ffmpeg failed")
    print("%.3f %.2f" % (time.monotonic() - start, usage.ru_utime + usage.ru_stime))
PY

xdotool mousemove 10 700
start_orbly
wait_for_log "panel placed" 60 || { cat "$E2E_DIR/orbly.log"; fail "the notch was not placed"; }
actions=(gdbus call --session --dest app.corvana.orbly --object-path /app/corvana/orbly/Actions)

# The video alone on the shelf, its pebble clicked and its MP4 tile pressed, the panel open.
export_in_app() {
    "${actions[@]}" --method app.corvana.orbly.Actions.ClearShelf >/dev/null || fail "ClearShelf failed"
    rm -rf "$output"/*
    "${actions[@]}" --method app.corvana.orbly.Actions.AddFilesToShelf "['$video']" >/dev/null \
        || fail "AddFilesToShelf failed"
    open_tab shelf || fail "the panel did not open"
    wait_until 'find_control "$(basename "$video")" >/dev/null' 60 || fail "no pebble"
    press_control "$(basename "$video")" || fail "the pebble cannot be clicked"
    wait_until 'find_control "→ MP4" >/dev/null' 60 || fail "no MP4 tile"
    /usr/bin/python3 "$E2E_DIR/ffmpeg_time.py" app "$ORBLY_PID" "$E2E_DIR/argv" >"$E2E_DIR/app.time" 2>&1 &
    WATCH_PID=$!
    local before
    before=$(cpu_ticks "$ORBLY_PID")
    press_control "→ MP4" || fail "the MP4 tile cannot be clicked"
    wait "$WATCH_PID" || fail "no export seen"
    WATCH_PID=
    wait_until 'ls "$output"/*.mp4 >/dev/null 2>&1' 120 || fail "no MP4 in Shelf Output"
    echo "$(cat "$E2E_DIR/app.time") $(echo "($(cpu_ticks "$ORBLY_PID") - $before) / $(getconf CLK_TCK)" | bc -l | cut -c1-5)"
}
plain_run() {
    /usr/bin/python3 "$E2E_DIR/ffmpeg_time.py" plain "$E2E_DIR/argv" "$E2E_DIR/plain.mp4" || fail "plain ffmpeg failed"
    rm -f "$E2E_DIR/plain.mp4"
}

echo "fixture: $seconds s of 1280x720 at 30 fps with sound; $(nproc) cores; export to MP4"
app_times=() plain_times=() ratios=()
# The first export gives the argument list for the plain runs; it is not counted.
export_in_app >/dev/null || exit 1
for ((run = 1; run <= runs; run++)); do
    if ((run % 2)); then
        plain=$(plain_run) || exit 1
        app=$(export_in_app) || exit 1
    else
        app=$(export_in_app) || exit 1
        plain=$(plain_run) || exit 1
    fi
    read -r aw ac during own <<<"$app"
    read -r pw pc <<<"$plain"
    app_times+=("$aw") plain_times+=("$pw") ratios+=("$(echo "$aw / $pw" | bc -l)")
    echo "run $run: app ffmpeg $aw s (cpu $ac s; the app itself $during s while it ran, $own s from the click to the output on the shelf), plain ffmpeg $pw s (cpu $pc s), ratio $(echo "$aw / $pw" | bc -l | cut -c1-5)"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
am=$(median "${app_times[@]}") pm=$(median "${plain_times[@]}")
((runs > 0)) && echo "median: app $am s, plain $pm s, ratio of the medians $(echo "$am / $pm" | bc -l | cut -c1-5), median ratio $(median "${ratios[@]}" | cut -c1-5) (target <= 1.05)"

# Eight exports at once, then a file dropped on the folder well.
"${actions[@]}" --method app.corvana.orbly.Actions.ClearShelf >/dev/null
rm -rf "$output"/*
# Long enough to outlast the drag.
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=120" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=120" -c:v libx264 -preset ultrafast \
    -pix_fmt yuv420p -c:a aac -shortest "$E2E_DIR/long.mov" || fail "no long fixture"
copies=()
for i in 1 2 3 4 5 6 7 8; do
    cp "$E2E_DIR/long.mov" "$HOME/Videos/Clip $i – été.mov"
    copies+=("'$HOME/Videos/Clip $i – été.mov'")
done
"${actions[@]}" --method app.corvana.orbly.Actions.AddFilesToShelf "[$(IFS=,; echo "${copies[*]}")]" >/dev/null
open_tab shelf || fail "the panel did not open"
wait_until 'find_control "Clip 8 – été.mov" >/dev/null' 60 || fail "no pebbles"
press_control "Clip 8 – été.mov"
xdotool key ctrl+a
wait_until 'find_control "→ MP4" >/dev/null' 60 || fail "no MP4 tile for the eight"
press_control "→ MP4"
wait_until '[ "$(pgrep -P "$ORBLY_PID" -x ffmpeg | wc -l)" -ge "$(( $(nproc) < 8 ? $(nproc) : 8 ))" ]' 120 \
    || fail "the eight exports did not start"
echo "moving" >"$HOME/Notes – été 📝.txt"
"$build/tests/bin/e2e_drag_source" "$HOME/Notes – été 📝.txt" >"$E2E_DIR/drag.log" 2>&1 &
DRAG_PID=$!
read -r px py pw ph _ < <(window_facts "$(panel_window)")
drag_file_to "$E2E_DIR/drag.log" $((px + pw / 2)) 16
wait_until 'find_control "Move to Déjà vu" >/dev/null' 60 || fail "no folder well while a file is dragged"
read -r wx wy ww wh <<<"$(find_control "Move to Déjà vu" extents)"
release_drag_at "$E2E_DIR/drag.log" $((wx + ww / 2)) $((wy + wh / 2))
start=$(date +%s.%N)
wait_until '[ -e "$folder/Notes – été 📝.txt" ]' 600 || fail "the file never reached the folder"
end=$(date +%s.%N)
echo "a move onto a folder well while $(pgrep -P "$ORBLY_PID" -x ffmpeg | wc -l) of 8 exports run: $(echo "$end - $start" | bc -l | cut -c1-5) s"

# Quitting while they run: the exports stop and their partial files go.
start=$(date +%s.%N)
kill "$ORBLY_PID"

wait_until_gone "$ORBLY_PID" 120 || fail "the app did not quit within two minutes while exporting"
wait "$ORBLY_PID"
ORBLY_PID=
end=$(date +%s.%N)
echo "quitting while the exports run: $(echo "$end - $start" | bc -l | cut -c1-5) s; left in Shelf Output: $(ls -A "$output" | grep -c '^\.convert-')"
