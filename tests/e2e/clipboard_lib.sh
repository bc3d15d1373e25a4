# The X clipboard for the end-to-end scripts (after lib.sh and e2e_sandbox, on the
# script's display).

XCLIP_PIDS=()

# Copies the text to CLIPBOARD as an app would: xclip owns it until another copy takes
# it over. XCLIP_PIDS are what the caller stops.
copy() {
    printf '%s' "$1" | timeout 20 xclip -selection clipboard -loops 0 >/dev/null 2>&1 &
    XCLIP_PIDS+=($!)
}

# What CLIPBOARD holds now.
clip() { timeout 5 xclip -selection clipboard -o 2>/dev/null; }

# Whether the history file $1 holds the text $2 among its strings.
history_holds() {
    /usr/bin/python3 - "$1" "$2" <<'PY'
import json, sys
def strings(v):
    if isinstance(v, str):
        yield v
    elif isinstance(v, dict):
        for x in v.values():
            yield from strings(x)
    elif isinstance(v, list):
        for x in v:
            yield from strings(x)
try:
    data = json.load(open(sys.argv[1], encoding="utf-8"))
except (OSError, ValueError):
    sys.exit(1)
sys.exit(0 if sys.argv[2] in strings(data) else 1)
PY
}
