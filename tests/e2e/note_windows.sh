#!/usr/bin/env bash
# Note windows in the real app under a window manager (openbox, or the one named by the
# second argument): 'orbly://open/notes' opens the notes tab, its Window button (pressed
# over AT-SPI) maps a 520 × 440 window titled after the note, whose editor takes the
# keyboard once the window is activated, so keys typed without a click reach the note;
# moved with xdotool and closed, it comes back at the moved place after the app restarts,
# its frame kept in settings.json under "windowFrame.OrblyNote-<UUID>".
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name and the accessibility bus.
E2E_LIMIT=170 e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
e2e_sandbox
trap 'status=$?; set +x; e2e_trace_tail $status; [ $status = 0 ] || tail -n 15 "$E2E_DIR/orbly.log" >&2 2>/dev/null; stop_orbly; stop_accessibility_bus; stop_desktop; rm -rf "$E2E_DIR"' EXIT
e2e_trace "$E2E_DIR/trace"
start_desktop "${2:-openbox}"
start_accessibility_bus
export LC_ALL=C.UTF-8
settings_file="$XDG_CONFIG_HOME/Orbly/settings.json"

# One note, already on disk.
id=5B0C6F1E-2D4A-4C3B-9E8F-1A2B3C4D5E6F
notes="$XDG_DATA_HOME/Orbly/Notes"
mkdir -p "$notes"
printf 'Packing list\n- [ ] passport' >"$notes/$id.md"
printf '{"order":["%s"],"selected":"%s","version":1}' "$id" "$id" >"$notes/index.json"
key="windowFrame.OrblyNote-$id"

note_window() { xdotool search --onlyvisible --name '^Packing list$' 2>/dev/null | head -1; }

# Opens the notes tab and presses its Window button; $win is the note's window.
open_note_window() {
    local lines
    lines=$(log_lines)
    send_urls 'orbly://open/notes' || fail "the open link did not reach the app"
    wait_for_log "presentation expanded" 30 "$lines" || { cat "$E2E_DIR/orbly.log"; fail "orbly://open/notes did not open the panel"; }
    wait_until 'find_control "Open in Window" >/dev/null' 40 || fail "no Window button over AT-SPI"
    find_control "Open in Window" press || fail "the Window button could not be pressed"
    wait_until 'win=$(note_window); [ -n "$win" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no window titled after the note"; }
    wait_until '[ "$(window_facts "$win" | cut -d" " -f5)" = IsViewable ]' 20 || fail "the note window is not viewable"
}

start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
open_note_window
read -r first_x first_y width height _ <<<"$(window_facts "$win")"
[ "$width $height" = "520 440" ] || fail "the note window is $width × $height"
xprop -id "$win" WM_NAME | grep -qx 'WM_NAME(STRING) = "Packing list"\|WM_NAME(UTF8_STRING) = "Packing list"' \
    || { xprop -id "$win" WM_NAME; fail "WM_NAME is not the note's title"; }
echo "the Window button maps a 520 × 440 window titled \"Packing list\""

# No click: the window manager activated the window, and its editor has the keyboard.
wait_until 'find_control "Packing list" focused' 30 \
    || { xprop -root _NET_ACTIVE_WINDOW; fail "the note window's editor did not take the keyboard"; }
xdotool key ctrl+End type ' typed'
wait_until "[ \"\$(cat '$notes/$id.md')\" = \"\$(printf 'Packing list\n- [ ] passport typed')\" ]" 20 \
    || fail "the typed keys did not reach the note: $(cat "$notes/$id.md")"
echo "keys typed without a click reach the note"

# Moved, the frame is saved once the move settles; closing keeps it.
xdotool windowmove "$win" 150 120
wait_until '[ "$(window_facts "$win" | cut -d" " -f1,2)" != "$first_x $first_y" ]' 30 || fail "the note window did not move"
read -r moved_x moved_y _ <<<"$(window_facts "$win")"
wait_until "grep -q '\"$key\" : \"$moved_x $moved_y 520 440\"' '$settings_file'" 30 \
    || { grep -i orblynote "$settings_file"; fail "the stored frame is not the moved one ($moved_x $moved_y)"; }
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
wait_until '[ -z "$(note_window)" ]' 30 || fail "the note window did not close"
grep -q "\"$key\" : \"$moved_x $moved_y 520 440\"" "$settings_file" || { cat "$settings_file"; fail "closing lost the frame"; }
echo "moved to $moved_x,$moved_y and closed; settings.json keeps $key"

stop_orbly || fail "the app did not stop cleanly"
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window after the restart"; }
open_note_window
read -r x y width height _ <<<"$(window_facts "$win")"
[ "$x $y $width $height" = "$moved_x $moved_y 520 440" ] \
    || fail "after the restart the window is at $x,$y $width × $height, not $moved_x,$moved_y"
echo "after a restart the note window comes back at $x,$y"

stop_orbly || fail "the app did not stop cleanly"
echo "PASS"
