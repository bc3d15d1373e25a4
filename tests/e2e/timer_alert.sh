#!/usr/bin/env bash
# The timer alert in the real app, on an X display and a session bus of the test's own:
# 'orbly://open/timers' (an open command makes the panel key) and, once the panel is open,
# 'orbly://timer?seconds=3'; when the countdown ends the open panel shows "Time's up", found
# the way a screen reader finds it. Escape presses the alert's Dismiss ahead of the panel's own Escape: the
# alert goes, the panel stays open, and timers.json keeps the finished timer.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
A11Y_PID=
cleanup() {
    stop_orbly
    stop_accessibility_bus
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display
export HOME="$E2E_DIR/home"
mkdir -p "$HOME"
start_accessibility_bus
export LC_ALL=C.UTF-8
# The pointer away from the notch, so nothing but the commands opens or closes the panel.
xdotool mousemove 10 700
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
file="$XDG_DATA_HOME/Orbly/timers.json"

# The panel is open before the countdown starts: a second launch may take longer than 3 s on
# a busy machine, and an open command that comes after the alert would dismiss it.
n=$(log_lines)
send_urls 'orbly://open/timers' || fail "the open URL did not reach the app"
wait_for_log "presentation expanded" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the panel did not open"; }
send_urls 'orbly://timer?seconds=3' || fail "the timer URL did not reach the app"
wait_until "grep -q '\"3 s\"' '$file' 2>/dev/null" 10 || fail "the timer is not in timers.json"
wait_for_log "timer finished: 3 s" 20 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the timer did not finish"; }
alert_shown() { find_control "Time's up" >/dev/null 2>&1; }
wait_until alert_shown 30 || { tail -40 "$E2E_DIR/orbly.log"; fail "the panel does not show \"Time's up\""; }
find_control "3 s timer finished" >/dev/null || fail "the alert does not name the timer"
find_control Dismiss >/dev/null || fail "the alert has no Dismiss button"
echo "the panel shows \"Time's up\""

n=$(log_lines)
xdotool key Escape
wait_until '! alert_shown' 20 || fail "Escape did not close the alert"
sleep 1
# The panel's own Escape would have closed the panel as well.
! tail -n +$((n + 1)) "$E2E_DIR/orbly.log" | grep -q "presentation collapsed" \
    || fail "Escape closed the panel instead of pressing Dismiss"
grep -q '"state" *: *"finished"' "$file" || { cat "$file"; fail "timers.json lost the finished timer"; }
grep -q '"3 s"' "$file" || { cat "$file"; fail "timers.json lost the finished timer"; }
echo "Escape dismisses the alert; timers.json keeps the finished timer"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
