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
