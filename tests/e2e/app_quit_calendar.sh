#!/usr/bin/env bash
# The app ends with status 0 on SIGTERM and on SIGINT while it reads the calendar and the
# task lists of a real Evolution Data Server on its session bus: a store call still queued
# or running at the quit ends before the process exits (it used to run during the exit,
# after the data server client's module had torn down its own state, and crashed the app
# or kept it from ending). Each signal comes as soon as the app handles it, which is while
# its first reads of the calendar are under way; ten rounds of both.
set -u
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
if [ -z "${ORBLY_E2E_EDS_BUS:-}" ]; then
    # The tests' bus, with Debian's Evolution Data Server services beside its own.
    status=0
    ORBLY_E2E_EDS_BUS=1 timeout --kill-after=10 "${E2E_LIMIT:-0}" \
        "$here/../support/dbus/eds_session_bus" bash "$0" "$@" || status=$?
    exit "$status"
fi
e2e_sandbox
[ -n "${DISPLAY:-}" ] || fail "no X display (run through scripts/run-tests)"
[ -x /usr/libexec/evolution-calendar-factory ] || fail "Evolution Data Server is not installed (scripts/install-deps)"

for round in 1 2 3 4 5 6 7 8 9 10; do
    for sig in TERM INT; do
        mark_onboarding_shown
        "$build/bin/Orbly" >"$E2E_DIR/out.log" 2>&1 &
        pid=$!
        wait_for_quit_handlers "$pid" 30 || { cat "$E2E_DIR/out.log"; fail "Orbly did not start"; }
        kill -s "$sig" "$pid"
        wait_until_gone "$pid" 30 || { kill -9 "$pid"; cat "$E2E_DIR/out.log"; fail "Orbly did not exit on SIG$sig (round $round)"; }
        wait "$pid"
        status=$?
        [ "$status" = 0 ] || { cat "$E2E_DIR/out.log"; fail "exit status $status on SIG$sig (round $round)"; }
    done
done
echo "SIGTERM and SIGINT during the first calendar reads, ten rounds: exit 0"
