#!/usr/bin/env bash
# What the resident app holds on a desktop of its own (Xvfb, openbox, dunst, PulseAudio and
# Evolution Data Server on a private session bus), started as the user starts it (no
# renderer forced): at idle (60 s after start), after 20 open/close cycles of the notch
# panel over every tab (each opened by an orbly://open/<tab> link and closed with the
# panel's hot key, Control-Alt-N; the calendar tab reads the data server), after 50 copies
# (text, links, colours, 10 PNG screenshots whose text is recognised, 10 secrets marked for
# password managers), optionally after 200 cycles, and two minutes after the last use.
# Each row gives, for the app's main process and for it with its children (helpers such as
# orbly-text-recognizer), the session PSS (pages divided among this desktop's processes
# only, from /proc/PID/pagemap: what a user whose desktop runs one Orbly sees), the
# kernel's machine-wide PSS and the RSS, and the main process's threads; CopyQ's figures
# (main / with children) beside when `copyq` is on PATH, run on the same desktop with the
# same copies. Also: CPU ticks over 20 s of idle and which heavy libraries are mapped at
# idle. Session PSS needs root (frame numbers); without, that column shows "-".
#
#   bench/notch/footprint.sh [--under "COMMAND"] [--until idle|20] [--long] [build dir]
#
# --under  runs the app under a tool, e.g. --under "heaptrack -o /tmp/orbly-heap" (the
#          figures then include the tool's own cost); at the end the app is killed, so
#          heaptrack's "leaked" is what the app held at that point
# --until  ends the run after the idle figures or after 20 cycles
# --long   adds 180 more cycles (the row "after 200 cycles" and its growth over 20)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
under=
until=
long=
while [ $# -gt 0 ]; do
    case $1 in
        --under) under=$2; shift 2 ;;
        --until) until=$2; shift 2 ;;
        --long) long=1; shift ;;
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
    # The tests' bus, with Debian's Evolution Data Server services beside its own.
    status=0
    ORBLY_BENCH_BUS=1 "$root/tests/support/dbus/eds_session_bus" \
        bash "$0" --under "$under" --until "$until" ${long:+--long} "$build" \
        2> >(grep -v 'Failed to set fd limit' >&2) || status=$?
    exit "$status"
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
export LC_ALL=C.UTF-8 LANG=C.UTF-8 GSETTINGS_BACKEND=memory
# The renderer is the app's choice (or the environment's, as for a user who sets one).

Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -noreset 5>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
xdotool mousemove 10 900
# The desktop a user has: a window manager, a notification daemon and a sound server.
openbox >/dev/null 2>&1 &
pids+=($!)
dunst >/dev/null 2>&1 &
pids+=($!)
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --load=module-null-sink --load=module-native-protocol-unix >/dev/null 2>&1 &
pids+=($!)
wait_pulse() { for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
wait_pulse || echo "footprint: PulseAudio did not start; measuring without it" >&2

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
joined() { tr '\n' ',' | sed 's/,$//'; }
field_kib() { awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
threads() { awk '/^Threads:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo -; }
# Every process of this desktop: what the bus session started (this script, the bus, the X
# server, the window manager, the app, CopyQ and their children) and the services the bus
# started, which leave the bus's process tree (found by the bus address they were given).
desktop_pids() {
    {
        family "$session_root"
        grep -lzs "^DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS\$" /proc/[0-9]*/environ | cut -d/ -f3
    } | sort -un | joined
}
session_root=$PPID
# "session pss rss" in KiB for each group (main and with children, for the app and for
# CopyQ), read in one pass so that all share one count of the desktop's mappings.
declare -A fig
measure() {
    local groups=(--group "orbly=$orbly" --group "orbly_all=$(family "$orbly" | joined)")
    if [ -n "$copyq_pid" ] && [ -d "/proc/$copyq_pid" ]; then
        groups+=(--group "copyq=$copyq_pid" --group "copyq_all=$(family "$copyq_pid" | joined)")
    fi
    fig=()
    local name session pss rss
    if [ "$(id -u)" = 0 ]; then
        while read -r name session pss rss; do
            fig[$name]="$session $pss $rss"
        done < <(python3 "$root/bench/notch/session_pss.py" --session "$(desktop_pids)" "${groups[@]}")
    else
        local i
        for ((i = 1; i < ${#groups[@]}; i += 2)); do
            local list=${groups[i]#*=}
            name=${groups[i]%%=*} pss=0 rss=0
            for p in ${list//,/ }; do
                pss=$((pss + $(field_kib "$p" Pss))) rss=$((rss + $(field_kib "$p" Rss)))
            done
            fig[$name]="- $pss $rss"
        done
    fi
}
# "session/pss/rss" in MiB.
triple() {
    local f
    read -r -a f <<<"${fig[$1]:-- 0 0}"
    [ "${f[0]}" = - ] && printf -- '-/%s/%s' "$(mib "${f[1]}")" "$(mib "${f[2]}")" && return
    printf '%s/%s/%s' "$(mib "${f[0]}")" "$(mib "${f[1]}")" "$(mib "${f[2]}")"
}
header() {
    printf '%-30s %-20s %-20s %7s   %-20s %-20s\n' "state (MiB: session/PSS/RSS)" "Orbly main" \
        "Orbly + children" threads "CopyQ main" "CopyQ + children"
}
row() {
    measure
    printf '%-30s %-20s %-20s %7s   %-20s %-20s\n' "$1" "$(triple orbly)" "$(triple orbly_all)" \
        "$(threads "$orbly")" "$([ -n "${fig[copyq]:-}" ] && triple copyq)" \
        "$([ -n "${fig[copyq_all]:-}" ] && triple copyq_all)"
    local f
    read -r -a f <<<"${fig[orbly_all]}"
    last_kib=${f[0]}
    [ "$last_kib" = - ] && last_kib=${f[1]}
    return 0
}

wait_until "[ \$(log_count 'panel placed') -ge 1 ]" || fail "the app did not place its panel"
# Under a tool the app is a process below the one started.
if [ -n "$under" ]; then
    for p in $(family "$orbly"); do
        [ "$(cat "/proc/$p/comm" 2>/dev/null)" = Orbly ] && orbly=$p
    done
    pids+=($orbly)
fi
sleep 60
header
row "idle, 60 s after start"
idle_kib=$last_kib
read -r -a idle_main <<<"${fig[orbly]}"
idle_threads=$(threads "$orbly")
read -r -a idle_copyq <<<"${fig[copyq_all]:-- 0 0}"
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
before=$(ticks "$orbly")
sleep 20
printf '%-34s %9s ticks   %s\n' "idle CPU over 20 s" "$(($(ticks "$orbly") - before))" "0"
mapped=()
for library in libtesseract liblept libcurl libgnutls libcrypto libssl libarchive librtmp libldap libavformat \
    libheif libpoppler libecal libedataserver libpocketsphinx libsphinxbase libnss3 libsoup; do
    grep -q "/$library[.-]" "/proc/$orbly/maps" && mapped+=("$library")
done
printf '%-34s %s\n' "heavy libraries mapped at idle" "${mapped[*]:-none}"
[ "$until" = idle ] && exit 0

tabs=(home shelf clipboard calendar timers scratchpad)
cycles=20
[ -n "$long" ] && cycles=200
for ((cycle = 1; cycle <= cycles; cycle++)); do
    opened=$(log_count "presentation expanded") closed=$(log_count "presentation collapsed")
    timeout 30 "$build/bin/Orbly" "orbly://open/${tabs[(cycle - 1) % ${#tabs[@]}]}" || fail "the link did not reach the app"
    wait_until "[ \$(log_count 'presentation expanded') -gt $opened ]" || fail "cycle $cycle: the panel did not open"
    sleep 0.5
    xdotool key ctrl+alt+n
    wait_until "[ \$(log_count 'presentation collapsed') -gt $closed ]" || fail "cycle $cycle: the panel did not close"
    sleep 0.3
    case $cycle in
        20) row "after 20 panel cycles"; twenty_kib=$last_kib
            [ "$until" = 20 ] && exit 0 ;;
        200) row "after 200 panel cycles"
             printf '%-30s %9s KiB\n' "200 cycles − 20 cycles" "$((last_kib - twenty_kib))" ;;
    esac
done
# The closed panel releases its views 30 s after closing (NotchContentSlot.keepFor).
sleep 35
row "35 s after the last cycle"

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
row "after 50 copies, 10 OCRs"
sleep 120
row "2 min after the last use"
printf '\n%-48s %s\n' "target" "figure"
read -r -a main <<<"${idle_main[*]}"
verdict() { [ "$1" = 1 ] && echo met || echo "NOT met"; }
kib() { [ "$1" = - ] && echo "$2" || echo "$1"; }
idle_all=$idle_kib
copyq_all=$(kib "${idle_copyq[0]}" "${idle_copyq[1]}")
if [ -n "$copyq_pid" ]; then
    printf '%-48s %s\n' "idle with children ≤ CopyQ's with children" \
        "$(mib "$idle_all") vs $(mib "$copyq_all") MiB: $(verdict $((idle_all <= copyq_all)))"
fi
main_idle=$(kib "${main[0]}" "${main[1]}")
printf '%-48s %s\n' "idle main process ≤ 40 MiB" "$(mib "$main_idle") MiB: $(verdict $((main_idle <= 40 * 1024)))"
printf '%-48s %s\n' "2 min after use within 10 MiB of idle" \
    "$(mib $((last_kib - idle_all))) MiB: $(verdict $((last_kib - idle_all <= 10 * 1024)))"
printf '%-48s %s\n' "idle threads ≤ 12" "$idle_threads: $(verdict $((idle_threads <= 12)))"
