#!/usr/bin/env bash
# Pressing Control twice opens the panel and twice again closes it, with the real app on a
# display of its own; Control, a key, Control is no double press.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name must not meet another test's.
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
start_display
trap 'stop_orbly; stop_desktop; rm -rf "$E2E_DIR"' EXIT

mkdir -p "$XDG_CONFIG_HOME/Orbly"
printf '{\n  "orbly.doubleControlOpens" : true\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
timeout 10 xdotool mousemove 10 700 || fail "xdotool did not answer"

# Every X tool call is bounded: a server that stops answering fails the step, not the run.
keys() { timeout 10 xdotool "$@" || fail "xdotool $* did not finish"; }
double_control() { keys keydown Control_L keyup Control_L sleep 0.1 keydown Control_L keyup Control_L; }
# Control, a, Control; then another key, so the last Control cannot pair with what follows.
control_a_control() { keys keydown Control_L keyup Control_L key a keydown Control_L keyup Control_L key b; }
presentations() { tail -n +$(($1 + 1)) "$E2E_DIR/orbly.log" | grep -o 'presentation [a-zA-Z]*'; }

start_orbly
panel() { timeout 10 xwininfo -root -tree | awk '/\("Orbly" "Orbly"\)/ {print $1; exit}'; }
wait_until '[ -n "$(panel)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
# The window shows before it is placed on a screen, and until then a double Control only
# beeps; the key watch, too, may start after the window shows.
for ready in "double Control watched" "panel placed"; do
    wait_for_log "$ready" 30 0 || { cat "$E2E_DIR/orbly.log"; fail "no \"$ready\" in the log"; }
done

lines=$(log_lines)
double_control
wait_for_log "presentation expanded" 30 "$lines" || { cat "$E2E_DIR/orbly.log"; fail "a double Control did not open the panel"; }
lines=$(log_lines)
double_control
wait_for_log "presentation collapsed" 30 "$lines" || fail "a second double Control did not close the panel"
echo "double Control toggles"

# Closed: Control, a, Control changes nothing, so the next double Control opens (were the
# panel open by then, it would close instead).
lines=$(log_lines)
control_a_control
double_control
wait_for_log "presentation expanded" 30 "$lines" || fail "the double Control after Control, a, Control did not open"
[ "$(presentations "$lines")" = "presentation expanded" ] \
    || fail "Control, a, Control changed the panel: $(presentations "$lines" | tr '\n' ' ')"

# Open: the same, and the next double Control closes.
lines=$(log_lines)
control_a_control
double_control
wait_for_log "presentation collapsed" 30 "$lines" || fail "the double Control after Control, a, Control did not close"
[ "$(presentations "$lines")" = "presentation collapsed" ] \
    || fail "Control, a, Control changed the open panel: $(presentations "$lines" | tr '\n' ' ')"
echo "Control, a, Control leaves the panel as it was"

stop_orbly || fail "the app did not end cleanly"
echo "PASS"
