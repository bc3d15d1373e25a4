#!/usr/bin/env bash
# A note of 10,000 lines (about 93 KB, under the notes' limit) in the real app's notes tab:
# keys typed as soon as the open panel has the keyboard, while the note is still opening,
# all land in its editor, at its end, and the note is written back whole with them.
# (Opening took seconds, the panel answering nothing, and the keys typed meanwhile landed
# at the note's start; later the first keys, typed before the editor was made, were lost.)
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
export LC_ALL=C.UTF-8

id=7D1E2F30-4A5B-4C6D-8E9F-0A1B2C3D4E5F
notes="$XDG_DATA_HOME/Orbly/Notes"
mkdir -p "$notes"
/usr/bin/python3 - "$notes/$id.md" <<'PY'
import sys
words = ["agenda", "budget", "Zürich", "résumé", "naïve", "idée", "日程", "会議", "дом", "موعد",
         "👍", "🚀", "release", "customer", "Straße", "follow-up", "νέο", "ok", "café", "to"]
lines = []
state = 7
for n in range(10000):
    state = (state * 1103515245 + 12345) % 2**32
    word = words[(state >> 16) % len(words)]
    lines.append(["## " + word, "- [14:%02d] %s" % (n % 60, word), "- " + word, "- [ ] " + word,
                  "- [x] " + word, "**%s**" % word, word, word, word, ""][n % 10])
lines[0] = "Long notes"
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("\n".join(lines))
PY
printf '{"order":["%s"],"selected":"%s","version":1}' "$id" "$id" >"$notes/index.json"
cp "$notes/$id.md" "$E2E_DIR/before.md"
size=$(stat -c %s "$E2E_DIR/before.md")
[ "$size" -gt 90000 ] && [ "$size" -lt 100000 ] || fail "the note is $size bytes"

start_orbly
wait_until '[ -n "$(panel_window)" ]' 30 || { cat "$E2E_DIR/orbly.log"; fail "no notch window"; }
lines=$(log_lines)
send_urls 'orbly://open/notes' || fail "the open link did not reach the app"
wait_for_log "presentation expanded" 30 "$lines" || fail "orbly://open/notes did not open the panel"
# Typed as soon as the panel holds the keyboard, while the note may still be opening.
panel=$(panel_window)
wait_until '[ "$(printf 0x%x "$(xdotool getwindowfocus 2>/dev/null || echo 0)")" = "$(printf 0x%x "$panel")" ]' 30 \
    || fail "the open panel did not take the keyboard"
xdotool type --delay 20 ' typed at once'
find_control "Long notes" focused || fail "the note's editor does not have the keyboard"
wait_until "{ cat '$E2E_DIR/before.md'; printf ' typed at once'; } | cmp -s - '$notes/$id.md'" 30 \
    || { head -c 60 "$notes/$id.md" | od -c | head -3; tail -c 60 "$notes/$id.md" | od -c | tail -4;
         fail "the typed keys did not all land at the note's end"; }
echo "keys typed into a 10,000-line note as it opens land at its end; the note is written back whole"

stop_orbly || fail "Orbly did not exit cleanly"
