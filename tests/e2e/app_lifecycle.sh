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
    wait_for_sigterm_handler "$pid" 30 || { cat "$E2E_DIR/out.log"; fail "Orbly did not start"; }
    kill -0 "$pid" || fail "Orbly exited early"
    kill -s "$sig" "$pid"
    wait_until_gone "$pid" 30 || { kill -9 "$pid"; fail "Orbly did not exit on SIG$sig"; }
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || { cat "$E2E_DIR/out.log"; fail "exit status $status on SIG$sig"; }
    echo "SIG$sig: exit 0"
done
