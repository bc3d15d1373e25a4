#!/usr/bin/env bash
# The app starts under X and ends with status 0 on SIGTERM and on SIGINT.
set -u
build=$1
. "$(dirname "$0")/lib.sh"
e2e_sandbox
[ -n "${DISPLAY:-}" ] || fail "no X display (run through scripts/run-tests)"

for sig in TERM INT; do
    mark_onboarding_shown
    "$build/bin/Orbly" >"$E2E_DIR/out.log" 2>&1 &
    pid=$!
    wait_for_quit_handlers "$pid" 30 || { cat "$E2E_DIR/out.log"; fail "Orbly did not start"; }
    kill -0 "$pid" || fail "Orbly exited early"
    kill -s "$sig" "$pid"
    wait_until_gone "$pid" 30 || { kill -9 "$pid"; fail "Orbly did not exit on SIG$sig"; }
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || { cat "$E2E_DIR/out.log"; fail "exit status $status on SIG$sig"; }
    echo "SIG$sig: exit 0"
done

# Debug lines (track titles, drive names) only when asked for: without QT_LOGGING_RULES the
# app writes none, with it the asked ones. Each run lasts until the notch is placed, which
# the notch logs as a debug line.
. "$(dirname "$0")/notch_lib.sh"
for rules in "" "app.corvana.orbly.notch.debug=true"; do
    : >"$E2E_DIR/out.log"
    QT_LOGGING_RULES=$rules QT_MESSAGE_PATTERN='%{type} %{category}: %{message}' "$build/bin/Orbly" >"$E2E_DIR/out.log" 2>&1 &
    pid=$!
    wait_until '[ -n "$(panel_window "$pid")" ]' 60 || { cat "$E2E_DIR/out.log"; fail "no panel window"; }
    # The window is up before the line that says where it went is written.
    [ -z "$rules" ] || wait_until "grep -q '^debug app.corvana.orbly.notch: panel placed' '$E2E_DIR/out.log'" 30 \
        || { cat "$E2E_DIR/out.log"; fail "QT_LOGGING_RULES=$rules gave no notch debug line"; }
    kill -s TERM "$pid"
    wait_until_gone "$pid" 30 || { kill -9 "$pid"; fail "Orbly did not exit"; }
    wait "$pid"
    if [ -z "$rules" ]; then
        ! grep -q '^debug ' "$E2E_DIR/out.log" \
            || { cat "$E2E_DIR/out.log"; fail "debug lines written without QT_LOGGING_RULES"; }
        echo "no debug lines by default"
    else
        echo "QT_LOGGING_RULES turns them on"
    fi
done
