#!/usr/bin/env bash
# The settings window as the user meets it: the real app under openbox on an X server of
# its own (Xvfb), the notch panel opened and given the keyboard, then Control-comma; timed
# from the key press to the window's map and to its first frame with content on the screen
# (tests/bin/e2e_first_frame reads the window's pixels back until they settle). Each run is a
# fresh app with data folders of its own on a private session bus:
#   cold      the views were never compiled ahead (the idle preparation is switched off)
#   prepared  the idle preparation after start has run, as for a user who opens the
#             settings some seconds after login
#   reopened  the window was shown, closed and its views released (the release delay is
#             injected, 0.5 s instead of 60 s) before the key
#   kept      the window was shown and closed, and is still kept hidden with its views
#             (closed for less than the release delay)
# Prints the median and the range per case, how many runs mapped the window before it
# showed content, and the machine's load beside them. Target:
# first content within 300 ms of the key, cold and reopened.
#
#   bench/settings/settings_window_bench.sh [--runs N] [--renderer auto|software|opengl]
#                                           [--cases "cold prepared reopened kept"] [build]
#
# --renderer  auto (the default) lets the app choose; software and opengl force Qt Quick's
#             software scene graph or its OpenGL one (QT_QUICK_BACKEND, QSG_RHI_BACKEND)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=5
renderer=auto
cases="cold prepared reopened kept"
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --renderer) renderer=$2; shift 2 ;;
        --cases) cases=$2; shift 2 ;;
        *) break ;;
    esac
done
build=$(realpath "${1:-build}")
probe="$build/tests/bin/e2e_first_frame"

if [ -z "${ORBLY_BENCH_BUS:-}" ]; then
    if [ -f "$build/CMakeCache.txt" ]; then
        cmake --build "$build" --target Orbly e2e_first_frame e2e_window >/dev/null
    fi
    ORBLY_BENCH_BUS=1 exec dbus-run-session --config-file="$root/tests/support/dbus/session.conf" -- \
        bash "$0" --runs "$runs" --renderer "$renderer" --cases "$cases" "$build" 2> >(grep -v 'Failed to set fd limit' >&2)
fi
[ -x "$probe" ] || { echo "no $probe (cmake --build $build --target e2e_first_frame)" >&2; exit 1; }

. "$root/tests/e2e/lib.sh"
. "$root/tests/e2e/notch_lib.sh"
. "$root/tests/e2e/desktop_lib.sh"
e2e_sandbox
bench_dir=$E2E_DIR
trap 'stop_orbly 2>/dev/null || true; stop_desktop; rm -rf "$bench_dir"' EXIT
# A screen where the centred window lies below the open panel, so its pixels are its own.
start_desktop openbox 1920x1080
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset QT_QUICK_BACKEND QSG_RHI_BACKEND
case $renderer in
    auto) ;;
    software) export QT_QUICK_BACKEND=software ;;
    opengl) export QSG_RHI_BACKEND=opengl ;;
    *) echo "unknown renderer $renderer" >&2; exit 1 ;;
esac

load() { cut -d' ' -f1-3 /proc/loadavg; }

# Waits until the app has spent no CPU time for half a second (at most 30 s).
wait_quiet() {
    local before after end=$((SECONDS + 30))
    before=$(cpu_ticks "$ORBLY_PID")
    while ((SECONDS <= end)); do
        sleep 0.5
        after=$(cpu_ticks "$ORBLY_PID")
        [ "$after" = "$before" ] && return 0
        before=$after
    done
}

# One run in a fresh app: prints the probe's "mapped … content … first …".
run_one() {
    local mode=$1 lines
    E2E_DIR="$bench_dir/run"
    rm -rf "$E2E_DIR"
    mkdir -p "$E2E_DIR"
    export XDG_DATA_HOME="$E2E_DIR/data" XDG_CONFIG_HOME="$E2E_DIR/config" XDG_CACHE_HOME="$E2E_DIR/cache"
    export XDG_RUNTIME_DIR="$E2E_DIR/run"
    mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    : >"$E2E_DIR/orbly.log"
    if [ "$mode" = cold ]; then
        export ORBLY_SETTINGS_PREPARE=0
    fi
    if [ "$mode" = reopened ]; then
        export ORBLY_SETTINGS_RELEASE_AFTER_MS=500
    fi
    start_orbly
    unset ORBLY_SETTINGS_PREPARE ORBLY_SETTINGS_RELEASE_AFTER_MS
    wait_for_pointer_watch
    if [ "$mode" != cold ]; then
        wait_for_log "settings views compiled" 60 || fail "the settings views were not compiled ahead"
    fi
    wait_quiet
    if [ "$mode" = reopened ] || [ "$mode" = kept ]; then
        open_panel_with_keyboard
        wait_quiet
        "$probe" key "Orbly Settings" >/dev/null || fail "the first show failed"
        # Closed once the app has settled after the show: a close that comes while it is
        # still busy then is at times lost.
        wait_quiet
        lines=$(log_lines)
        "$probe" close "Orbly Settings" || fail "the settings window did not close"
        if [ "$mode" = reopened ]; then
            wait_for_log "settings window released" 30 "$lines" || { tail -n 20 "$E2E_DIR/orbly.log" >&2; fail "the settings window was not released"; }
        else
            wait_for_log "settings window hidden" 30 "$lines" || fail "the settings window did not close"
        fi
        wait_quiet
    fi
    open_panel_with_keyboard
    # The user presses the key in a panel that is up, not while it still opens.
    wait_quiet
    "$probe" key "Orbly Settings" || fail "no settings window"
    stop_orbly >/dev/null 2>&1 || true
}

median_of() { sort -n | awk '{v[NR] = $1} END {printf "%.0f", v[int((NR + 1) / 2)]}'; }
range_of() { sort -n | awk 'NR == 1 {low = $1} {high = $1} END {printf "%.0f … %.0f", low, high}'; }

echo "settings window, renderer $renderer, $runs runs each; $(nproc) cores; load $(load) at start"
for mode in $cases; do
    results="$bench_dir/$mode.txt"
    : >"$results"
    for ((run = 0; run < runs; run++)); do
        run_one "$mode" >>"$results"
    done
    mapped=$(awk '{print $2}' "$results")
    content=$(awk '{print $4}' "$results")
    empty=$(grep -c 'first empty' "$results" || true)
    printf '%-9s key→mapped median %5s ms (%s)   key→content median %5s ms (%s)   mapped empty %s of %s\n' "$mode" \
        "$(median_of <<<"$mapped")" "$(range_of <<<"$mapped")" "$(median_of <<<"$content")" "$(range_of <<<"$content")" \
        "$empty" "$runs"
done
echo "load $(load) at the end (target: content within 300 ms of the key)"
