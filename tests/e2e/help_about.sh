#!/usr/bin/env bash
# Help, About and updates in the real app, built as this repository builds it (no website,
# no feed, the placeholder key): the tray menu's "Check for Updates…" is off and the Help
# submenu holds the welcome entry and the installed documentation, no site's links; the
# About entry, clicked as a tray host does, maps a 340 wide "About Orbly" window, whose
# licence line opens the licence text and which Escape and Ctrl+W close; orbly://about,
# orbly://help and orbly://welcome reach the same without a tray; the settings' Updates tab
# shows that updates are off, with the reason as the note's description (its tooltip) and
# where this build's updates come from, as a screen reader finds it. What the app opens
# goes to a recording xdg-open.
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

# The desktop's opener, recording what it is asked to open.
mkdir -p "$E2E_DIR/bin"
opened="$E2E_DIR/opened.log"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$opened" >"$E2E_DIR/bin/xdg-open"
chmod 755 "$E2E_DIR/bin/xdg-open"
export PATH="$E2E_DIR/bin:$PATH"
: >"$opened"
opened_line() { grep -qxF "$1" "$opened"; }
docs="$(realpath -m "$build/share/doc/orbly")"

start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
wait_until "entries >/dev/null 2>&1" 60 || { cat "$E2E_DIR/watcher.log"; fail "the tray menu never appeared on the bus"; }

top=$(entries)
[ "$(head -n 2 <<<"$top")" = "$(printf 'About Orbly\nCheck for Updates… (off)')" ] || fail "the menu begins: $top"
grep -q '^Update Available' <<<"$top" && fail "an update is announced: $top"
help=$(entries Help)
[ "$help" = "$(printf 'Welcome to Orbly\n-\nOrbly Documentation\nOrbly Guides')" ] \
    || fail "the Help submenu: $help"
grep -q 'Auto-updates disabled: No CorvanaUpdateFeedURL' "$E2E_DIR/orbly.log" \
    || fail "no disabled line in the log"
click Help 'Orbly Documentation' || fail "no click on Orbly Documentation"
wait_until 'opened_line "file://$docs/README.md"' 30 || fail "Documentation opened: $(cat "$opened")"
echo "Check for Updates… is off and Help holds the installed documentation"

click 'About Orbly' || fail "no click on About Orbly"
wait_until 'about=$(xdotool search --onlyvisible --name "^About Orbly\$" 2>/dev/null | head -1); [ -n "$about" ]' 30 \
    || fail "no About window"
wait_until 'read -r _ _ width _ state _ <<<"$(window_facts "$about")"; [ "$width $state" = "340 IsViewable" ]' 30 \
    || fail "the About window: $(window_facts "$about")"
echo "About Orbly is a 340 wide window"

# The licence line opens the licence text beside the README.
export ATSPI_WINDOW="About Orbly"
wait_until 'find_control "GNU GPL v3 or later" >/dev/null' 60 || fail "no licence line in About"
find_control "Copyright © 2026 the Orbly authors" >/dev/null || fail "no rights notice in About"
find_control "GNU GPL v3 or later" press || fail "the licence line cannot be pressed"
wait_until 'opened_line "file://$docs/LICENSE"' 30 || fail "the licence line opened: $(cat "$opened")"
unset ATSPI_WINDOW
echo "About's licence line opens the licence text"

# Escape and Ctrl+W close it, as they close every dialog; orbly://about brings it back.
for keys in Escape ctrl+w; do
    wait_until '[ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$((about))" ]' 30 || xdotool windowactivate --sync "$about"
    xdotool key "$keys"
    wait_until '[ -z "$(xdotool search --onlyvisible --name "^About Orbly\$" 2>/dev/null)" ]' 30 \
        || fail "$keys did not close the About window"
    send_urls 'orbly://about' || fail "orbly://about did not reach the app"
    wait_until 'about=$(xdotool search --onlyvisible --name "^About Orbly\$" 2>/dev/null | head -1); [ -n "$about" ]' 30 \
        || fail "orbly://about showed no About window"
done
echo "Escape and Ctrl+W close About, and orbly://about opens it"

# Without a tray: the documentation and the welcome window by link.
: >"$opened"
send_urls 'orbly://help' || fail "orbly://help did not reach the app"
wait_until 'opened_line "file://$docs/README.md"' 30 || fail "orbly://help opened: $(cat "$opened")"
send_urls 'orbly://welcome' || fail "orbly://welcome did not reach the app"
wait_until '[ -n "$(xdotool search --onlyvisible --name "^Welcome to Orbly\$" 2>/dev/null)" ]' 30 \
    || fail "orbly://welcome showed no welcome window"
echo "orbly://help opens the documentation and orbly://welcome the welcome window"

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
reason="No CorvanaUpdateFeedURL in the build configuration and no feed URL passed to start(feedURL:)."
wait_until 'find_control "$note" siblings | grep -qxF "$note	$reason"' 60 \
    || fail "the note and its reason: $(find_control "$note" siblings)"
find_control "This copy of Orbly gets its updates from where it was installed: your distribution's packages, or the source it was built from." >/dev/null \
    || fail "the tab does not say where this build's updates come from"
find_control "Last checked: never" >/dev/null || fail "no last-checked text"
find_control "Check Now" >/dev/null || fail "no Check Now button"
echo "the Updates tab shows the note with its reason, and where this build's updates come from"
stop_orbly || fail "Orbly did not exit cleanly"
echo ok
