#!/usr/bin/env bash
# The notes store in the real app: the first start moves a legacy scratchpad.txt into the
# Notes folder and removes it; orbly://note?text=… through a second launch adds a note
# whose file holds the text and which index.json selects. Then, with ten notes: a note file
# that is not UTF-8 is kept aside whole before the note takes it repaired; a note holding
# what a text view keeps differently (a no-break space, CR LF, a lone CR, line and
# paragraph separators, a tab), typed into at its end in the notes tab, is written back
# byte for byte with the key added; and orbly://note with the notes full keeps its text on
# the clipboard and says why.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name must not meet another test's.
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
. "$here/a11y_lib.sh"
trap 'stop_orbly; stop_accessibility_bus; stop_desktop; rm -rf "$E2E_DIR"' EXIT
start_display
start_accessibility_bus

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

# Ten notes: the first holds the characters, the second is not UTF-8.
rm -rf "$notes"
mkdir -p "$notes"
special=8F1D2C3B-4A59-4687-9E0F-A1B2C3D4E5F6
broken=8F1D2C3B-4A59-4687-9E0F-A1B2C3D4E5F7
printf 'Groceries\r\nCaf\xc3\xa9\xc2\xa0au lait\rtea\xe2\x80\xa8cake\xe2\x80\xa9jam\there' >"$notes/$special.md"
printf 'Old \xff\xfe notes' >"$notes/$broken.md"
order="\"$special\",\"$broken\""
for i in 2 3 4 5 6 7 8 9; do
    other=8F1D2C3B-4A59-4687-9E0F-A1B2C3D4E50$i
    printf 'note %s' "$i" >"$notes/$other.md"
    order="$order,\"$other\""
done
printf '{"order":[%s],"selected":"%s","version":1}' "$order" "$special" >"$notes/index.json"
cp "$notes/$special.md" "$E2E_DIR/special.md"
cp "$notes/$broken.md" "$E2E_DIR/broken.md"

start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }
cmp -s "$notes/$broken.md.corrupt" "$E2E_DIR/broken.md" || fail "the file that is not UTF-8 was not kept aside whole"
[ "$(cat "$notes/$broken.md")" = "$(printf 'Old \xef\xbf\xbd\xef\xbf\xbd notes')" ] || fail "the repaired note holds: $(cat "$notes/$broken.md")"
wait_for_log "message shown for 8 s" 30 || fail "keeping a note file aside was not said"
echo "a note file that is not UTF-8 is kept aside whole and said"

lines=$(log_lines)
send_urls 'orbly://open/notes' || fail "the open link did not reach the app"
wait_for_log "presentation expanded" 30 "$lines" || fail "orbly://open/notes did not open the panel"
wait_until 'find_control "Groceries" focused' 40 || fail "the note's editor did not take the keyboard"
xdotool key ctrl+End type x
# Saved half a second after the key; the bound leaves room for a loaded machine.
wait_until "cat '$E2E_DIR/special.md' - <<<x | head -c -1 | cmp -s - '$notes/$special.md'" 20 \
    || { od -c "$notes/$special.md" | head; fail "the edited note was not written back byte for byte"; }
echo "a key typed at the end of the note leaves every other byte as it was"

# Full: the link's text goes onto the clipboard, no note is added, and the notch says why
# once the panel closes.
lines=$(log_lines)
send_urls 'orbly://note?text=Buy%20milk%20later' || fail "the URL did not reach the app"
wait_until '[ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null)" = "Buy milk later" ]' 20 \
    || fail "the refused note's text is not on the clipboard"
[ "$(note_files | wc -l)" = 10 ] || fail "a note was added to a full book"
send_urls 'orbly://close' || fail "the close link did not reach the app"
wait_for_log "message shown for 5 s" 30 "$lines" || fail "the refusal was not said"
echo "orbly://note with ten notes keeps the text on the clipboard and says why"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
