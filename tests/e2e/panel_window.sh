#!/usr/bin/env bash
# The notch panel on a fresh start: where it sits, what kind of X window it is, how it
# takes the keyboard, what the first start writes to settings.json, and that every
# display "off" unmaps it.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name must not meet another test's.
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
start_display
trap 'stop_orbly; stop_compositor; stop_desktop; rm -rf "$E2E_DIR"' EXIT

# An older user's settings: two visible tabs and no record of the tabs they knew, and a
# clipboard history on disk.
mkdir -p "$XDG_CONFIG_HOME/Orbly" "$XDG_DATA_HOME/Orbly"
printf '{\n  "visibleTabs" : "home,timers"\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
echo '{}' >"$XDG_DATA_HOME/Orbly/clipboard.json"
xdotool mousemove 10 700

start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
panel=$(panel_window)
wait_until '[ "$(window_facts "$panel" | cut -d" " -f5)" = IsViewable ]' 30 || fail "panel not mapped"

# The pill's window frame on the root screen: as wide as the opened panel (640), as tall
# as the panel and the 4 pt gap above it (194), centred at the top.
read -r rw rh < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
read -r x y w h map override depth < <(window_facts "$panel")
[ "$x $y $w $h" = "$(((rw - 640) / 2)) 0 640 194" ] || fail "panel frame $x $y $w $h on a ${rw}x$rh screen"
[ "$override" = yes ] || fail "panel is not override-redirect"
[ "$depth" = 32 ] || fail "panel has no alpha channel (depth $depth)"
xprop -id "$panel" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "panel not kept above"
echo "panel $x $y ${w}x$h override-redirect depth $depth"

# First start: the migrations ran in order. The known-tabs migration added the tabs that
# are new since the old list (clipboard, notes) to the visible tabs before the jar layout
# was built from them; the clipboard history on disk stays in use.
settings="$XDG_CONFIG_HOME/Orbly/settings.json"
wait_until "grep -q jarLayout '$settings'" 30 || fail "settings.json has no jar layout"
python3 - "$settings" <<'PY' || fail "first-start settings"
import json, sys
s = json.load(open(sys.argv[1]))
jars = dict(e.split(":") for e in s["jarLayout"].split(","))
assert s["knownTabs"] == "home,shelf,clipboard,calendar,timers,scratchpad", s["knownTabs"]
assert s["visibleTabs"] == "home,clipboard,timers,scratchpad", s["visibleTabs"]
assert jars["clipboard"][0] == "1" and jars["scratchpad"][0] == "1", jars
assert jars["shelf"][0] == "0" and jars["calendar"][0] == "0", jars
assert s["clipboardPrivacyMigrated"] is True and s["clipboardPersistHistory"] is True, s
assert "hoverDelay" not in s, "registered defaults are not stored"
PY
echo "first start: migrations in order"

# Never focused on its own, not even by a click that opens it; key when a command opens it.
cx=$((x + 320)); cy=$((y + 18))
lines=$(log_lines)
xdotool mousemove "$cx" "$cy" click 1
wait_for_log "presentation expanded" 30 "$lines" || fail "a click on the notch did not open it"
[ "$(xdotool getwindowfocus -f 2>/dev/null)" != "$((panel))" ] || fail "a click focused the panel"
lines=$(log_lines)
xdotool mousemove 10 700
wait_for_log "presentation collapsed" 30 "$lines" || fail "leaving did not close the panel"
lines=$(log_lines)
send_urls 'orbly://open' || fail "second launch failed"
wait_for_log "presentation expanded" 30 "$lines" || fail "orbly://open did not open the panel"
wait_until '[ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$((panel))" ]' 30 || fail "the open panel did not take the keyboard"
echo "focus: only when asked"
send_urls 'orbly://close' || fail "second launch failed"
xdotool mousemove 10 700

# Every display off: the window goes away.
display=$(grep -o 'placed on [^ ]*' "$E2E_DIR/orbly.log" | tail -n 1 | cut -d' ' -f3)
[ -n "$display" ] || fail "no display id in the log"
python3 - "$settings" "$display" <<'PY'
import json, sys
p = sys.argv[1]; s = json.load(open(p))
s["displayModes"] = sys.argv[2] + "=off"
json.dump(s, open(p + ".new", "w"), indent=2)
PY
mv "$settings.new" "$settings"
wait_until '[ "$(window_facts "$panel" | cut -d" " -f5)" = IsUnMapped ]' 30 || fail "panel still mapped with every display off"
echo "all displays off: unmapped"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
