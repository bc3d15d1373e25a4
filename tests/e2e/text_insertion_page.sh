#!/usr/bin/env bash
# The dictation context of a browser in front: a WebKitGTK window whose WM_CLASS is a
# browser's shows a page of https://docs.google.com/document/d/1; the page's focused
# element, found behind the web view's socket on the web process's own connection, leads
# to the page address, so the context carries its host and the documents category. With
# the accessibility bus switched off for toolkits, no host is read.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
WINDOW_PID= INSERTER_PID=
cleanup() {
    exec 4>&- 2>/dev/null
    for p in $INSERTER_PID $WINDOW_PID; do kill "$p" 2>/dev/null; done
    stop_accessibility_bus
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display 1280x800
export HOME="$E2E_DIR/home"
mkdir -p "$HOME"

start_accessibility_bus
set_enabled() {
    timeout 10 gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled "<$1>" >/dev/null \
        || fail "the accessibility bus did not take IsEnabled $1"
}
set_enabled true

# The web view draws without GL on Xvfb.
export WEBKIT_DISABLE_COMPOSITING_MODE=1
/usr/bin/python3 "$here/tools/webkit_field_window.py" "https://docs.google.com/document/d/1" \
    >"$E2E_DIR/window.out" 2>"$E2E_DIR/window.log" &
WINDOW_PID=$!
wait_until "[ -s '$E2E_DIR/window.out' ]" 60 || { cat "$E2E_DIR/window.log"; fail "the page window did not load"; }
window=$(head -1 "$E2E_DIR/window.out")
xdotool windowfocus "$window"
xprop -root -f _NET_ACTIVE_WINDOW 32x -set _NET_ACTIVE_WINDOW "$window"

mkfifo "$E2E_DIR/inserter.in"
"$build/tests/bin/e2e_text_inserter" <"$E2E_DIR/inserter.in" >"$E2E_DIR/inserter.out" 2>"$E2E_DIR/inserter.log" &
INSERTER_PID=$!
exec 4>"$E2E_DIR/inserter.in"
wait_until "grep -qx ready '$E2E_DIR/inserter.out'" 60 || { cat "$E2E_DIR/inserter.log"; fail "the inserter did not start"; }

context() {
    local want=$(($(wc -l <"$E2E_DIR/inserter.out") + 1))
    echo context >&4
    wait_until "[ \$(wc -l <'$E2E_DIR/inserter.out') -ge $want ]" 30 || fail "no context"
    tail -n 1 "$E2E_DIR/inserter.out"
}
# The page's elements come to the bus a little after it loaded.
wait_until "[ \"\$(context)\" = 'context org.mozilla.firefox docs.google.com docs' ]" 60 \
    || { tail -30 "$E2E_DIR/inserter.log"; fail "the page host was not read: $(context)"; }
echo "page host: docs.google.com"

set_enabled false
got=$(context)
[ "$got" = "context org.mozilla.firefox none other" ] || fail "a host was read without accessibility: $got"
echo "without accessibility: no host"
