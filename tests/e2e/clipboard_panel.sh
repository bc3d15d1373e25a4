#!/usr/bin/env bash
# The clipboard tab of the real app under openbox, on an X display of its own: after
# copies of "alpha", a colour and a link with xclip, 'orbly://open/clipboard' shows three
# cards, the colour's with its swatch; typing in the search field filters them, Return
# puts the first match back on CLIPBOARD without adding an item, and an Alt-click on a
# card closes the panel and gives the window the user types in exactly one Control+V.
# Then the user types in a Tk entry, whose window names no process: an Alt-click pastes
# into that entry, and the window typed in before gets nothing.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
. "$here/paste_lib.sh"
. "$here/clipboard_lib.sh"
PASTE_PID= A11Y_PID= TK_PID=
cleanup() {
    [ "$?" = 0 ] || { grep -v "peek view\|pointer" "$E2E_DIR/orbly.log" | tail -60; cat "$PASTE_LOG" 2>/dev/null | tail -20; }
    stop_orbly
    for p in $PASTE_PID $TK_PID "${XCLIP_PIDS[@]}"; do kill "$p" 2>/dev/null; done
    stop_accessibility_bus
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_desktop openbox
start_paste_target
link="https://example.org/docs/page.html"

mkdir -p "$XDG_CONFIG_HOME/Orbly"
printf '{\n  "clipboardPersistHistory" : true\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
history="$XDG_DATA_HOME/Orbly/clipboard.json"
start_accessibility_bus
export LC_ALL=C.UTF-8
mark_onboarding_shown
QT_LOGGING_RULES="app.corvana.orbly.clipboard.debug=true;app.corvana.orbly.notch.debug=true" \
    "$build/bin/Orbly" >>"$E2E_DIR/orbly.log" 2>&1 &
ORBLY_PID=$!
wait_for_log "capture follows the clipboard" 60 || { cat "$E2E_DIR/orbly.log"; fail "capture did not start"; }
wait_for_log "panel placed" 60 || { cat "$E2E_DIR/orbly.log"; fail "the notch was not placed"; }

# One at a time: each copy is in the history before the next takes the clipboard over.
for text in alpha "#ff0000" "$link"; do
    copy "$text"
    wait_until "history_holds '$history' '$text'" 10 || { cat "$E2E_DIR/orbly.log"; fail "$text was not captured"; }
done

# The cards shown beside the one named $1, as a screen reader finds them (the elements
# that copy to the clipboard), one name a line.
cards() { find_control "$1" siblings | awk -F '\t' '$2 == "Copies to the clipboard" {print $1}'; }
# Rests the pointer on the middle of the element named $1, as a hand does before it
# clicks: the open panel takes clicks where the pointer is over it.
point_at() {
    local extents x y w h
    extents=$(settled_extents "$1") || return 1
    read -r x y w h <<<"$extents"
    xdotool mousemove $((x + w / 2)) $((y + h / 2 + 20))
    xdotool mousemove $((x + w / 2)) $((y + h / 2))
    sleep 0.2
}
# Opens the tab with the URL and waits until the row lists the card named $1.
open_tab() {
    local n
    n=$(log_lines)
    send_urls 'orbly://open/clipboard' || fail "the URL did not reach the app"
    wait_for_log "presentation expanded" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the panel did not open"; }
    wait_until "cards '$1' >/dev/null" 20 || fail "the tab shows no card $1"
    OPENED_AT=$n
}

open_tab alpha
wait_until "[ \"\$(cards alpha | wc -l)\" = 3 ]" 10 || fail "not three cards: $(cards alpha)"
for text in alpha "#ff0000" "$link"; do
    cards alpha | grep -qxF "$text" || fail "no card for $text: $(cards alpha)"
done
wait_for_log "clipboard card: swatch #ffff0000" 10 "$OPENED_AT" || { grep "clipboard card" "$E2E_DIR/orbly.log"; fail "the colour's card has no red swatch"; }
# On the screen: the swatch's bar across the top of the card, inside its 8-point margin.
read -r sx sy sw sh <<<"$(find_control "#ff0000" extents)"
swatch_red() {
    local colour r g b
    colour=$(screen_pixel $((sx + sw / 2)) $((sy + 8 + 20))) || return 1
    IFS=, read -r r g b <<<"$colour"
    [ "$r" -gt 200 ] && [ "$g" -lt 60 ] && [ "$b" -lt 60 ]
}
wait_until swatch_red 10 || fail "no red swatch on the screen at $((sx + sw / 2)),$((sy + 28)): $(screen_pixel $((sx + sw / 2)) $((sy + 28)))"
echo "orbly://open/clipboard shows three cards, the colour's with its swatch"

# Typing into the search field filters the row.
point_at "Search clipboard" || fail "no search field"
xdotool click 1
xdotool type --delay 50 exa
wait_until "[ \"\$(cards '$link' | tr '\n' ' ')\" = '$link ' ]" 10 || fail "\"exa\" leaves: $(cards "$link")"
echo "typing \"exa\" leaves the link's card"
xdotool key ctrl+a BackSpace
wait_until "[ \"\$(cards alpha | wc -l)\" = 3 ]" 10 || fail "an empty search does not show the three cards: $(cards alpha)"
xdotool type --delay 50 alp
wait_until "[ \"\$(cards alpha | tr '\n' ' ')\" = 'alpha ' ]" 10 || fail "\"alp\" leaves: $(cards alpha)"
xdotool key Return
wait_until "[ \"\$(clip)\" = alpha ]" 10 || fail "Return left '$(clip)' on the clipboard"
echo "typing \"alp\" leaves alpha's card and Return puts alpha back on the clipboard"

# Back in the window the user types in; the tab again, with the three items.
wait_until paste_target_focused 10 || fail "the keyboard did not come back to the window the user types in"
open_tab alpha
wait_until "[ \"\$(cards alpha | wc -l)\" = 3 ]" 10 || fail "not three items after Return: $(cards alpha)"
echo "still three items"

# An Alt-click on alpha's card: the panel closes and the window the user types in gets
# exactly one Control+V.
copy other
wait_until "[ \"\$(clip)\" = other ]" 10 || fail "xclip did not take the clipboard"
# The new card comes in front of the others: the pointer goes to alpha's card once the row
# is laid out with it, or it would rest on the card that took alpha's place.
wait_until "cards other >/dev/null" 10 || fail "the tab shows no card for 'other'"
point_at alpha || fail "no alpha card"
n=$(log_lines)
paste_mark
xdotool keydown alt click 1
wait_for_log "presentation collapsed" 10 "$n" || { tail -30 "$E2E_DIR/orbly.log"; fail "the Alt-click did not close the panel"; }
expect_one_control_v
xdotool keyup alt
[ "$(clip)" = alpha ] || { tail -40 "$E2E_DIR/orbly.log"; fail "the Alt-click left '$(clip)' on the clipboard"; }
paste_target_focused || fail "the keyboard is not with the window the user types in"
echo "an Alt-click on a card closes the panel and pastes it into the focused window once"

# The user goes on in a Tk entry. Its window names no process (no _NET_WM_PID): the paste
# must find it by its window and not fall back to the window typed in before.
start_tk_entry
timeout 5 xprop -id "$TK_WINDOW" _NET_WM_PID | grep -q 'not found' || fail "the Tk window names a process: $(xprop -id "$TK_WINDOW" _NET_WM_PID)"
open_tab alpha
point_at "$link" || fail "no card for the link"
n=$(log_lines)
paste_mark
xdotool keydown alt click 1
wait_for_log "presentation collapsed" 10 "$n" || { tail -30 "$E2E_DIR/orbly.log"; fail "the Alt-click did not close the panel"; }
wait_until "[ \"\$(tk_entry_text)\" = '$link' ]" 10 || {
    tail -n +$((PASTE_MARK + 1)) "$PASTE_LOG"
    fail "the Tk entry holds '$(tk_entry_text)', not the link"
}
xdotool keyup alt
tail -n +$((PASTE_MARK + 1)) "$PASTE_LOG" | grep -q '^key' && fail "the window typed in before got keys: $(tail -n +$((PASTE_MARK + 1)) "$PASTE_LOG")"
[ "$(active_window_name)" = "Tk entry" ] || fail "the Tk window is no longer active: $(active_window_name)"
echo "an Alt-click pastes into a Tk entry, whose window names no process, and nowhere else"
