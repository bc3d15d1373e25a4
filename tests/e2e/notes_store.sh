#!/usr/bin/env bash
# The notes store in the real app: the first start moves a legacy scratchpad.txt into the
# Notes folder and removes it; orbly://note?text=… through a second launch adds a note
# whose file holds the text and which index.json selects.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name must not meet another test's.
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
trap 'stop_orbly; stop_desktop; rm -rf "$E2E_DIR"' EXIT
start_display

orbly="$XDG_DATA_HOME/Orbly"
notes="$orbly/Notes"
mkdir -p "$orbly"
printf 'Shopping\n- [ ] eggs' >"$orbly/scratchpad.txt"

# The note files: "<UUID>.md".
note_files() { ls "$notes" 2>/dev/null | grep -E '^[0-9A-F-]{36}\.md$'; }

start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }
wait_until '[ "$(note_files | wc -l)" = 1 ] && [ -f "$notes/index.json" ]' 30 \
    || { ls -la "$orbly" "$notes"; fail "the legacy scratchpad was not moved into Notes"; }
[ ! -e "$orbly/scratchpad.txt" ] || fail "scratchpad.txt is still there"
first=$(note_files)
[ "$(cat "$notes/$first")" = "$(printf 'Shopping\n- [ ] eggs')" ] || fail "the moved note holds: $(cat "$notes/$first")"
echo "legacy scratchpad moved into $first"

send_urls 'orbly://note?text=Buy%20milk' || fail "the URL did not reach the app"
# Saved half a second after the change; the bound leaves room for a loaded machine.
selected_text() {
    python3 - "$notes" <<'PY'
import json, os, sys
folder = sys.argv[1]
with open(os.path.join(folder, "index.json")) as f:
    index = json.load(f)
selected = index.get("selected")
if len(index["order"]) != 2 or selected != index["order"][-1]:
    sys.exit(1)
with open(os.path.join(folder, selected + ".md"), encoding="utf-8") as f:
    sys.stdout.write(f.read())
PY
}
wait_until '[ "$(selected_text 2>/dev/null)" = "Buy milk" ]' 10 \
    || { cat "$notes/index.json"; ls "$notes"; cat "$E2E_DIR/orbly.log"; fail "the new note was not saved and selected"; }
[ "$(stat -c %a "$notes")" = 700 ] || fail "Notes is $(stat -c %a "$notes")"
for f in "$notes"/*; do
    [ "$(stat -c %a "$f")" = 600 ] || fail "$f is $(stat -c %a "$f")"
done
echo "orbly://note added a selected note holding Buy milk"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
