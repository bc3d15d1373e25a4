#!/usr/bin/env bash
# The real app at start removes outputs in "Shelf Output" older than a week, except one a
# pebble shows and a folder that holds a parked file; newer outputs stay.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
e2e_sandbox
. "$here/desktop_lib.sh"
cleanup() {
    stop_orbly
    rm -rf "$E2E_DIR"
    stop_desktop
}
trap cleanup EXIT
start_display

output="$XDG_DATA_HOME/Orbly/Shelf Output"
mkdir -p "$output/Unzipped"
echo old >"$output/old.png"
echo parked >"$output/parked.png"
echo inside >"$output/Unzipped/inside.txt"
echo new >"$output/new.png"
echo week >"$output/a week.png"
old=$(date -d '8 days ago' '+%Y%m%d%H%M.%S')
touch -t "$old" "$output/old.png" "$output/parked.png" "$output/Unzipped"
touch -d '6 days ago' "$output/a week.png"
python3 - "$XDG_DATA_HOME/Orbly/shelf.json" "$output/parked.png" "$output/Unzipped/inside.txt" <<'PY'
import json, sys, uuid
items = [{"id": str(uuid.uuid4()).upper(), "path": p, "addedAt": "2026-01-01T00:00:00Z"} for p in sys.argv[2:]]
with open(sys.argv[1], "w") as f:
    json.dump({"version": 1, "items": items}, f)
PY

start_orbly
wait_until '[ ! -e "$output/old.png" ]' 30 || { ls -la "$output"; cat "$E2E_DIR/orbly.log"; fail "the old output is still there"; }
for kept in parked.png Unzipped/inside.txt new.png "a week.png"; do
    [ -e "$output/$kept" ] || fail "$kept was removed"
done
echo "sweep: the old output went, parked and new ones stayed"

stop_orbly || fail "Orbly did not exit cleanly"
echo ok
