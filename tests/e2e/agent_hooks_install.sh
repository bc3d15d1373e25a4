#!/usr/bin/env bash
# Installing the agent hooks end to end under openbox: the installer writes Claude Code's
# settings.json, the manifest and "agentHooksActive" into a temporary home; the running app
# follows and opens its socket; the PermissionRequest command the file now holds, run as
# Claude Code runs it (sh -c) with a real payload, shows the approval card, and Allow comes
# back through it. Uninstalling the last agent removes the file and the socket.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
export ATSPI_WINDOW="Coding Agents"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
e2e_sandbox
# The agents' files live in a home of the test's own, never the caller's.
export HOME="$E2E_DIR/home"
mkdir -p "$HOME"
HOOK_PID=
trap '[ -z "$HOOK_PID" ] || kill "$HOOK_PID" 2>/dev/null; stop_orbly; stop_accessibility_bus; stop_desktop; rm -rf "$E2E_DIR"' EXIT
start_desktop openbox
start_accessibility_bus

installer="$build/tests/bin/e2e_agent_hooks"
hook=$(readlink -f "$build/libexec/orbly/orbly-hook")
claude="$HOME/.claude/settings.json"
manifest="$XDG_DATA_HOME/Orbly/Agent Hooks/installed.json"
settings_file="$XDG_CONFIG_HOME/Orbly/settings.json"
socket="$XDG_RUNTIME_DIR/Orbly/orbly.sock"
allow_output='{"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}}'

start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }
# With no install recorded the app stores false and keeps no socket.
wait_until "grep -qs '\"agentHooksActive\" : false' '$settings_file'" 30 || fail "agentHooksActive not stored at start"
[ ! -e "$socket" ] || fail "a socket before any install"
echo "start: no hooks, no socket"

"$installer" install claude "$hook" >"$E2E_DIR/install.out" 2>&1 || fail "install: $(cat "$E2E_DIR/install.out")"
grep -q '^backup none$' "$E2E_DIR/install.out" || fail "a backup of a file that did not exist"
[ -f "$claude" ] && [ "$(stat -c %a "$claude")" = 600 ] || fail "no settings.json 0600"
[ "$(stat -c %a "$HOME/.claude")" = 700 ] || fail ".claude is not 0700"
grep -q '"claude"' "$manifest" || fail "no claude entry in the manifest"
grep -q '"agentHooksActive" : true' "$settings_file" || fail "agentHooksActive not written"
wait_until "[ -S '$socket' ]" 30 || { tail -20 "$E2E_DIR/orbly.log"; fail "the app did not open orbly.sock"; }
echo "install: settings.json, manifest and agentHooksActive written; the app opened its socket"

# The command as Claude Code would run it, from the file the install wrote.
command=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["hooks"]["PermissionRequest"][0]["hooks"][0]["command"])' "$claude") \
    || fail "no PermissionRequest command"
case "$command" in *"$hook"*) ;; *) fail "the command does not run $hook: $command" ;; esac
payload='{"session_id":"e2e-install","transcript_path":"/tmp/t.jsonl","cwd":"/home/dev/projects/shop","permission_mode":"default","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"make test","description":"Run the tests"}}'
(printf '%s' "$payload" | timeout 150 sh -c "$command" >"$E2E_DIR/hook.out" 2>&1; echo $? >"$E2E_DIR/hook.rc") &
HOOK_PID=$!
wait_until 'find_control "Claude Code · shop" >/dev/null' 60 || { tail -20 "$E2E_DIR/orbly.log"; fail "no approval card"; }
find_control "Details: make test" >/dev/null || fail "no preview on the card"
click_control "Allow" || fail "no Allow button"
wait_until "[ -s '$E2E_DIR/hook.rc' ]" 30 || fail "the hook did not finish after Allow"
HOOK_PID=
[ "$(cat "$E2E_DIR/hook.rc")" = 0 ] || fail "the hook exited $(cat "$E2E_DIR/hook.rc")"
[ "$(cat "$E2E_DIR/hook.out")" = "$allow_output" ] || fail "Allow printed: $(cat "$E2E_DIR/hook.out")"
echo "the installed command: card shown, Allow printed"

"$installer" uninstall claude "$hook" >"$E2E_DIR/uninstall.out" 2>&1 || fail "uninstall: $(cat "$E2E_DIR/uninstall.out")"
backup=$(sed -n 's/^backup //p' "$E2E_DIR/uninstall.out")
[ -f "$backup" ] || fail "no backup of the file the install created"
[ ! -e "$claude" ] || fail "settings.json stayed after uninstalling the install that created it"
grep -q '"agentHooksActive" : false' "$settings_file" || fail "agentHooksActive not false"
wait_until "[ ! -e '$socket' ]" 30 || fail "orbly.sock stayed"
echo "uninstall: file removed after its backup, socket gone"

stop_orbly || fail "the app did not stop cleanly"
echo "PASS"
