#!/usr/bin/env bash
# Dictation goes into the window it was started in and nowhere else, with the real app on
# the desktop named by $2 (none or openbox), a GTK 3 entry, a Tk entry (whose window names
# no process) and the scripted external engine:
# - the shortcut held in the GTK entry, the keyboard moved to the Tk entry meanwhile,
#   released: the words land in the GTK entry and the Tk entry stays empty; and the other
#   way round;
# - the GTK window gone (hidden) meanwhile, and under openbox one that refuses the
#   keyboard: nothing typed anywhere, the words on the clipboard and in the history, and
#   the peek says so with Copy.
set -u
build=$1
desktop=${2:-openbox}
DESKTOP=$desktop
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
. "$here/paste_lib.sh"
. "$here/dictation_lib.sh"
WINDOW_PID= TK_PID=
cleanup() {
    [ "$?" = 0 ] || tail -40 "$E2E_DIR/orbly.log"
    exec 3>&- 2>/dev/null
    for p in $WINDOW_PID $TK_PID; do kill "$p" 2>/dev/null; done
    stop_dictation_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_desktop "$desktop"
export HOME="$E2E_DIR/home"
mkdir -p "$HOME"
start_dictation_audio
enable_accessibility
install_scripted_engine --answer-as=final

# The Tk entry (no _NET_WM_PID), its text in a file.
start_tk() {
    TK_TEXT="$E2E_DIR/tk-entry.txt" TK_LOG="$E2E_DIR/tk-entry.log"
    : >"$TK_TEXT"
    write_tk_entry_script focus
    wish "$E2E_DIR/tk-entry.tcl" "$TK_TEXT" >"$TK_LOG" 2>&1 &
    TK_PID=$!
    wait_until "TK_WINDOW=\$(timeout 5 xdotool search --name '^Tk entry\$' 2>/dev/null | head -1); [ -n \"\$TK_WINDOW\" ]" 30 \
        || { cat "$TK_LOG"; fail "the Tk window did not show"; }
}

start_gtk
start_tk
start_dictating_app
window_do "focus entry" 1
wait_until "focus_window $GTK_WINDOW; focused_on $GTK_WINDOW" 30 || fail "the GTK window did not get the keyboard"

# Started in the GTK entry, the keyboard moved to the Tk entry, released there.
hold_shortcut
engine_says "words for the gtk entry"
wait_until "focus_window $TK_WINDOW; focused_on $TK_WINDOW" 30 || fail "the Tk window did not get the keyboard"
release_shortcut
wait_until "[ \"\$(gtk_entry)\" = '\"Words for the gtk entry. \"' ]" 30 \
    || fail "the GTK entry holds $(gtk_entry) ($RUN_ENDED)"
[ -z "$(cat "$TK_TEXT")" ] || fail "the Tk entry got \"$(cat "$TK_TEXT")\""
focused_on "$GTK_WINDOW" || fail "the keyboard is not back in the GTK window"
[ "${RUN_ENDED%% ·*}" = Inserted ] || fail "the peek said \"$RUN_ENDED\""
echo "$desktop: the focus moved to Tk meanwhile; the words landed in the GTK entry only ($RUN_ENDED)"

# The other way round: the Tk window names no process, and still gets its words back.
window_do "clear entry" 1
wait_until "focus_window $TK_WINDOW; focused_on $TK_WINDOW" 30 || fail "the Tk window did not get the keyboard"
hold_shortcut
engine_says "words for the tk entry"
wait_until "focus_window $GTK_WINDOW; focused_on $GTK_WINDOW" 30 || fail "the GTK window did not get the keyboard"
release_shortcut
wait_until "[ \"\$(cat '$TK_TEXT')\" = 'Words for the tk entry. ' ]" 30 \
    || fail "the Tk entry holds \"$(cat "$TK_TEXT")\" ($RUN_ENDED)"
[ "$(gtk_entry)" = '""' ] || fail "the GTK entry got $(gtk_entry)"
[ "${RUN_ENDED%% ·*}" = Inserted ] || fail "the Tk paste: the peek said \"$RUN_ENDED\""
echo "$desktop: started in Tk, the focus moved to GTK: the words landed in the Tk entry only ($RUN_ENDED)"

# Nothing of what was said is lost when the window cannot have it: the clipboard holds it,
# the history too, and the peek says so with Copy ready.
lost_round() {
    local what=$1 action=$2 words=$3 expected=$4 watch
    window_do "clear entry" 1
    wait_until "focus_window $GTK_WINDOW; focused_on $GTK_WINDOW" 30 || fail "the GTK window did not get the keyboard"
    : >"$TK_TEXT"
    hold_shortcut
    engine_says "$words"
    window_do "$action" 1
    wait_until "focus_window $TK_WINDOW; focused_on $TK_WINDOW" 30 || fail "the Tk window did not get the keyboard"
    watch_control "Copy dictated text" 40 >"$E2E_DIR/copy-watch" &
    watch=$!
    release_shortcut 60
    [ "$RUN_ENDED" = "Not inserted — copied to the clipboard" ] || fail "$what: the peek said \"$RUN_ENDED\""
    sleep 0.5
    [ -z "$(cat "$TK_TEXT")" ] || fail "$what: the Tk entry got \"$(cat "$TK_TEXT")\""
    [ "$(timeout 5 xclip -selection clipboard -o 2>/dev/null)" = "$expected" ] \
        || fail "$what: the clipboard holds \"$(timeout 5 xclip -selection clipboard -o 2>/dev/null)\""
    wait_until "history_texts | grep -qx '$expected'" 30 || fail "$what: the history lacks it: $(history_texts)"
    wait "$watch"
    grep -qx shown "$E2E_DIR/copy-watch" || fail "$what: the peek offered no Copy"
    echo "$desktop: $what: nothing typed; on the clipboard, in the history, the peek offers Copy"
}

if [ "$desktop" != none ]; then
    # The window manager gives a window that asks for no keyboard none.
    lost_round "a window that refuses the keyboard" refuse "words for nobody" "Words for nobody."
    window_do accept 1
fi
lost_round "a window gone meanwhile" hide "words with nowhere to go" "Words with nowhere to go."
