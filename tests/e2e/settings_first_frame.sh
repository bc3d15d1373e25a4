#!/usr/bin/env bash
# The settings window drawn by Qt Quick's OpenGL scene graph (QSG_RHI_BACKEND=opengl, as a
# user with a GL driver gets it) on one desktop (see desktop_lib.sh): Control-comma in the
# open panel maps it with its first frame in it, never empty, the first time, after a close
# (the window kept hidden) and after its views were released; the app lives through all.
#
#   settings_first_frame.sh BUILD DESKTOP
set -u
build=$1
config=$2
here=$(dirname "$0")
. "$here/lib.sh"
E2E_LIMIT=280 e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
e2e_sandbox
probe="$build/tests/bin/e2e_first_frame"
trap 'status=$?; [ $status = 0 ] || tail -n 15 "$E2E_DIR/orbly.log" >&2 2>/dev/null; stop_orbly; stop_desktop; rm -rf "$E2E_DIR"' EXIT
start_desktop "$config" 1920x1080
unset QT_QUICK_BACKEND
export QSG_RHI_BACKEND=opengl

# Control-comma in the open panel; $1 names the case.
show_settings() {
    open_panel_with_keyboard
    "$probe" key "Orbly Settings" >"$E2E_DIR/first-frame.log" || fail "$1: Control-comma did not show the settings window"
    grep -q 'first drawn' "$E2E_DIR/first-frame.log" || fail "$1: the settings window was mapped empty: $(cat "$E2E_DIR/first-frame.log")"
    kill -0 "$ORBLY_PID" 2>/dev/null || fail "$1: the app died"
    echo "$1: mapped drawn ($(cat "$E2E_DIR/first-frame.log"))"
}

close_settings() {
    local n
    n=$(log_lines)
    "$probe" close "Orbly Settings" || fail "no settings window to close"
    wait_for_log "settings window hidden" 30 "$n" || fail "the settings window did not close"
}

# Kept hidden after a close (released only after a minute).
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
show_settings "first show"
close_settings
show_settings "shown again while kept"
close_settings
show_settings "shown a third time"
stop_orbly || fail "the app did not exit cleanly"

# Released soon after a close, then made again.
: >"$E2E_DIR/orbly.log"
export ORBLY_SETTINGS_RELEASE_AFTER_MS=500
start_orbly
unset ORBLY_SETTINGS_RELEASE_AFTER_MS
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
show_settings "first show"
n=$(log_lines)
close_settings
wait_for_log "settings window released" 30 "$n" || fail "the settings window was not released"
show_settings "made again after its release"
stop_orbly || fail "the app did not exit cleanly"
echo ok
