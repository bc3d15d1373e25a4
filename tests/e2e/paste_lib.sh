# The window a paste goes to, for the end-to-end scripts (after lib.sh, notch_lib.sh and
# e2e_sandbox, on the script's display): a test X client that holds the keyboard and logs
# each key typed into it and each change of its focus.

# Starts it over the lower half of the screen and waits until it has the keyboard;
# PASTE_PID is what the caller stops, PASTE_WINDOW its window, PASTE_LOG its log.
# A window manager that has only just started may map the window without adopting it and
# keep the focus to itself; a window mapped a moment later is adopted, so it tries again.
start_paste_target() {
    local attempt
    PASTE_LOG="$E2E_DIR/paste-target.log"
    for attempt in 1 2 3; do
        "$build/tests/bin/e2e_window" focused >"$PASTE_LOG" 2>&1 &
        PASTE_PID=$!
        if wait_until "grep -q 'focus in' '$PASTE_LOG'" 8; then
            PASTE_WINDOW=$(($(head -1 "$PASTE_LOG")))
            return 0
        fi
        kill "$PASTE_PID" 2>/dev/null
        wait "$PASTE_PID" 2>/dev/null
    done
    cat "$PASTE_LOG"
    fail "the paste target never got the keyboard"
}

# Whether the paste target holds the X input focus now.
paste_target_focused() { [ "$(timeout 5 xdotool getwindowfocus 2>/dev/null)" = "$PASTE_WINDOW" ]; }

# Marks where the keys of the next paste begin in the target's log.
paste_mark() { PASTE_MARK=$(wc -l <"$PASTE_LOG"); }

# Waits (up to $1 seconds, 5) for the paste after the mark: exactly one Control+V with no
# other modifier (state 4) and no other key with a modifier, even after a moment.
expect_one_control_v() {
    local v keys
    v=$(timeout 5 xmodmap -pke | awk '$4 == "v" {print $2; exit}')
    wait_until "tail -n +$((PASTE_MARK + 1)) '$PASTE_LOG' | grep -q '^key $v state'" "${1:-5}" \
        || { cat "$PASTE_LOG"; fail "no V arrived in the paste target"; }
    sleep 0.5
    keys=$(tail -n +$((PASTE_MARK + 1)) "$PASTE_LOG" | grep '^key')
    [ "$(echo "$keys" | grep -c "^key $v state")" = 1 ] || fail "not exactly one V: $keys"
    echo "$keys" | grep -q "^key $v state 4$" || fail "V came with other modifiers than Control: $keys"
    echo "$keys" | grep -v "^key $v " | grep -q -v ' state 0$' && fail "another key came with a modifier: $keys"
    return 0
}

# Writes the Tk entry's script to $E2E_DIR/tk-entry.tcl: one entry, its text kept in the
# file named by the script's argument after every change, "focus in" printed when it gets
# the keyboard; $1 is how it asks for the keyboard at start ("focus" or "focus -force").
write_tk_entry_script() {
    cat >"$E2E_DIR/tk-entry.tcl" <<'TCL'
wm title . "Tk entry"
wm geometry . 600x80+300+560
set out [lindex $argv 0]
set typed ""
entry .e -textvariable typed -width 60
pack .e -fill x
proc record {args} {
    global typed out
    set f [open $out.new w]
    puts -nonewline $f $typed
    close $f
    file rename -force $out.new $out
}
trace add variable typed write record
bind .e <FocusIn> {puts "focus in"; flush stdout}
TCL
    echo "$1 .e" >>"$E2E_DIR/tk-entry.tcl"
}

# Starts a Tk window with one text entry that holds the keyboard, over the lower half of the
# screen. Tk names no process on its windows (no _NET_WM_PID). The entry's text is kept in
# TK_TEXT after every change; TK_PID is what the caller stops, TK_WINDOW the window the
# window manager made active.
start_tk_entry() {
    local attempt active
    TK_TEXT="$E2E_DIR/tk-entry.txt" TK_LOG="$E2E_DIR/tk-entry.log"
    write_tk_entry_script "focus -force"
    for attempt in 1 2 3; do
        wish "$E2E_DIR/tk-entry.tcl" "$TK_TEXT" >"$TK_LOG" 2>&1 &
        TK_PID=$!
        if wait_until "grep -q 'focus in' '$TK_LOG' && [ \"\$(active_window_name)\" = 'Tk entry' ]" 8; then
            active=$(xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}')
            TK_WINDOW=$((active))
            return 0
        fi
        kill "$TK_PID" 2>/dev/null
        wait "$TK_PID" 2>/dev/null
    done
    cat "$TK_LOG"
    fail "the Tk entry never got the keyboard"
}

# The title of the window the window manager holds active.
active_window_name() {
    local active
    active=$(timeout 5 xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '{print $NF}')
    timeout 5 xprop -id "$active" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([A-Z0-9_]*) = "\(.*\)"$/\1/p'
}

# The text in the Tk entry now.
tk_entry_text() { cat "$TK_TEXT" 2>/dev/null; }
