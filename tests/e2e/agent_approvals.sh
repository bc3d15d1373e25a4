#!/usr/bin/env bash
# Agent approvals end to end under openbox: the real orbly-hook talks to the running app
# over its socket; a permission request becomes the "Coding Agents" card under the notch,
# found as a screen reader finds it (AT-SPI) and answered with the pointer; later events,
# the open panel, a Codex peek, the notch switched off, the hooks switched off and a
# client of another user each do what they should. Every step is bounded. Openbox runs
# no compositing manager: the card's window must be cut to its rounded outline, or its
# corners would show black.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name and the accessibility bus.
e2e_own_session_bus "$0" "$@"
# Every control the test looks for is on the overlay's card: the panel's tree is not walked,
# so a look-up is quick enough to see the Codex peek in its few seconds.
export ATSPI_WINDOW="Coding Agents"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
e2e_sandbox
HOOK_PIDS=()
stop_hooks() {
    local pid
    for pid in "${HOOK_PIDS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    HOOK_PIDS=()
}
trap 'stop_hooks; stop_orbly; stop_accessibility_bus; stop_desktop; rm -rf "$E2E_DIR"' EXIT
start_desktop openbox
start_accessibility_bus

# orbly-hook as another user must be able to reach the binary.
mkdir -p "$E2E_DIR/bin" && cp "$build/libexec/orbly/orbly-hook" "$E2E_DIR/bin/" && chmod 755 "$E2E_DIR/bin/orbly-hook"
hook="$E2E_DIR/bin/orbly-hook"
settings_file="$XDG_CONFIG_HOME/Orbly/settings.json"
socket="$XDG_RUNTIME_DIR/Orbly/orbly.sock"
mkdir -p "$XDG_DATA_HOME/Orbly/Agent Hooks"
cat >"$XDG_DATA_HOME/Orbly/Agent Hooks/installed.json" <<JSON
{"entries": {"claude": {"hookPath": "$hook", "installedAt": "2025-03-01T08:30:00Z",
  "record": {"createdEvents": [], "createdFile": false, "createdHooksKey": false}}}}
JSON
allow_output='{"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}}'
deny_output='{"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Denied from the notch."},"hookEventName":"PermissionRequest"}}'
request() {
    printf '{"session_id":"%s","cwd":"/home/dev/projects/shop","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"mysql -u admin --password=S3cretPassw0rd shop"}}' "$1"
}
# Starts orbly-hook claude on a request in the background; its output and status land in
# $E2E_DIR/hook-$1.out and .rc.
start_hook() {
    rm -f "$E2E_DIR/hook-$1.out" "$E2E_DIR/hook-$1.rc"
    (request "$1" | timeout 150 "$hook" claude >"$E2E_DIR/hook-$1.out" 2>&1; echo $? >"$E2E_DIR/hook-$1.rc") >/dev/null 2>&1 &
    HOOK_PIDS+=($!)
}
hook_done() { wait_until "[ -s '$E2E_DIR/hook-$1.rc' ]" "${2:-30}"; }
card() { xdotool search --onlyvisible --name '^Coding Agents$' 2>/dev/null | head -1; }
card_window() { xwininfo -root -tree | awk '/"Coding Agents"/ {print $1; exit}'; }
map_state() { window_facts "$1" | cut -d' ' -f5; }

start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }
wait_until "[ -S '$socket' ]" 30 || fail "no agent socket"
[ "$(stat -c %a "$socket")" = 600 ] || fail "the socket is $(stat -c %a "$socket")"
[ "$(stat -c %a "$(dirname "$socket")")" = 700 ] || fail "the sockets folder is not 0700"
wait_until "grep -qs '\"agentHooksActive\" : true' '$settings_file'" 30 || fail "agentHooksActive not stored"
echo "start: agentHooksActive true, orbly.sock 0600 in a 0700 folder"

# Allow, with the pointer, leaving the keyboard focus where it was.
focus_before=$(xdotool getwindowfocus -f 2>/dev/null)
start_hook allow
wait_until 'win=$(card); [ -n "$win" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no card for the request"; }
read -r nx _ nw _ <<<"$(window_facts "$(panel_window)")"
read -r cx cy cw ch state override _ <<<"$(window_facts "$win")"
[ "$cw" = 380 ] && [ "$state" = IsViewable ] || fail "the card is $cw wide ($state)"
(( (2 * cx + cw) - (2 * nx + nw) <= 2 && (2 * nx + nw) - (2 * cx + cw) <= 2 )) || fail "the card is not centred under the notch"
((cy > 0 && ch > 60)) || fail "the card at y $cy is $ch high"
wait_until 'find_control "Claude Code · shop" >/dev/null' 30 || fail "no title over AT-SPI"
find_control "Bash" >/dev/null || fail "no tool name"
find_control "Details: mysql -u admin --password=••• shop" >/dev/null || fail "no masked preview"
mkdir -p "$build/e2e-pictures"
import -window root -crop "${cw}x${ch}+${cx}+${cy}" "$build/e2e-pictures/agent-approval-card.png" || fail "no screenshot"
# Just inside each corner's cut-off the desktop shows; a little further in, the card.
card_corners() {
    local x y cx cy cw ch
    read -r cx cy cw ch _ <<<"$(window_facts "$win")"
    timeout 20 import -window root "$E2E_DIR/corners.png" || return
    for x in 1 $((cw - 2)); do
        for y in 1 $((ch - 2)); do
            printf '%s ' "$(pixel "$E2E_DIR/corners.png" $((cx + x)) $((cy + y)))"
        done
    done
    pixel "$E2E_DIR/corners.png" $((cx + 8)) $((cy + 8))
}
background=91,127,166
wait_until '[ "$(card_corners)" = "$background $background $background $background 0,0,0" ]' 30 \
    || { timeout 20 xwininfo -shape -id "$win" | tail -4; fail "the card's corners show $(card_corners)"; }
click_control "Allow" || fail "no Allow button"
hook_done allow || fail "orbly-hook did not finish after Allow"
[ "$(cat "$E2E_DIR/hook-allow.rc")" = 0 ] || fail "orbly-hook exited $(cat "$E2E_DIR/hook-allow.rc")"
[ "$(cat "$E2E_DIR/hook-allow.out")" = "$allow_output" ] || fail "Allow printed: $(cat "$E2E_DIR/hook-allow.out")"
[ "$(tail -c 1 "$E2E_DIR/hook-allow.out" | od -An -c | tr -d ' ')" = '\n' ] || fail "no newline after the output"
[ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$focus_before" ] || fail "the click moved the keyboard focus"
wait_until '! find_control "Allow" >/dev/null 2>&1' 30 || fail "the card stayed after Allow"
echo "Allow: the decision printed, exit 0, focus kept; corners cut without a compositor"

# Deny, and the "xmark" that leaves it to the terminal.
start_hook deny
wait_until 'find_control "Deny" >/dev/null' 30 || fail "no card for the second request"
click_control "Deny" || fail "no Deny button"
hook_done deny || fail "orbly-hook did not finish after Deny"
[ "$(cat "$E2E_DIR/hook-deny.out")" = "$deny_output" ] && [ "$(cat "$E2E_DIR/hook-deny.rc")" = 0 ] \
    || fail "Deny printed: $(cat "$E2E_DIR/hook-deny.out")"
wait_until '! find_control "Deny" >/dev/null 2>&1' 30 || fail "the card stayed after Deny"
start_hook terminal
wait_until 'find_control "Answer in the Terminal" >/dev/null' 30 || fail "no card for the third request"
click_control "Answer in the Terminal" || fail "no xmark"
hook_done terminal || fail "orbly-hook did not finish after the xmark"
[ ! -s "$E2E_DIR/hook-terminal.out" ] && [ "$(cat "$E2E_DIR/hook-terminal.rc")" = 0 ] \
    || fail "the xmark printed: $(cat "$E2E_DIR/hook-terminal.out")"
echo "Deny and the xmark: their outputs, exit 0"

# A prompt in the session settles the waiting request.
start_hook prompt
wait_until 'find_control "Allow" >/dev/null' 30 || fail "no card"
printf '{"session_id":"prompt","cwd":"/home/dev/projects/shop","hook_event_name":"UserPromptSubmit","prompt":"go on"}' \
    | timeout 20 "$hook" claude >"$E2E_DIR/prompt.out" || fail "the prompt's hook failed"
[ ! -s "$E2E_DIR/prompt.out" ] || fail "the prompt printed something"
hook_done prompt || fail "the waiting hook was not settled"
[ ! -s "$E2E_DIR/hook-prompt.out" ] && [ "$(cat "$E2E_DIR/hook-prompt.rc")" = 0 ] || fail "the settled hook printed"
wait_until '! find_control "Allow" >/dev/null 2>&1' 30 || fail "the card stayed after the prompt"
echo "a prompt settles the waiting request"

# The open panel hides a card; closing it brings the card back.
start_hook panel
# The card's window is taken in the same look that finds it showing.
wait_until 'win=$(card); [ -n "$win" ] && find_control "Allow" >/dev/null' 30 || fail "no card"
send_urls 'orbly://open' || fail "second launch failed"
wait_until '[ "$(map_state "$win")" = IsUnMapped ]' 30 || fail "the card stayed over the open panel"
send_urls 'orbly://close' || fail "second launch failed"
wait_until '[ "$(map_state "$win")" = IsViewable ]' 30 || fail "the card did not come back"
click_control "Allow" || fail "no Allow button"
hook_done panel || fail "orbly-hook did not finish"
echo "the open panel hides the card"

# A Codex turn ends: a peek for a few seconds, watched from before the turn ends.
watch_control "Codex finished in api" 60 >"$E2E_DIR/codex-peek" &
watcher=$!
timeout 20 "$hook" codex '{"type":"agent-turn-complete","thread-id":"t-1","turn-id":"1","cwd":"/home/dev/projects/api","input-messages":["fix"],"last-assistant-message":"Done."}' \
    >"$E2E_DIR/codex.out" || fail "orbly-hook codex failed"
wait "$watcher" || fail "the Codex peek did not come and go ($(echo $(cat "$E2E_DIR/codex-peek")))"
echo "Codex: the finished peek comes and goes"

# The notch off on every display: requests are left to the terminal at once.
display=$(grep -o 'placed on [^ ]*' "$E2E_DIR/orbly.log" | tail -n 1 | cut -d' ' -f3)
[ -n "$display" ] || fail "no display id in the log"
edit_settings() {
    python3 - "$settings_file" "$@" <<'PY'
import json, sys
p = sys.argv[1]; s = json.load(open(p))
for pair in sys.argv[2:]:
    key, value = pair.split("=", 1)
    s[key] = json.loads(value)
json.dump(s, open(p + ".new", "w"), indent=2)
PY
    mv "$settings_file.new" "$settings_file"
}
edit_settings "displayModes=\"$display=off\""
wait_until '[ "$(map_state "$(panel_window)")" = IsUnMapped ]' 30 || fail "the notch stayed"
start_hook off
hook_done off 10 || fail "orbly-hook waited with the notch off"
[ ! -s "$E2E_DIR/hook-off.out" ] && [ "$(cat "$E2E_DIR/hook-off.rc")" = 0 ] || fail "the hook printed with the notch off"
edit_settings 'displayModes=""'
wait_until '[ "$(map_state "$(panel_window)")" = IsViewable ]' 30 || fail "the notch did not come back"
echo "notch off: ask at once"

# The hooks switched off while a request waits: no output, the socket goes.
start_hook inactive
wait_until 'find_control "Allow" >/dev/null' 30 || fail "no card"
edit_settings 'agentHooksActive=false'
hook_done inactive || fail "the waiting hook was not released"
[ ! -s "$E2E_DIR/hook-inactive.out" ] && [ "$(cat "$E2E_DIR/hook-inactive.rc")" = 0 ] || fail "the released hook printed"
wait_until "[ ! -e '$socket' ]" 30 || fail "orbly.sock stayed"
wait_until '[ -z "$(card)" ]' 30 || fail "the card stayed"
echo "hooks off: released without output, socket gone"

# Another user's orbly-hook, with the way to the socket opened for it: nothing comes back.
# Only root can run a program as another user.
if [ "$(id -u)" = 0 ]; then
  edit_settings 'agentHooksActive=true'
  wait_until "[ -S '$socket' ]" 30 || fail "the socket did not come back"
  chmod 711 "$E2E_DIR" "$XDG_RUNTIME_DIR" "$(dirname "$socket")" && chmod 666 "$socket"
  request nobody | timeout 20 setpriv --reuid=nobody --regid=nogroup --clear-groups "$hook" claude \
      >"$E2E_DIR/nobody.out" 2>&1
  status=$?
  [ "$status" = 0 ] || fail "orbly-hook as nobody exited $status"
  [ ! -s "$E2E_DIR/nobody.out" ] || fail "orbly-hook as nobody printed: $(cat "$E2E_DIR/nobody.out")"
  [ -z "$(card)" ] || fail "a card for another user's request"
  echo "another user: zero bytes, no card"
else
  echo "another user: not tried (needs root)"
fi

stop_orbly || fail "the app did not stop cleanly"
echo "PASS"
