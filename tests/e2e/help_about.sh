#!/usr/bin/env bash
# Help, About and updates in the real app (this build's placeholder key): the tray menu's
# "Check for Updates…" is off and the Help submenu holds the welcome entry and the links; the About entry, clicked
# as a tray host does, maps a 340 wide "About Orbly" window; the settings' Updates tab shows
# that updates are off, with the reason as the note's description (its tooltip), as a
# screen reader finds it.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
E2E_LIMIT=280 e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
e2e_sandbox
WATCHER_PID=
trap 'status=$?; set +x; e2e_trace_tail $status; [ $status = 0 ] || tail -n 15 "$E2E_DIR/orbly.log" >&2 2>/dev/null;
      stop_orbly; stop_accessibility_bus; [ -n "$WATCHER_PID" ] && kill "$WATCHER_PID" 2>/dev/null;
      stop_desktop; rm -rf "$E2E_DIR"' EXIT
e2e_trace "$E2E_DIR/trace"
start_desktop openbox
start_accessibility_bus

# A tray host's watcher, there before the app: Qt exports the menu only while one is on the bus.
watcher=(gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher)
/usr/bin/python3 -m dbusmock org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.kde.StatusNotifierWatcher \
    >"$E2E_DIR/watcher.log" 2>&1 &
WATCHER_PID=$!
wait_until "${watcher[*]} --method org.freedesktop.DBus.Introspectable.Introspect >/dev/null 2>&1" 30 \
    || fail "the watcher did not start"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddMethod org.kde.StatusNotifierWatcher \
    RegisterStatusNotifierItem s '' '' >/dev/null || fail "no RegisterStatusNotifierItem"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddMethod org.kde.StatusNotifierWatcher \
    RegisterStatusNotifierHost s '' '' >/dev/null || fail "no RegisterStatusNotifierHost"
"${watcher[@]}" --method org.freedesktop.DBus.Mock.AddProperties org.kde.StatusNotifierWatcher \
    "{'IsStatusNotifierHostRegistered': <true>, 'RegisteredStatusNotifierItems': <@as []>, 'ProtocolVersion': <0>}" \
    >/dev/null || fail "no watcher properties"
entries() { TRAY_WATCHER_LOG="$E2E_DIR/watcher.log" /usr/bin/python3 "$here/help_about/tray_entries.py" "$@"; }
click() { TRAY_WATCHER_LOG="$E2E_DIR/watcher.log" /usr/bin/python3 "$here/keep_awake/tray_menu.py" click "$@"; }

start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
wait_until "entries >/dev/null 2>&1" 60 || { cat "$E2E_DIR/watcher.log"; fail "the tray menu never appeared on the bus"; }

top=$(entries)
[ "$(head -n 2 <<<"$top")" = "$(printf 'About Orbly\nCheck for Updates… (off)')" ] || fail "the menu begins: $top"
grep -q '^Update Available' <<<"$top" && fail "an update is announced: $top"
help=$(entries Help)
[ "$help" = "$(printf 'Welcome to Orbly\n-\nOrbly Documentation\nOrbly Guides\nContact Support\n-\nCorvana Website\nTerms of Use\nPrivacy Policy')" ] \
    || fail "the Help submenu: $help"
grep -q 'Auto-updates disabled: CorvanaUpdatePublicKey is a placeholder' "$E2E_DIR/orbly.log" \
    || fail "no disabled line in the log"
echo "Check for Updates… is off and Help holds the links"

click 'About Orbly' || fail "no click on About Orbly"
wait_until 'about=$(xdotool search --onlyvisible --name "^About Orbly\$" 2>/dev/null | head -1); [ -n "$about" ]' 30 \
    || fail "no About window"
wait_until 'read -r _ _ width _ state _ <<<"$(window_facts "$about")"; [ "$width $state" = "340 IsViewable" ]' 30 \
    || fail "the About window: $(window_facts "$about")"
echo "About Orbly is a 340 wide window"

# The settings from the open panel, then the Updates tab.
lines=$(log_lines)
send_urls 'orbly://open' || fail "second launch failed"
wait_for_log "presentation expanded" 30 "$lines" || fail "orbly://open did not open the panel"
panel=$(panel_window)
wait_until '[ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$((panel))" ]' 30 || fail "the panel did not take the keyboard"
xdotool key ctrl+comma
wait_until '[ -n "$(xdotool search --onlyvisible --name "^Orbly Settings\$" 2>/dev/null | head -1)" ]' 30 \
    || fail "no settings window"
export ATSPI_WINDOW="Orbly Settings"
wait_until 'find_control "Updates" >/dev/null' 60 || fail "no Updates tab over AT-SPI"
click_control "Updates" || fail "the Updates tab was not found"
note="Updates aren't available in this build."
reason="CorvanaUpdatePublicKey is a placeholder or not a base64 ed25519 public key."
wait_until 'find_control "$note" siblings | grep -qxF "$note	$reason"' 60 \
    || fail "the note and its reason: $(find_control "$note" siblings)"
find_control "Last checked: never" >/dev/null || fail "no last-checked text"
find_control "Check Now" >/dev/null || fail "no Check Now button"
echo "the Updates tab shows the note with the placeholder reason"
stop_orbly || fail "Orbly did not exit cleanly"
echo ok
