#!/usr/bin/env bash
# The activity gate on the real logind backend, against python3-dbusmock's logind on a
# private system bus: the manager's PrepareForSleep(true/false) sets and clears
# systemAsleep, the session's LockedHint sets screenLocked, each once.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
GATE_PID= MOCK_PID= SYSBUS_PID=
cleanup() {
    for p in $GATE_PID $MOCK_PID $SYSBUS_PID; do kill "$p" 2>/dev/null; done
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT

dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$E2E_DIR/sysbus.address" 4>"$E2E_DIR/sysbus.pid" \
    2> >(grep -v 'Failed to set fd limit' >&2)
wait_until "[ -s '$E2E_DIR/sysbus.address' ] && [ -s '$E2E_DIR/sysbus.pid' ]" 10 || fail "no private system bus"
SYSBUS_PID=$(head -1 "$E2E_DIR/sysbus.pid")
export DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$E2E_DIR/sysbus.address")
/usr/bin/python3 -m dbusmock --system --template logind >"$E2E_DIR/logind.log" 2>&1 &
MOCK_PID=$!
login1() { gdbus call --system --dest org.freedesktop.login1 "$@" >/dev/null; }
wait_until "gdbus introspect --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 >/dev/null 2>&1" 30 \
    || fail "the logind mock did not start"
# The template has no GetSessionByPID: the backend falls back to $XDG_SESSION_ID.
login1 --object-path /org/freedesktop/login1 --method org.freedesktop.DBus.Mock.AddSession \
    c9 seat0 "$(id -u)" "$(id -un)" true || fail "AddSession"
export XDG_SESSION_ID=c9

out="$E2E_DIR/gate.out"
"$build/tests/bin/e2e_activity_gate" >"$out" 2>"$E2E_DIR/gate.err" &
GATE_PID=$!
wait_until "grep -q '^session /org/freedesktop/login1/session/c9$' '$out'" 30 \
    || { cat "$out" "$E2E_DIR/gate.err"; fail "the gate does not follow the session"; }

sleep_signal() {
    login1 --object-path /org/freedesktop/login1 --method org.freedesktop.DBus.Mock.EmitSignal \
        org.freedesktop.login1.Manager PrepareForSleep b "[<$1>]"
}
lines() { grep -c '^gate ' "$out"; }

sleep_signal true
wait_until "grep -q '^gate systemAsleep=1 displayAsleep=0 screenLocked=0 sessionInactive=0$' '$out'" 10 \
    || { cat "$out"; fail "PrepareForSleep(true) did not set systemAsleep"; }
sleep_signal false
wait_until "[ \"\$(lines)\" = 2 ] && tail -1 '$out' | grep -q '^gate systemAsleep=0 displayAsleep=0 screenLocked=0'" 10 \
    || { cat "$out"; fail "PrepareForSleep(false) did not clear systemAsleep"; }
echo "sleep sets systemAsleep, wake clears it"

login1 --object-path /org/freedesktop/login1/session/c9 --method org.freedesktop.login1.Session.SetLockedHint true \
    || fail "SetLockedHint"
wait_until "tail -1 '$out' | grep -q '^gate systemAsleep=0 displayAsleep=0 screenLocked=1 sessionInactive=0$'" 10 \
    || { cat "$out"; fail "LockedHint did not set screenLocked"; }
# The same hint again changes nothing.
login1 --object-path /org/freedesktop/login1/session/c9 --method org.freedesktop.login1.Session.SetLockedHint true
sleep_signal false
sleep 1
[ "$(lines)" = 3 ] || { cat "$out"; fail "repeated signals changed the gate"; }
echo "the session's LockedHint sets screenLocked once"
