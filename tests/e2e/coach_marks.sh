#!/usr/bin/env bash
# The first-use tour in the real app, on an X display of its own: with the welcome window
# seen and the tour at its first step, the notch shows its tip no sooner than 1.5 s after the
# start and within 5 s of placing the panel (the times of the app's own log lines), and a
# screen reader finds "Hover here" in it; orbly://open stores the drop step within 5 s and the
# Shelf tab shows the drop card; a file parked with AddFilesToShelf over D-Bus stores the
# gestures step. Every step is bounded.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name and the accessibility bus.
E2E_LIMIT=200 e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
e2e_sandbox
WATCH_PID=
trap 'status=$?; set +x; e2e_trace_tail $status; [ $status = 0 ] || tail -n 20 "$E2E_DIR/orbly.log" >&2 2>/dev/null; [ -z "$WATCH_PID" ] || kill "$WATCH_PID" 2>/dev/null; stop_orbly; stop_accessibility_bus; stop_desktop; rm -rf "$E2E_DIR"' EXIT
e2e_trace "$E2E_DIR/trace"
start_display 1280x800
start_accessibility_bus
export HOME="$E2E_DIR/home"
mkdir -p "$HOME/Documents"
mkdir -p -m 700 "$XDG_CONFIG_HOME/Orbly"
echo "parked" >"$HOME/Documents/one.txt"
settings_file="$XDG_CONFIG_HOME/Orbly/settings.json"
printf '{\n  "orbly.coachStep" : 0,\n  "orbly.onboardingShown" : true\n}\n' >"$settings_file"
chmod 600 "$settings_file"
stored_step() { grep -q "\"orbly.coachStep\" : $1\b" "$settings_file"; }

# The app's log lines begin with the time they were written: CLOCK_MONOTONIC, which Python's
# time.monotonic() reads too. The tip's times are the app's own, whatever a look-up over
# AT-SPI costs on a busy machine.
export QT_MESSAGE_PATTERN='%{time boot} %{if-category}%{category}: %{endif}%{message}'
monotonic() { /usr/bin/python3 -c 'import time; print(time.monotonic())'; }
logged_at() { grep -m1 -- "$1" "$E2E_DIR/orbly.log" | awk '{print $1}'; }

# The pointer stays away from the notch, so nothing opens it but the test.
xdotool mousemove 10 700
started=$(monotonic)
start_orbly
wait_for_log "panel placed" 60 || { cat "$E2E_DIR/orbly.log"; fail "the notch was not placed"; }
# A screen reader follows the notch from now on: it sees the tip for as long as it stays.
watch_control "Hover here" 120 >"$E2E_DIR/tip.watch" 2>&1 &
WATCH_PID=$!
wait_for_log "message shown for" 30 || fail "the notch showed no tip"
placed=$(logged_at "panel placed") shown=$(logged_at "message shown for")
limit=$((5 * ${ORBLY_E2E_WAIT_SCALE:-1}))
awk -v s="$started" -v p="$placed" -v w="$shown" -v limit="$limit" 'BEGIN { exit !(w - s >= 1.5 && w - p <= limit) }' \
    || fail "the tip came $(awk -v s="$started" -v w="$shown" 'BEGIN { print w - s }') s after the start and $(awk -v p="$placed" -v w="$shown" 'BEGIN { print w - p }') s after the panel was placed"
wait_until "grep -qx shown '$E2E_DIR/tip.watch'" 30 || { cat "$E2E_DIR/tip.watch"; fail "the notch did not say \"Hover here\""; }
kill "$WATCH_PID" 2>/dev/null; wait "$WATCH_PID" 2>/dev/null; WATCH_PID=
stored_step 0 || { cat "$settings_file"; fail "the first step is not stored"; }
echo "the notch says \"Hover here\" after the start"

n=$(log_lines)
send_urls 'orbly://open' || fail "orbly://open did not reach the app"
wait_for_log "presentation expanded" 30 "$n" || fail "the panel did not open"
wait_until 'stored_step 1' 5 || { cat "$settings_file"; fail "opening the panel did not store the drop step"; }
wait_until 'find_control "Drag any file from the Desktop up here" >/dev/null' 30 || fail "the Shelf tab shows no drop card"
find_control "Skip Tour" >/dev/null || fail "the drop card has no Skip Tour button"
echo "opening the panel stores the drop step and the Shelf tab shows the drop card"

gdbus call --session --dest app.corvana.orbly --object-path /app/corvana/orbly/Actions \
    --method app.corvana.orbly.Actions.AddFilesToShelf "['$HOME/Documents/one.txt']" >/dev/null \
    || fail "AddFilesToShelf failed"
wait_until 'stored_step 2' 10 || { cat "$settings_file"; fail "the parked file did not store the gestures step"; }
wait_until 'find_control "one.txt" >/dev/null' 30 || fail "the shelf did not replace the drop card"
echo "a file parked over D-Bus stores the gestures step and the shelf shows it"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
