#!/usr/bin/env bash
# The shelf in the real app: AddFilesToShelf on the session bus parks two files of the
# user's own in order (shelf.json); a parked file deleted is gone from shelf.json once the
# panel has opened and closed; the text of a web address dragged onto the notch becomes a
# link file in "Shelf Output" that holds the address; a drag that brings no data is refused.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own: the app's single-instance name must not meet another test's.
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
bin="$build/tests/bin"
DRAG_PID=
cleanup() {
    stop_orbly
    [ -n "$DRAG_PID" ] && kill "$DRAG_PID" 2>/dev/null
    rm -rf "$E2E_DIR"
    stop_desktop
}
trap cleanup EXIT
start_display

# The user's files live in a home outside the temporary folder (files under that one would
# be copied into "Shelf Output" rather than parked where they are).
export HOME="$E2E_DIR/home" TMPDIR="$E2E_DIR/tmp"
mkdir -p "$HOME/Documents" "$TMPDIR"
echo "first" >"$HOME/Documents/one.txt"
echo "second" >"$HOME/Documents/two words.txt"
shelf="$XDG_DATA_HOME/Orbly/shelf.json"
output="$XDG_DATA_HOME/Orbly/Shelf Output"

# The paths shelf.json lists, one a line, in order.
shelf_paths() {
    python3 - "$shelf" <<'PY'
import json, sys
try:
    with open(sys.argv[1]) as f:
        document = json.load(f)
except (OSError, ValueError):
    sys.exit(0)
items = document["items"] if isinstance(document, dict) else document
for item in items:
    print(item["path"])
PY
}

xdotool mousemove 10 700
start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }
panel=$(panel_window)
read -r px py pw ph _ < <(window_facts "$panel")
cx=$((px + pw / 2))

actions=(gdbus call --session --dest app.corvana.orbly --object-path /app/corvana/orbly/Actions)
"${actions[@]}" --method app.corvana.orbly.Actions.AddFilesToShelf \
    "['$HOME/Documents/one.txt', '$HOME/Documents/two words.txt']" >/dev/null \
    || { cat "$E2E_DIR/orbly.log"; fail "AddFilesToShelf failed"; }
expected=$(printf '%s\n%s' "$HOME/Documents/one.txt" "$HOME/Documents/two words.txt")
wait_until '[ "$(shelf_paths)" = "$expected" ]' 10 \
    || { cat "$shelf"; cat "$E2E_DIR/orbly.log"; fail "shelf.json does not list both files in order"; }
[ "$(stat -c %a "$shelf")" = 600 ] || fail "shelf.json is $(stat -c %a "$shelf")"
echo "AddFilesToShelf: both files parked in order"

# A file deleted meanwhile goes at the prune that follows the panel's closing.
rm "$HOME/Documents/one.txt"
send_urls 'orbly://open' || fail "orbly://open did not reach the app"
sleep 0.3
send_urls 'orbly://close' || fail "orbly://close did not reach the app"
wait_until '[ "$(shelf_paths)" = "$HOME/Documents/two words.txt" ]' 5 \
    || { cat "$shelf"; fail "the deleted file is still on the shelf"; }
echo "prune: the deleted file left the shelf"

# A web address dragged as text onto the notch, dropped in the open panel.
link="https://example.org/docs/page.html"
"$bin/e2e_drag_source" "$link" text >"$E2E_DIR/drag.log" 2>&1 &
DRAG_PID=$!
n=$(log_lines)
drag_file_to "$E2E_DIR/drag.log" "$cx" 16
wait_for_log "opened on tab shelf" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "a text drag did not open the Shelf tab"; }
release_drag_at "$E2E_DIR/drag.log" "$cx" 60
wait_until "grep -q 'drag ended' '$E2E_DIR/drag.log'" 30 || fail "the drag did not end"
answer=$(grep 'drag ended' "$E2E_DIR/drag.log")
[ "$answer" = "drag ended: dropped" ] || { cat "$E2E_DIR/drag.log" "$E2E_DIR/orbly.log"; fail "the text drop: $answer"; }
finished=$(drop_finished "$E2E_DIR/drag.log") || { cat "$E2E_DIR/drag.log" "$E2E_DIR/orbly.log"; fail "the app did not finish the text drop"; }
[ "$finished" = "finished accept" ] || { cat "$E2E_DIR/orbly.log"; fail "the text drop: $finished"; }
kill "$DRAG_PID"; wait "$DRAG_PID" 2>/dev/null; DRAG_PID=
webloc="$output/example.org – page.webloc"
wait_until '[ -f "$webloc" ]' 10 || { ls -la "$output"; cat "$E2E_DIR/orbly.log"; fail "no link file in Shelf Output"; }
read_back=$(python3 -c 'import plistlib, sys; print(plistlib.load(open(sys.argv[1], "rb"))["URL"])' "$webloc") \
    || fail "the link file is no property list"
[ "$read_back" = "$link" ] || fail "the link file holds $read_back"
[ "$(stat -c %a "$webloc")" = 600 ] || fail "the link file is $(stat -c %a "$webloc")"
wait_until 'shelf_paths | grep -qxF "$webloc"' 10 || { cat "$shelf"; fail "the link file is not on the shelf"; }
echo "drop: the dragged address became $(basename "$webloc")"

# A drag whose text is empty brings nothing: the app refuses it rather than take a drop
# that adds nothing, and the shelf stays as it was.
before=$(shelf_paths)
"$bin/e2e_drag_source" "" text >"$E2E_DIR/drag.log" 2>&1 &
DRAG_PID=$!
n=$(log_lines)
drag_file_to "$E2E_DIR/drag.log" "$cx" 16
wait_for_log "opened on tab shelf" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "an empty text drag did not open the Shelf tab"; }
release_drag_at "$E2E_DIR/drag.log" "$cx" 60
finished=$(drop_finished "$E2E_DIR/drag.log") || { cat "$E2E_DIR/drag.log" "$E2E_DIR/orbly.log"; fail "the app did not finish the empty drop"; }
[ "$finished" = "finished refuse" ] || { cat "$E2E_DIR/orbly.log"; fail "the empty drop: $finished"; }
kill "$DRAG_PID"; wait "$DRAG_PID" 2>/dev/null; DRAG_PID=
grep -q "a drop brought no data" "$E2E_DIR/orbly.log" || fail "the refusal was not logged"
[ "$(shelf_paths)" = "$before" ] || { cat "$shelf"; fail "the empty drop changed the shelf"; }
echo "drop: an empty text was refused"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
