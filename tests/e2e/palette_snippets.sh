#!/usr/bin/env bash
# A snippet from the command palette with the real app on openbox: typing "date" and Return
# closes the palette, gives the keyboard back and pastes today's date into the focused
# window with one Control+V.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/paste_lib.sh"
PASTE_PID= WINDOW_PID=
cleanup() {
    [ "$?" = 0 ] || tail -40 "$E2E_DIR/orbly.log"
    stop_orbly
    for p in $PASTE_PID $WINDOW_PID; do kill "$p" 2>/dev/null; done
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_desktop openbox

mkdir -p "$XDG_CONFIG_HOME/Orbly"
printf '{\n  "extras.snippets.enabled" : true,\n  "extras.snippets.paste" : true\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
export LC_ALL=C.UTF-8
start_orbly
wait_for_log "panel placed" 30 0 || { cat "$E2E_DIR/orbly.log"; fail "the notch was not placed"; }

keys() { timeout 10 xdotool "$@" || fail "xdotool $* did not finish"; }
palette() { timeout 10 xdotool search --onlyvisible --name '^Command palette$' 2>/dev/null | head -1; }
paste_date() {
    send_urls 'orbly://palette' || fail "second launch failed"
    wait_until '[ -n "$(palette)" ] && [ "$(timeout 10 xdotool getwindowfocus)" = "$(palette)" ]' 30 \
        || { cat "$E2E_DIR/orbly.log"; fail "the palette did not open with the keyboard"; }
    keys type --delay 30 date
    keys key Return
    wait_until '[ -z "$(palette)" ]' 30 || fail "the palette stayed open"
}

start_paste_target
paste_mark
paste_date
expect_one_control_v 10
paste_target_focused || fail "the keyboard did not come back to the window typed in"
echo "date pastes with one Control+V into the window that had the keyboard"
kill "$PASTE_PID"
PASTE_PID=

# A GTK entry (its window names its process, so the paste goes to it) shows the text.
mkfifo "$E2E_DIR/window.in"
NO_AT_BRIDGE=1 /usr/bin/python3 "$here/tools/gtk_text_window.py" <"$E2E_DIR/window.in" >"$E2E_DIR/window.out" 2>"$E2E_DIR/window.log" &
WINDOW_PID=$!
exec 3>"$E2E_DIR/window.in"
wait_until "[ -s '$E2E_DIR/window.out' ]" 60 || { cat "$E2E_DIR/window.log"; fail "the window did not show"; }
read -r window _ <"$E2E_DIR/window.out"
window=$((window))
wait_until "timeout 5 xdotool windowactivate $window 2>/dev/null; [ \"\$(timeout 5 xdotool getwindowfocus)\" = $window ]" 30 \
    || fail "the GTK window did not get the keyboard"
answers=$(wc -l <"$E2E_DIR/window.out")
echo "focus entry" >&3
wait_until "[ \$(wc -l <'$E2E_DIR/window.out') -gt $answers ]" 30 || fail "the window did not answer"
paste_date
entry_text() {
    local want=$(($(wc -l <"$E2E_DIR/window.out") + 3))
    echo dump >&3
    wait_until "[ \$(wc -l <'$E2E_DIR/window.out') -ge $want ]" 30 || return 1
    tail -3 "$E2E_DIR/window.out" | head -1
}
year=$(date +%Y) day=$(date +%-d)
wait_until "entry_text | grep -q '$year' && entry_text | grep -qw '$day'" 10 \
    || fail "the entry holds $(entry_text), not today's date"
echo "today's date lands in the field: $(entry_text)"
