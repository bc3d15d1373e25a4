#!/usr/bin/env bash
# Text into real terminals with the real app under openbox: a shell in each terminal writes
# what reaches it to a file (raw, so a control character would show). xterm takes
# Control+Shift+V as ^V and pastes PRIMARY with Shift+Insert; lxterminal (VTE) pastes the
# clipboard with Control+Shift+V.
# - A dictation into xterm and into lxterminal arrives as its words, without ^V, and the peek
#   says Inserted only because the terminal read what was pasted;
# - a snippet from the palette into xterm arrives the same way;
# - afterwards the user's clipboard and selection are what they were.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
. "$here/dictation_lib.sh"
TERMINAL_PID= CLIP_PIDS=()
cleanup() {
    [ "$?" = 0 ] || tail -40 "$E2E_DIR/orbly.log"
    for p in $TERMINAL_PID "${CLIP_PIDS[@]}"; do kill "$p" 2>/dev/null; done
    stop_dictation_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_desktop openbox
export HOME="$E2E_DIR/home" LC_ALL=C.UTF-8
mkdir -p "$HOME"
start_dictation_audio
enable_accessibility
install_scripted_engine --answer-as=final
# Snippets paste too.
python3 - "$XDG_CONFIG_HOME/Orbly/settings.json" <<'PY'
import json, sys
path = sys.argv[1]
values = json.load(open(path))
values["extras.snippets.enabled"] = True
values["extras.snippets.paste"] = True
json.dump(values, open(path, "w"), indent=2, sort_keys=True)
PY

# The user's clipboard and selection, served by xclip until someone else takes them.
own() {
    printf '%s' "$2" | timeout 300 xclip -selection "$1" -loops 0 >/dev/null 2>&1 &
    CLIP_PIDS+=($!)
    wait_until "[ \"\$(timeout 5 xclip -selection $1 -o 2>/dev/null)\" = '$2' ]" 30 || fail "xclip did not take $1"
}
selection() { timeout 5 xclip -selection "$1" -o 2>/dev/null; }

# Starts terminal $1 (its command line) running a shell that writes what it reads to
# $TYPED, untouched; TERMINAL_WINDOW is its window with the keyboard.
start_terminal() {
    local class=$1
    shift
    TYPED="$E2E_DIR/typed-$class"
    : >"$TYPED"
    "$@" -e sh -c "stty raw -echo; exec cat >'$TYPED'" >"$E2E_DIR/terminal.log" 2>&1 &
    TERMINAL_PID=$!
    wait_until "TERMINAL_WINDOW=\$(timeout 5 xdotool search --onlyvisible --class '^$class\$' 2>/dev/null | tail -1); [ -n \"\$TERMINAL_WINDOW\" ]" 60 \
        || { cat "$E2E_DIR/terminal.log"; fail "no $class window"; }
    wait_until "timeout 5 xdotool windowactivate --sync $TERMINAL_WINDOW 2>/dev/null; \
        [ \"\$(timeout 5 xdotool getwindowfocus 2>/dev/null)\" = $TERMINAL_WINDOW ]" 30 || fail "$class did not get the keyboard"
    # The shell is reading once the terminal has set its line raw.
    wait_until "pgrep -P $TERMINAL_PID -x cat >/dev/null || pgrep -f \"cat >$TYPED\" >/dev/null" 30 || fail "no shell in $class"
}
stop_terminal() {
    kill "$TERMINAL_PID" 2>/dev/null
    wait "$TERMINAL_PID" 2>/dev/null
    TERMINAL_PID=
}
# What the terminal's shell got, with control characters shown as ^X.
typed() { cat -v "$TYPED"; }

own clipboard earlier
own primary selected
start_dictating_app

dictate_into() {
    local name=$1 class=$2 expected
    shift 2
    start_terminal "$class" "$@"
    hold_shortcut
    engine_says "ls minus l"
    release_shortcut
    expected=$(history_texts | tail -1)
    [ -n "$expected" ] || fail "$name: nothing in the history"
    wait_until "[ \"\$(typed)\" = '$expected ' ]" 30 || fail "$name: the terminal read \"$(typed)\", not \"$expected \""
    [ "$RUN_ENDED" = "Inserted · $name" ] || fail "$name: the peek said \"$RUN_ENDED\""
    wait_until "[ \"\$(selection clipboard)\" = earlier ] && [ \"\$(selection primary)\" = selected ]" 30 \
        || fail "$name: clipboard \"$(selection clipboard)\", selection \"$(selection primary)\" afterwards"
    stop_terminal
    echo "$name: the dictation arrived as \"$expected \"; the peek said $RUN_ENDED; clipboard and selection given back"
}
dictate_into XTerm XTerm xterm
dictate_into LXTerminal Lxterminal lxterminal --no-remote

# A snippet from the palette into xterm.
palette() { timeout 10 xdotool search --onlyvisible --name '^Command palette$' 2>/dev/null | head -1; }
start_terminal XTerm xterm
send_urls 'orbly://palette' || fail "second launch failed"
wait_until '[ -n "$(palette)" ] && [ "$(timeout 10 xdotool getwindowfocus)" = "$(palette)" ]' 30 \
    || fail "the palette did not open with the keyboard"
timeout 10 xdotool type --delay 30 date
timeout 10 xdotool key Return
today=$(date +'%b %-d, %Y')
wait_until "[ \"\$(typed)\" = '$today' ]" 30 || fail "the snippet reached xterm as \"$(typed)\", not \"$today\""
wait_until "[ \"\$(selection clipboard)\" = earlier ] && [ \"\$(selection primary)\" = selected ]" 30 \
    || fail "after the snippet: clipboard \"$(selection clipboard)\", selection \"$(selection primary)\""
echo "snippet: \"$today\" reached xterm; clipboard and selection given back"
