#!/usr/bin/env bash
# Commands reach the notch from outside: orbly:// links through the desktop's handler
# and through a second launch, the global shortcuts, the open panel's keys, and the
# scripted actions on the session bus. A command that cannot be carried out rings the
# desktop bell, which a helper counts.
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
helper="$build/tests/e2e/orbly-e2e-x"
[ -x "$helper" ] || fail "no $helper"
pids=()
trap 'stop_orbly; for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; stop_desktop; rm -rf "$E2E_DIR"' EXIT

# Four tabs: home, clipboard, timers and notes (the shelf and the calendar are hidden).
mkdir -p "$XDG_CONFIG_HOME/Orbly"
printf '{\n  "visibleTabs" : "home,timers"\n}\n' >"$XDG_CONFIG_HOME/Orbly/settings.json"
xdotool mousemove 10 700

# orbly:// opens with this build, as an installed app's desktop entry does.
mkdir -p "$XDG_DATA_HOME/applications"
sed "s|^Exec=.*|Exec=$build/bin/Orbly %U|" "$build/share/applications/app.corvana.orbly.desktop" \
    >"$XDG_DATA_HOME/applications/app.corvana.orbly.desktop"
xdg-mime default app.corvana.orbly.desktop x-scheme-handler/orbly
[ "$(xdg-mime query default x-scheme-handler/orbly)" = app.corvana.orbly.desktop ] || fail "orbly:// not registered"

# The bell counter, and another program that holds the palette's chord (Control-Alt-K).
"$helper" bells >"$E2E_DIR/bells.log" 2>&1 &
pids+=($!)
wait_until "grep -q listening '$E2E_DIR/bells.log'" 30 || fail "the bell counter did not start"
bells() { grep -c '^bell' "$E2E_DIR/bells.log"; }
"$helper" grab k ca >"$E2E_DIR/grab.log" 2>&1 &
pids+=($!)
wait_until "grep -q grabbed '$E2E_DIR/grab.log'" 30 || { cat "$E2E_DIR/grab.log"; fail "the other program holds no grab"; }

start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no panel window"; }
panel=$(panel_window)
wait_for_log "Orbly: hotkey Ctrl+Alt+K unavailable (10); another app may own it" 30 \
    || { cat "$E2E_DIR/orbly.log"; fail "the taken chord was not logged"; }
echo "taken chord logged"

# orbly://toggle through the desktop's URL handler opens, and again closes.
lines=$(log_lines)
xdg-open 'orbly://toggle' || fail "xdg-open failed"
wait_for_log "presentation expanded" 30 "$lines" || fail "xdg-open orbly://toggle did not open the panel"
lines=$(log_lines)
xdg-open 'orbly://toggle' || fail "xdg-open failed"
wait_for_log "presentation collapsed" 30 "$lines" || fail "xdg-open orbly://toggle did not close the panel"
echo "xdg-open toggles"

# Three links in one launch, the middle one malformed: one bell, the other two performed.
before=$(bells)
lines=$(log_lines)
send_urls 'orbly://open/timers' 'orbly://no-such-command' 'orbly://close' || fail "second launch failed"
wait_for_log "presentation expanded" 30 "$lines" || fail "the first link was not performed"
wait_for_log "presentation collapsed" 30 "$lines" || fail "the third link was not performed"
wait_until "[ \$(bells) -ge $((before + 1)) ]" 30 || fail "no bell for the malformed link"
[ "$(bells)" = $((before + 1)) ] || fail "$(( $(bells) - before )) bells for one malformed link"
echo "three links: one bell, two performed"

# A message peek for 3 s.
lines=$(log_lines)
send_urls 'orbly://peek?title=Hi&seconds=3' || fail "second launch failed"
wait_for_log "message shown for 3 s" 30 "$lines" || fail "the message was not shown"
wait_for_log "presentation liveActivity" 30 "$lines" || fail "the message did not show in the notch"
shown=$SECONDS
wait_for_log "presentation collapsed" 30 "$lines" || fail "the message did not go away"
held=$((SECONDS - shown))
((held >= 2 && held <= 8)) || fail "the message stayed $held s"
echo "message peek held about 3 s"

# The default panel shortcut, Control-Alt-N, works while the palette's chord is taken.
lines=$(log_lines)
xdotool key ctrl+alt+n
wait_for_log "presentation expanded" 30 "$lines" || fail "Control-Alt-N did not open the panel"
wait_until '[ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$((panel))" ]' 30 || fail "the panel did not take the keyboard"
echo "hot key opens"

# The open panel's keys: Control-Tab steps and wraps, a tab number past the last tab
# rings and is swallowed, Escape closes.
lines=$(log_lines)
xdotool key ctrl+Tab
wait_for_log "keyboard selects clipboard" 30 "$lines" || fail "Control-Tab did not step to the next tab"
xdotool key ctrl+shift+Tab ctrl+shift+Tab
wait_for_log "keyboard selects scratchpad" 30 "$lines" || fail "Control-Shift-Tab did not wrap to the last tab"
xdotool key ctrl+Tab
wait_until "tail -n +$((lines + 1)) '$E2E_DIR/orbly.log' | grep 'keyboard selects' | tail -n 1 | grep -q home" 30 \
    || fail "Control-Tab did not wrap to the first tab"
before=$(bells)
xdotool key ctrl+5
wait_until "[ \$(bells) -ge $((before + 1)) ]" 30 || fail "Control-5 with four tabs did not ring"
lines=$(log_lines)
xdotool key Escape
wait_for_log "presentation collapsed" 30 "$lines" || fail "Escape did not close the panel"
echo "panel keys"

# The hot key again: open, and a second press closes.
lines=$(log_lines)
xdotool key ctrl+alt+n
wait_for_log "presentation expanded" 30 "$lines" || fail "Control-Alt-N did not open the panel"
lines=$(log_lines)
xdotool key ctrl+alt+n
wait_for_log "presentation collapsed" 30 "$lines" || fail "Control-Alt-N did not close the panel"
echo "hot key toggles"

# The scripted actions on the session bus. Numbers go as doubles (60.0): gdbus reads the
# methods' types from the app, but guesses them from the text ("60" an int) when a busy app
# answers that look-up too late.
actions=(gdbus call --session --dest app.corvana.orbly --object-path /app/corvana/orbly/Actions)
expect_refusal() {
    local text=$1
    shift
    local out
    out=$("${actions[@]}" --method "$@" 2>&1) && fail "$1 succeeded: $out"
    grep -q "app.corvana.orbly.Actions.Error.Unavailable" <<<"$out" || fail "$1: not a refusal: $out"
    grep -qF "$text" <<<"$out" || fail "$1: $out"
}
# Eight hour-long timers fill the board; the ninth is refused.
for i in 1 2 3 4 5 6 7 8; do
    "${actions[@]}" --method app.corvana.orbly.Actions.StartTimer 60.0 "t$i" >/dev/null || fail "StartTimer $i failed"
done
expect_refusal "Orbly couldn't start the timer. Check that the Timers jar is on and that no more than 8 timers are running." \
    app.corvana.orbly.Actions.StartTimer 0.5 ''
expect_refusal "Orbly couldn't start the timer." app.corvana.orbly.Actions.StartTimer nan 'Tea'
expect_refusal "Orbly couldn't start the focus session. Check that the Timers jar is on." \
    app.corvana.orbly.Actions.StartFocusSession inf
expect_refusal "That tab is hidden. Show it in Orbly Settings › Jars." app.corvana.orbly.Actions.OpenNotchTab calendar
expect_refusal "The message needs a title." app.corvana.orbly.Actions.ShowNotchMessage '   ' '' '' 4.0
expect_refusal "The reminder needs a title." app.corvana.orbly.Actions.AddReminder ' ' nan
echo "refusals over D-Bus"

lines=$(log_lines)
"${actions[@]}" --method app.corvana.orbly.Actions.ShowNotchMessage 'Done' 'all good' 'checkmark.circle.fill' nan \
    >/dev/null || fail "ShowNotchMessage failed"
wait_for_log "message shown for 4 s" 30 "$lines" || fail "a message with NaN seconds did not show for 4 s"
wait_for_log "presentation collapsed" 30 "$lines" || fail "the message did not go away"
lines=$(log_lines)
"${actions[@]}" --method app.corvana.orbly.Actions.OpenNotchTab notes >/dev/null || fail "OpenNotchTab notes failed"
wait_for_log "presentation expanded" 30 "$lines" || fail "OpenNotchTab did not open the panel"
send_urls 'orbly://close' || fail "second launch failed"
echo "actions over D-Bus"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
