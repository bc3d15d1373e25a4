#!/usr/bin/env bash
# Dictated text into a real GTK 3 window through the Linux backends: AT-SPI writes into an
# entry and a multi-line text view and leave the clipboard alone; a password entry is
# refused; code is pasted with Control+V and the earlier clipboard comes back marked
# transient; a remote-desktop app is typed through XTEST, line break included, and reads
# as sent, as nothing can tell that it arrived.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
WINDOW_PID= INSERTER_PID= CLIP_PID=
cleanup() {
    exec 3>&- 4>&- 2>/dev/null
    for p in $INSERTER_PID $WINDOW_PID $CLIP_PID; do kill "$p" 2>/dev/null; done
    stop_accessibility_bus
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display 1280x800
export HOME="$E2E_DIR/home"
mkdir -p "$HOME"

# The bus is on before the window starts, so GTK shows its elements and the centre's
# meaning of accessibility reads granted.
start_accessibility_bus
timeout 10 gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled "<true>" >/dev/null \
    || fail "the accessibility bus did not take IsEnabled"

mkfifo "$E2E_DIR/window.in" "$E2E_DIR/inserter.in"
/usr/bin/python3 "$here/tools/gtk_text_window.py" <"$E2E_DIR/window.in" >"$E2E_DIR/window.out" 2>"$E2E_DIR/window.log" &
WINDOW_PID=$!
exec 3>"$E2E_DIR/window.in"
wait_until "[ -s '$E2E_DIR/window.out' ]" 60 || { cat "$E2E_DIR/window.log"; fail "the window did not show"; }
read -r window pid <"$E2E_DIR/window.out"
# No window manager: the test puts the window in front itself, as a pager would have it.
xdotool windowfocus "$window"
xprop -root -f _NET_ACTIVE_WINDOW 32x -set _NET_ACTIVE_WINDOW "$window"

printf 'earlier' | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
CLIP_PID=$!
wait_until "[ \"\$(xclip -selection clipboard -o 2>/dev/null)\" = earlier ]" 30 || fail "xclip did not take the clipboard"

"$build/tests/bin/e2e_text_inserter" <"$E2E_DIR/inserter.in" >"$E2E_DIR/inserter.out" 2>"$E2E_DIR/inserter.log" &
INSERTER_PID=$!
exec 4>"$E2E_DIR/inserter.in"
wait_until "grep -qx ready '$E2E_DIR/inserter.out'" 60 || { cat "$E2E_DIR/inserter.log"; fail "the inserter did not start"; }

# Sends a command to the window and waits for its answer of $2 lines.
window_do() {
    local want=$(($(wc -l <"$E2E_DIR/window.out") + $2))
    echo "$1" >&3
    wait_until "[ \$(wc -l <'$E2E_DIR/window.out') -ge $want ]" 30 || fail "the window did not answer '$1'"
}
field() {
    window_do dump 3
    tail -n 3 "$E2E_DIR/window.out" | grep "^$1 " | cut -d' ' -f2-
}
# Inserts $3 for the window's process in category $1 as app $2; prints the answer.
insert() {
    local want=$(($(wc -l <"$E2E_DIR/inserter.out") + 1))
    echo "insert $pid $1 $2 $3" >&4
    wait_until "[ \$(wc -l <'$E2E_DIR/inserter.out') -ge $want ]" 30 \
        || { cat "$E2E_DIR/inserter.log"; fail "no answer to inserting '$3'"; }
    tail -n 1 "$E2E_DIR/inserter.out"
}
expect_field() {
    local got
    got=$(field "$1")
    [ "$got" = "$2" ] || fail "$1 holds $got, expected $2"
}
# xclip serves the clipboard until another owner takes it: still there, nobody wrote.
expect_clipboard_untouched() {
    kill -0 "$CLIP_PID" 2>/dev/null || fail "the clipboard was written $1"
    [ "$(xclip -selection clipboard -o)" = earlier ] || fail "the clipboard holds '$(xclip -selection clipboard -o)' $1"
}

# Through AT-SPI: the text, with the space the spacing puts behind, and the clipboard untouched.
window_do "focus entry" 1
answer=$(insert other org.example.Notes 'héllo ☃')
[ "${answer%% *}" = inserted ] || fail "entry: $answer"
expect_field entry '"héllo ☃ "'
expect_clipboard_untouched "while writing into the entry"
echo "entry: ok"

window_do "focus view" 1
answer=$(insert other org.example.Notes 'héllo ☃')
[ "${answer%% *}" = inserted ] || fail "text view: $answer"
expect_field view '"héllo ☃ "'
expect_clipboard_untouched "while writing into the text view"
echo "text view: ok"

window_do "focus password" 1
answer=$(insert other org.example.Notes 'hunter2')
[ "$answer" = "failed secureField" ] || fail "password: $answer"
expect_field password '""'
expect_clipboard_untouched "for the password field"
echo "password: refused"

# Code is pasted; 600 ms later the earlier clipboard is back, marked transient.
window_do "clear entry" 1
window_do "focus entry" 1
answer=$(insert code org.example.Editor 'pasted text')
[ "${answer%% *}" = inserted ] || fail "paste: $answer"
expect_field entry '"pasted text "'
wait_until "[ \"\$(xclip -selection clipboard -o 2>/dev/null)\" = earlier ]" 30 \
    || fail "the clipboard was not restored: $(xclip -selection clipboard -o)"
xclip -selection clipboard -o -t TARGETS | grep -qx org.nspasteboard.TransientType \
    || fail "the restored clipboard lacks the transient marker: $(xclip -selection clipboard -o -t TARGETS | tr '\n' ' ')"
echo "paste: ok"

# A remote-desktop app is typed, the line break as Shift+Return. The window is slow to read
# its keys, as on a busy machine: é and ☃ come through keycodes borrowed for them, which
# must still be theirs when it reads them.
window_do "clear view" 1
window_do "focus view" 1
window_do "stall 1" 1
answer=$(insert other com.realvnc.vncviewer 'héllo ☃\nzwei')
# Typed keys show nothing back: the text was sent.
[ "${answer%% *}" = sent ] || fail "typing: $answer"
wait_until "[ \"\$(field view)\" = '\"héllo ☃\\nzwei \"' ]" 30 || fail "typed: $(field view)"
# The keycodes borrowed for é and ☃ are empty again once typing is over.
borrowed() { xmodmap -pke | grep -Ei 'eacute|U2603|snowman'; }
wait_until '! borrowed >/dev/null' 30 || fail "the keymap still holds a borrowed key: $(borrowed)"
echo "typing: ok"
