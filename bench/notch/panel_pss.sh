#!/usr/bin/env bash
# The app's memory (proportional set size, /proc/<pid>/smaps_rollup) after start and
# over 20 open/close cycles of the notch panel, each opened and closed with the panel's
# hot key (Control-Alt-N) as a user would. It runs on an X display, a session bus and
# data folders of its own. Our target: no growth over the cycles (the first cycle loads
# the panel's views, so growth is counted from the end of cycle 1).
#
#   bench/notch/panel_pss.sh [build dir] [cycles]
set -euo pipefail
build=$(realpath "${1:-build}")
cycles=${2:-20}
cmake --build "$build" --target Orbly >/dev/null

if [ -z "${ORBLY_BENCH_BUS:-}" ]; then
    ORBLY_BENCH_BUS=1 exec dbus-run-session -- bash "$0" "$build" "$cycles" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -noreset 5>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
xdotool mousemove 10 900

log="$work/orbly.log"
QT_LOGGING_RULES="app.corvana.orbly.notch.debug=true" "$build/bin/Orbly" >"$log" 2>&1 &
orbly=$!
pids+=($orbly)

# Waits for the count of log lines matching $1 to reach $2.
wait_lines() {
    for _ in $(seq 300); do
        [ "$(grep -c -- "$1" "$log" || true)" -ge "$2" ] && return 0
        sleep 0.05
    done
    echo "panel_pss: no \"$1\" ($2) in the app's log" >&2
    exit 1
}
pss_kib() { awk '/^Pss:/ {print $2}' "/proc/$orbly/smaps_rollup"; }

wait_lines "panel placed" 1
sleep 2
start=$(pss_kib)
printf 'after start      %8d KiB\n' "$start"
for ((cycle = 1; cycle <= cycles; cycle++)); do
    xdotool key ctrl+alt+n
    wait_lines "presentation expanded" "$cycle"
    sleep 0.6
    xdotool key ctrl+alt+n
    wait_lines "presentation collapsed" "$cycle"
    sleep 0.6
    now=$(pss_kib)
    [ "$cycle" = 1 ] && first=$now
    printf 'after cycle %-4d %8d KiB\n' "$cycle" "$now"
done
printf 'growth over cycles 2-%d: %d KiB (target: none)\n' "$cycles" $((now - first))
