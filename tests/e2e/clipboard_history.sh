#!/usr/bin/env bash
# The clipboard history of the real app on an X display of its own, following real
# CLIPBOARD owners (xclip, a small Qt owner): copied text lands in clipboard.json, a token
# never does, a PNG lands byte for byte in "Clipboard Images" and is gone after SIGTERM,
# a copy made while the session is locked (logind mock) is never recorded, copies marked
# for password managers are never recorded.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/clipboard_lib.sh"
e2e_sandbox
MOCK_PID= SYSBUS_PID= OWNER_PID=
cleanup() {
    stop_orbly
    for p in $OWNER_PID "${XCLIP_PIDS[@]}" $MOCK_PID $SYSBUS_PID; do kill "$p" 2>/dev/null; done
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display 1280x800

# logind on a private system bus, with our session, for the lock.
start_logind_mock
login1() { timeout 10 gdbus call --system --dest org.freedesktop.login1 "$@" >/dev/null; }
login1 --object-path /org/freedesktop/login1 --method org.freedesktop.DBus.Mock.AddSession \
    c9 seat0 "$(id -u)" "$(id -un)" true || fail "AddSession"
export XDG_SESSION_ID=c9

mkdir -p "$XDG_CONFIG_HOME/Orbly"
printf '{\n  "clipboardPersistHistory" : true\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
history="$XDG_DATA_HOME/Orbly/clipboard.json"
images="$XDG_DATA_HOME/Orbly/Clipboard Images"

mark_onboarding_shown
QT_LOGGING_RULES="app.corvana.orbly.clipboard.debug=true;app.corvana.orbly.notch.debug=true" "$build/bin/Orbly" >>"$E2E_DIR/orbly.log" 2>&1 &
ORBLY_PID=$!
# Ready: capture runs and the notch is placed (the start's work is done).
wait_for_log "capture follows the clipboard" 60 || { cat "$E2E_DIR/orbly.log"; fail "capture did not start"; }
wait_for_log "panel placed" 60 || { cat "$E2E_DIR/orbly.log"; fail "the notch was not placed"; }

holds() { history_holds "$history" "$1"; }

copy hello
wait_until "holds hello" 5 || { cat "$E2E_DIR/orbly.log"; fail "the copied text is not in clipboard.json"; }
echo "copied text reaches clipboard.json"

token="ghp_$(head -c 200 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 36)"
copy "$token"
sleep 1
copy "after the token"
wait_until "holds 'after the token'" 30 || fail "the copy after the token is missing"
holds "$token" && fail "the token reached clipboard.json"
grep -q "$token" "$history" && fail "the token is in the file"
echo "a token never reaches clipboard.json"

# Copies marked for password managers, from a real owner offering text/plain and the
# marker; the same owner without the marker is recorded.
owner() {
    "$build/tests/bin/e2e_clipboard" own "$@" >"$E2E_DIR/owner.log" 2>&1 &
    OWNER_PID=$!
    wait_until "grep -q '^owning' '$E2E_DIR/owner.log'" 10 || { cat "$E2E_DIR/owner.log"; fail "no owner"; }
}
for marker in x-kde-passwordManagerHint org.nspasteboard.ConcealedType; do
    owner "secret via $marker" "$marker"
    sleep 1
    kill "$OWNER_PID"; wait "$OWNER_PID" 2>/dev/null; OWNER_PID=
done
owner "unmarked owner text"
wait_until "holds 'unmarked owner text'" 30 || fail "the unmarked owner's text is missing"
kill "$OWNER_PID"; wait "$OWNER_PID" 2>/dev/null; OWNER_PID=
for marker in x-kde-passwordManagerHint org.nspasteboard.ConcealedType; do
    holds "secret via $marker" && fail "a copy marked with $marker was recorded"
done
echo "copies marked for password managers are never recorded"

convert -size 64x40 xc:'#3366cc' "$E2E_DIR/copied.png" || fail "convert"
timeout 20 xclip -selection clipboard -t image/png -loops 0 -i "$E2E_DIR/copied.png" >/dev/null 2>&1 &
XCLIP_PIDS+=($!)
# The file under its own name: the app writes a hidden temporary beside it and renames it.
wait_until "ls '$images'/*.png >/dev/null 2>&1" 30 || { ls -la "$images"; cat "$E2E_DIR/orbly.log"; fail "no image file"; }
file=$(ls "$images"/*.png | head -1)
cmp -s "$file" "$E2E_DIR/copied.png" || fail "the image file differs from the copy"
echo "a copied PNG lands byte for byte in Clipboard Images"

login1 --object-path /org/freedesktop/login1/session/c9 --method org.freedesktop.login1.Session.SetLockedHint true \
    || fail "SetLockedHint"
after=$(log_lines)
wait_for_log "capture paused" 10 || { cat "$E2E_DIR/orbly.log"; fail "locking did not pause capture"; }
copy "while locked"
sleep 0.5
after=$(log_lines)
login1 --object-path /org/freedesktop/login1/session/c9 --method org.freedesktop.login1.Session.SetLockedHint false \
    || fail "SetLockedHint"
wait_for_log "capture follows the clipboard" 10 "$after" || fail "unlocking did not resume capture"
copy "after the unlock"
wait_until "holds 'after the unlock'" 30 || fail "the copy after the unlock is missing"
holds "while locked" && fail "the copy made while locked was recorded"
echo "a copy made while locked is not recorded; the next one is"

kill "$ORBLY_PID"
wait_until_gone "$ORBLY_PID" 30 || fail "Orbly did not end on SIGTERM"
wait "$ORBLY_PID"; status=$?; ORBLY_PID=
[ "$status" = 0 ] || fail "exit status $status"
[ -z "$(ls -A "$images" 2>/dev/null)" ] || fail "image files remain after SIGTERM"
holds hello || fail "clipboard.json lost its items at exit"
echo "image files are gone after SIGTERM; the history file stays"
