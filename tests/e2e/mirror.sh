#!/usr/bin/env bash
# The camera mirror in the real app, on Qt Multimedia with GStreamer, on a machine without
# a camera: the header's mirror button opens the pane, which shows "No camera found." and
# turns the button into "Hide Mirror"; selecting a tab closes the pane again, and nothing
# logged a CRITICAL on the way. Skipped (77) where a camera is plugged in.
set -u
build=$1
here=$(dirname "$0")
if compgen -G '/dev/video*' >/dev/null; then
    echo "this machine has a video device: nothing to check without a camera"
    exit 77
fi
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
start_display
A11Y_PID=
cleanup() {
    stop_orbly
    stop_accessibility_bus
    rm -rf "$E2E_DIR"
    stop_desktop
}
trap cleanup EXIT

start_accessibility_bus
export LC_ALL=C.UTF-8
xdotool mousemove 10 700
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
panel=$(panel_window)
wait_until '[ "$(window_facts "$panel" | cut -d" " -f5)" = IsViewable ]' 30 || fail "panel not mapped"

n=$(log_lines)
send_urls 'orbly://open' || fail "the URL did not reach the app"
wait_for_log "presentation expanded" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "orbly://open did not open the panel"; }

# The header's mirror button, as a screen reader finds it; the pointer stays over the
# panel so that it does not close.
n=$(log_lines)
wait_until 'find_control "Show Mirror" >/dev/null' 20 || fail "no Show Mirror button in the header"
extents=$(settled_extents "Show Mirror") || fail "no Show Mirror button"
read -r bx by bw bh <<<"$extents"
echo "Show Mirror at $extents"
xdotool mousemove $((bx + bw / 2)) $((by + bh / 2))
sleep 0.2
xdotool click 1
wait_for_log "mirror: starting" 20 "$n" || { tail -40 "$E2E_DIR/orbly.log"; fail "the mirror did not start"; }
wait_for_log "mirror: noCamera" 30 "$n" || { tail -40 "$E2E_DIR/orbly.log"; fail "the mirror found a camera, or none and said nothing"; }
wait_until 'find_control "No camera found." >/dev/null' 20 || fail "the pane does not show \"No camera found.\""
find_control "Hide Mirror" >/dev/null || fail "the header button does not read \"Hide Mirror\""
if find_control "Try Again" >/dev/null; then fail "\"No camera found.\" comes with a button"; fi
read -r px py pw ph _ < <(window_facts "$panel")
mkdir -p "$build/e2e-pictures"
import -window root -crop "${pw}x${ph}+${px}+${py}" +repage "$build/e2e-pictures/mirror-no-camera.png"
echo "the mirror button opens the pane: \"No camera found.\", the button reads \"Hide Mirror\""

# Selecting a tab (Home, the one under the pane) closes the pane and switches the mirror off.
click_control "Home" || fail "could not click the Home tab"
wait_until 'find_control "Show Mirror" >/dev/null' 20 || fail "the header button still reads \"Hide Mirror\""
if find_control "No camera found." >/dev/null; then fail "the mirror pane stayed after selecting a tab"; fi
echo "selecting a tab closes the mirror pane"

# Quitting with Qt Multimedia loaded ends cleanly.
stop_orbly || { tail -20 "$E2E_DIR/orbly.log"; fail "the app did not quit cleanly after the mirror"; }
echo "the app quits cleanly"

# Nothing below Qt complained about the pipeline: every element went down to NULL before
# it was let go.
if grep -n -A3 'CRITICAL' "$E2E_DIR/orbly.log"; then
    fail "the mirror's start and stop logged a CRITICAL"
fi
echo "starting and stopping the mirror logs no CRITICAL"
