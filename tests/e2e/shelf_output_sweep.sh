#!/usr/bin/env bash
# The real app's start-up sweep of "Shelf Output" judges an output by when the app put it
# there (its change time), never by a modification date an unzip or a move carried over:
# outputs placed just now with dates of a month ago stay. Run a week and a day ahead
# (libfaketime), it removes what is not parked and keeps a parked file and a folder that
# holds one; with a shelf file it cannot read (set aside), it removes nothing at all.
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
faketime_library=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
[ -n "$faketime_library" ] || fail "no libfaketime (the faketime package)"

output="$XDG_DATA_HOME/Orbly/Shelf Output"
shelf="$XDG_DATA_HOME/Orbly/shelf.json"
mkdir -p "$output/Unzipped"
echo old >"$output/old.png"
echo parked >"$output/parked.png"
echo inside >"$output/Unzipped/inside.txt"
echo unzipped >"$output/Photos from 2019 – été.jpg"
# Dates of a month ago, as an unzip restores them and a move keeps them.
touch -d '30 days ago' "$output/old.png" "$output/parked.png" "$output/Unzipped" "$output/Photos from 2019 – été.jpg"
write_shelf() {
    python3 - "$shelf" "$output/parked.png" "$output/Unzipped/inside.txt" <<'PY'
import json, sys, uuid
items = [{"id": str(uuid.uuid4()).upper(), "path": p, "addedAt": "2026-01-01T00:00:00Z"} for p in sys.argv[2:]]
with open(sys.argv[1], "w") as f:
    json.dump({"version": 1, "items": items}, f)
PY
}
# Fails unless every name after the first argument (what the case is) is still there.
kept() {
    local case=$1 name
    shift
    for name in "$@"; do
        [ -e "$output/$name" ] || fail "$name was removed ($case)"
    done
}
# Starts the app ($1: how far ahead its clock runs, or nothing) and waits for its sweep.
start_and_sweep() {
    local n
    n=$(log_lines 2>/dev/null || echo 0)
    if [ -n "$1" ]; then
        # The files keep the times the kernel gave them (libfaketime would move those too).
        LD_PRELOAD="$faketime_library" FAKETIME="$1" NO_FAKE_STAT=1 start_orbly
    else
        start_orbly
    fi
    wait_for_log "output sweep:" 60 "$n" || { cat "$E2E_DIR/orbly.log"; fail "no output sweep"; }
}
touch "$E2E_DIR/orbly.log"

# Today: everything was placed just now, whatever its date says.
write_shelf
start_and_sweep ""
kept "placed just now" old.png parked.png Unzipped/inside.txt "Photos from 2019 – été.jpg"
stop_orbly || fail "Orbly did not exit cleanly"
echo "sweep: outputs placed just now stay, whatever their modification dates"

# A shelf file that does not decode, a week and a day later: it is set aside and nothing goes.
echo '{"version": 1, "items": [' >"$shelf"
start_and_sweep "+8d"
[ -e "$shelf.corrupt" ] || fail "the broken shelf file was not set aside"
kept "with the shelf set aside" old.png parked.png Unzipped/inside.txt "Photos from 2019 – été.jpg"
stop_orbly || fail "Orbly did not exit cleanly"
echo "sweep: with the shelf file set aside, nothing was removed"

# A week and a day later with the shelf read: only what is parked stays.
rm -f "$shelf" "$shelf.corrupt"
write_shelf
start_and_sweep "+8d"
kept "a week later" parked.png Unzipped/inside.txt
for gone in old.png "Photos from 2019 – été.jpg"; do
    [ ! -e "$output/$gone" ] || fail "$gone is still there a week later"
done
stop_orbly || fail "Orbly did not exit cleanly"
echo "sweep: a week later the unparked outputs went, the parked ones stayed"
echo ok
