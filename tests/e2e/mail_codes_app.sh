#!/usr/bin/env bash
# Mail codes against the real app: with codes enabled (the default) the app serves the
# bridge socket (0600 in the 0700 sockets folder); this build names no mail app, so the
# test peer is refused without a byte and nothing shows; switching codes off in the
# settings file removes the socket, switching them on brings it back.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
[ -n "${DISPLAY:-}" ] || fail "no X display (run through scripts/run-tests)"
trap 'stop_orbly; rm -rf "$E2E_DIR"' EXIT
export HOME="$E2E_DIR/home"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Orbly"
sock="$XDG_RUNTIME_DIR/Orbly/bridge.sock"
peer="$build/tests/bin/bridge-test-peer"
settings_file="$XDG_CONFIG_HOME/Orbly/settings.json"
# Sets the switch as an outside edit would, keeping what the app wrote.
settings() {
    /usr/bin/python3 - "$settings_file" "$1" <<'PY'
import json, os, sys
path, value = sys.argv[1], sys.argv[2] == "true"
data = json.load(open(path)) if os.path.exists(path) else {}
data["parcelleCodesEnabled"] = value
with open(path + ".tmp", "w") as out:
    json.dump(data, out, indent=2, sort_keys=True)
os.rename(path + ".tmp", path)
PY
}

start_orbly
wait_until "[ -S '$sock' ]" 30 || { cat "$E2E_DIR/orbly.log"; fail "no bridge socket"; }
# The app's own first writes of the settings file are done.
wait_until "grep -q knownTabs '$settings_file' 2>/dev/null" 30 || fail "the app wrote no settings"
sleep 1
[ "$(stat -c %a "$sock")" = 600 ] || fail "socket mode $(stat -c %a "$sock")"
[ "$(stat -c %a "$(dirname "$sock")")" = 700 ] || fail "sockets folder mode $(stat -c %a "$(dirname "$sock")")"

# Refused: closed with nothing sent back.
out=$(timeout 30 "$peer" "$sock" hello drain)
echo "$out" | grep -q '^closed 0 ' || fail "the peer was not refused silently: $out"
echo "$out" | grep -q '^frame' && fail "the peer got a frame: $out"
# The display may be shared: only this app's windows count.
[ -z "$(xdotool search --all --onlyvisible --pid "$ORBLY_PID" --name '^Verification code$' 2>/dev/null)" ] || fail "a mail-code panel showed"

settings false
wait_until "[ ! -e '$sock' ]" 5 || fail "the socket stayed with codes off"
settings true
wait_until "[ -S '$sock' ]" 5 || fail "the socket did not come back"
stop_orbly || fail "the app did not quit cleanly"
[ ! -e "$sock" ] || fail "the socket outlived the app"
echo PASS
