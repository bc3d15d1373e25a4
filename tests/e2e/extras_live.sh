#!/usr/bin/env bash
# The translation and statistics cards with their real backends on an X display of their
# own: "The house is big." on the clipboard (xclip) goes to Spanish through apertium and
# libexttextcat, Japanese has no pair; the /proc sampler's first full glance comes within
# three seconds of its first sample with the machine's memory and the root file system's size.
#
#   extras_live.sh BUILD
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
. "$here/clipboard_lib.sh"
e2e_sandbox
cleanup() {
    for p in "${XCLIP_PIDS[@]}"; do kill "$p" 2>/dev/null; done
    wait "${XCLIP_PIDS[@]}" 2>/dev/null
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display 1280x800
live="$build/tests/bin/e2e_extras_live"

copy "The house is big."
wait_until '[ "$(clip)" = "The house is big." ]' 20 || fail "xclip did not take the clipboard"

out="$E2E_DIR/es.out"
timeout 90 "$live" translate es >"$out" 2>"$E2E_DIR/es.err" || { cat "$out" "$E2E_DIR/es.err"; fail "translate es ended badly"; }
grep -q '^phase translating$' "$out" || { cat "$out"; fail "the job never translated"; }
grep -q '^phase done$' "$out" || { cat "$out"; fail "the job did not reach done"; }
grep -q '^result .*casa' "$out" || { cat "$out"; fail "no 'casa' in the translation"; }
grep -qx 'source English' "$out" || { cat "$out"; fail "the source is not English"; }
grep -qx 'title English → Spanish' "$out" || { cat "$out"; fail "the card's title is wrong"; }

out="$E2E_DIR/ja.out"
timeout 90 "$live" translate ja >"$out" 2>"$E2E_DIR/ja.err" || { cat "$out" "$E2E_DIR/ja.err"; fail "translate ja ended badly"; }
grep -qx "message This language pair isn't available on this computer." "$out" || { cat "$out"; fail "no pair text for Japanese"; }
grep -q '^phase translating$' "$out" && fail "Japanese was translated"

out="$E2E_DIR/stats.out"
timeout 90 "$live" stats >"$out" 2>"$E2E_DIR/stats.err" || { cat "$out" "$E2E_DIR/stats.err"; fail "stats ended badly"; }
read -r _ seconds cpu memory disk <<<"$(grep '^glance ' "$out")"
[ -n "${disk:-}" ] || { cat "$out"; fail "no glance"; }
awk -v s="$seconds" -v limit=$((3 * ${ORBLY_E2E_WAIT_SCALE:-1})) 'BEGIN { exit !(s <= limit) }' \
    || fail "the first full glance took $seconds s"
awk -v c="$cpu" 'BEGIN { exit !(c >= 0 && c <= 1) }' || fail "cpu $cpu is outside 0…1"
mem_kb=$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo)
[ "$memory" = $((mem_kb * 1024)) ] || fail "memory total $memory, MemTotal is $mem_kb kB"
size=$(df -B1 --output=size / | tail -1 | tr -d ' ')
[ "$disk" = "$size" ] || fail "disk total $disk, df says $size"
echo PASS
