#!/usr/bin/env bash
# What the resident app holds: its proportional set size (total and anonymous, from
# /proc/<pid>/smaps_rollup) and its thread count at idle (8 s after start), after 20 and
# after 200 open/close cycles of the notch panel (each opened on the next tab by an
# orbly://open/<tab> link and closed with the panel's hot key, Control-Alt-N), after 50
# copies (text, links, colours, 10 PNG images, 10 secrets marked for password managers) and
# 60 s after those, and 35 s after the last cycle (the closed panel has released its views
# then); its CPU ticks over 20 s of idle (/proc/<pid>/stat), and which heavy libraries idle
# use never touches are mapped. When `copyq` is on PATH, CopyQ runs beside
# the app on the same display and its figures for the same copies are printed too (its main
# process and all of its processes).
#
# It runs the real app on an X server (Xvfb), a private session bus (the tests' bus
# configuration) and data folders of its own, with the software Qt Quick renderer. PSS
# divides each shared page among the processes that map it, so on a machine where other Qt
# programs run the total moves with them; "private" (pages this process alone maps) and
# "anon" do not.
#
#   bench/notch/footprint.sh [--under "COMMAND"] [--until idle|20] [build dir]
#
# --under  runs the app under a tool, e.g. --under "heaptrack -o /tmp/orbly-heap" (the
#          figures then include the tool's own cost); at the end the app is killed, so
#          heaptrack's "leaked" is what the app held at that point
# --until  ends the run after the idle figures or after 20 cycles
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
under=
until=
while [ $# -gt 0 ]; do
    case $1 in
        --under) under=$2; shift 2 ;;
        --until) until=$2; shift 2 ;;
        *) break ;;
    esac
done
build=$(realpath "${1:-build}")

if [ -z "${ORBLY_BENCH_BUS:-}" ]; then
    # A build tree is brought up to date; a folder with the programs alone (bin/Orbly,
    # tests/bin/e2e_clipboard) is measured as it is.
    if [ -f "$build/CMakeCache.txt" ]; then
        cmake --build "$build" --target Orbly orbly-text-recognizer e2e_clipboard >/dev/null
    fi
    ORBLY_BENCH_BUS=1 exec dbus-run-session --config-file="$root/tests/support/dbus/session.conf" -- \
        bash "$0" --under "$under" --until "$until" "$build" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

work=$(mktemp -d)
pids=()
cleanup() {
    # Under a tool the app is killed outright, so that the tool records what it holds now
    # rather than what an orderly exit leaves.
    [ -z "$under" ] || [ -z "${orbly:-}" ] || kill -KILL "$orbly" 2>/dev/null || true
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QUICK_BACKEND=software

Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -noreset 5>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
xdotool mousemove 10 900

log="$work/orbly.log"
# shellcheck disable=SC2086 # the tool's command is split into its words
QT_LOGGING_RULES="app.corvana.orbly.notch.debug=true" $under "$build/bin/Orbly" >"$log" 2>&1 &
orbly=$!
pids+=($orbly)

copyq_pid=
if command -v copyq >/dev/null; then
    copyq >"$work/copyq.log" 2>&1 &
    copyq_pid=$!
    pids+=($copyq_pid)
fi

fail() { echo "footprint: $*" >&2; exit 1; }
# Waits (up to $2 seconds, 60 by default) until the command in $1 succeeds.
wait_until() {
    for _ in $(seq $((${2:-60} * 10))); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}
log_count() { grep -c -- "$1" "$log" || true; }

# A process and every process below it.
family() {
    local child
    echo "$1"
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do family "$child"; done
}
field_kib() { awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
# "PSS anonymous private threads" of process $1, or "- - -" when it is gone.
figures() {
    [ -r "/proc/$1/smaps_rollup" ] || { echo "- - - -"; return; }
    echo "$(mib "$(field_kib "$1" Pss)") $(mib "$(field_kib "$1" Pss_Anon)")" \
        "$(mib $(($(field_kib "$1" Private_Clean) + $(field_kib "$1" Private_Dirty))))" \
        "$(awk '/^Threads:/ {print $2}' "/proc/$1/status")"
}
copyq_figures() {
    [ -n "$copyq_pid" ] && [ -d "/proc/$copyq_pid" ] || return 0
    local total=0 count=0 p
    for p in $(family "$copyq_pid"); do
        total=$((total + $(field_kib "$p" Pss))) count=$((count + 1))
    done
    printf '   CopyQ %6s MiB main, %6s MiB in %d processes' "$(mib "$(field_kib "$copyq_pid" Pss)")" "$(mib "$total")" "$count"
}
header() {
    printf '%-34s %9s %9s %12s %8s   %s\n' state "PSS MiB" "anon MiB" "private MiB" threads target
}
row() {
    local f
    read -r -a f <<<"$(figures "$orbly")"
    printf '%-34s %9s %9s %12s %8s   %s%s\n' "$1" "${f[0]}" "${f[1]}" "${f[2]}" "${f[3]}" "$2" "$(copyq_figures)"
    last_pss_kib=$(field_kib "$orbly" Pss)
}

wait_until "[ \$(log_count 'panel placed') -ge 1 ]" || fail "the app did not place its panel"
# Under a tool the app is a process below the one started.
if [ -n "$under" ]; then
    for p in $(family "$orbly"); do
        [ "$(cat "/proc/$p/comm" 2>/dev/null)" = Orbly ] && orbly=$p
    done
    pids+=($orbly)
fi
sleep 8
header
row "idle, 8 s after start" "PSS ≤ 40 MB, threads ≤ 12"
idle_kib=$last_pss_kib
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
before=$(ticks "$orbly")
sleep 20
printf '%-34s %9s ticks   %s\n' "idle CPU over 20 s" "$(($(ticks "$orbly") - before))" "0"
mapped=()
for library in libtesseract liblept libcurl libgnutls libcrypto libssl libarchive librtmp libldap; do
    grep -q "/$library[.-]" "/proc/$orbly/maps" && mapped+=("$library")
done
printf '%-34s %s\n' "heavy libraries mapped at idle" "${mapped[*]:-none}"
[ "$until" = idle ] && exit 0

tabs=(home shelf clipboard calendar timers scratchpad)
for ((cycle = 1; cycle <= 200; cycle++)); do
    opened=$(log_count "presentation expanded") closed=$(log_count "presentation collapsed")
    timeout 30 "$build/bin/Orbly" "orbly://open/${tabs[(cycle - 1) % ${#tabs[@]}]}" || fail "the link did not reach the app"
    wait_until "[ \$(log_count 'presentation expanded') -gt $opened ]" || fail "cycle $cycle: the panel did not open"
    sleep 0.5
    xdotool key ctrl+alt+n
    wait_until "[ \$(log_count 'presentation collapsed') -gt $closed ]" || fail "cycle $cycle: the panel did not close"
    sleep 0.3
    case $cycle in
        20) row "after 20 cycles" "PSS ≤ 50 MB"; twenty_kib=$last_pss_kib
            [ "$until" = 20 ] && exit 0 ;;
        200) row "after 200 cycles" "≤ 2 MB above 20 cycles"
             printf '%-34s %9s KiB\n' "200 cycles − 20 cycles" "$((last_pss_kib - twenty_kib))" ;;
    esac
done
# The closed panel releases its views 30 s after closing (NotchContentSlot.keepFor).
sleep 35
row "35 s after the last cycle" "views released"

# 50 copies as a day brings them: text and links in several scripts, colours, screenshots,
# and secrets from a password manager (offered with its hint, as such managers do).
texts=(
    "Réunion déplacée à 14 h 30 — salle Hélène-Boucher"
    "Grüße aus Zürich, bis Donnerstag! 🚆"
    "東京の会議は午後三時に始まります"
    "Встреча перенесена на пятницу"
    "مرحبا، سأصل بعد عشر دقائق"
    "naïve café crème brûlée — 3,50 €"
    "TODO: résumé → PDF, envoyer à Zoë 📎"
    "ok 👍🏽 see you at the Ångström lab"
    "git commit -m \"Corrige l'accès aux données\""
    "Straße 12, 80331 München · Tel. +49 89 1234567"
)
links=(
    "https://example.org/articles/café-au-lait"
    "https://ja.example.org/wiki/東京"
    "https://example.com/search?q=crème+brûlée&lang=fr"
    "https://example.net/ru/новости/2026"
    "https://git.example.org/orbly/merge_requests/1234#note_56"
    "https://maps.example.org/?q=Zürich+HB"
    "https://example.org/emoji/🎉"
    "mailto:zoë@example.org"
    "https://docs.example.org/guide/überblick.html"
    "https://example.org/a/b/c?utm_source=newsletter&utm_medium=email"
)
colours=("#3366cc" "#ff8800" "#00aa55" "rgb(12, 34, 56)" "#abc" "#fafafa" "hsl(210, 50%, 40%)" "#123456" "#c0ffee" "#e91e63")
copy_text() {
    printf '%s' "$1" | timeout 20 xclip -selection clipboard -loops 0 >/dev/null 2>&1 &
    sleep 0.4
}
images="$XDG_DATA_HOME/Orbly/Clipboard Images"
for i in $(seq 0 9); do
    copy_text "${texts[i]}"
    copy_text "${links[i]}"
    copy_text "${colours[i]}"
    convert -size "$((960 + i * 64))x$((600 + i * 40))" "gradient:#fdfcfb-#3a6ea5" -font DejaVu-Sans \
        -pointsize 40 -fill black -annotate +60+120 "${texts[i]}" "$work/shot$i.png"
    timeout 20 xclip -selection clipboard -t image/png -loops 0 -i "$work/shot$i.png" >/dev/null 2>&1 &
    sleep 0.6
    "$build/tests/bin/e2e_clipboard" own "pässwörd-$i-$(head -c 12 /dev/urandom | base64)" x-kde-passwordManagerHint \
        >"$work/owner.log" 2>&1 &
    owner=$!
    wait_until "grep -q '^owning' '$work/owner.log' 2>/dev/null" || fail "the secret's owner did not start"
    sleep 0.4
    kill "$owner"; wait "$owner" 2>/dev/null || true
done
wait_until "[ \$(ls \"$images\" 2>/dev/null | wc -l) -ge 10 ]" || fail "the images were not all kept"
# Text in the images is read one image at a time by a helper program below the app: done
# when none is left.
wait_until "! ps -o comm= --ppid $orbly | grep -q '^orbly-text-reco'" 600 || fail "text recognition did not end"
sleep 2
row "after 50 copies" "PSS ≤ 50 MB"
sleep 60
row "60 s after the copies" "within 5 MB of idle"
printf "%-34s %9s KiB\n" "60 s after the copies − idle" "$(( last_pss_kib - idle_kib ))"
