# Helpers for the notch panel's end-to-end scripts (after lib.sh and e2e_sandbox).

# Polls (up to $2 seconds) until the command in $1 succeeds. ORBLY_E2E_WAIT_SCALE (set by
# scripts/run-tests for a sanitizer tree, whose programs run several times slower) stretches
# every wait.
wait_until() {
    local condition=$1 limit=$(( ${2:-30} * ${ORBLY_E2E_WAIT_SCALE:-1} ))
    local end=$((SECONDS + limit))
    while ((SECONDS <= end)); do
        eval "$condition" && return 0
        sleep 0.1
    done
    return 1
}

# Starts the app in the background with the debug lines of all its areas on (the app
# writes none unless asked); ORBLY_PID is its id. The welcome window counts as shown unless
# the test asks for a first launch (mark_onboarding_shown).
start_orbly() {
    mark_onboarding_shown
    QT_LOGGING_RULES="app.corvana.*.debug=true" \
        "$build/bin/Orbly" "$@" >>"$E2E_DIR/orbly.log" 2>&1 &
    ORBLY_PID=$!
}

# A second launch that hands URLs to the running app; bounded, as a launch that cannot reach
# the running one would otherwise stay up as an app of its own.
send_urls() { timeout 30 "$build/bin/Orbly" "$@"; }

# Hands URLs to the running app the way a desktop opens a link with a D-Bus-activatable app
# (org.freedesktop.Application.Open), which is what a second launch does too, without
# starting a whole process first: quick where a step has only the seconds an app's own timer
# leaves it.
open_urls() {
    local list=() url
    for url in "$@"; do list+=("'$url'"); done
    timeout 30 gdbus call --session --dest app.corvana.orbly --object-path /app/corvana/orbly \
        --method org.freedesktop.Application.Open "[$(IFS=,; echo "${list[*]}")]" '{}' >/dev/null
}

# Opens the panel from outside (orbly://open) and waits until it holds the keyboard.
open_panel_with_keyboard() {
    local lines panel
    lines=$(log_lines)
    open_urls 'orbly://open' || fail "the app did not take orbly://open"
    wait_for_log "presentation expanded" 30 "$lines" || fail "the panel did not open"
    panel=$(panel_window)
    wait_until "[ \"\$(xdotool getwindowfocus -f 2>/dev/null)\" = \"\$((panel))\" ]" 30 || fail "the panel did not take the keyboard"
}

stop_orbly() {
    [ -n "${ORBLY_PID:-}" ] || return 0
    kill "$ORBLY_PID" 2>/dev/null
    wait_until_gone "$ORBLY_PID" 30 || kill -9 "$ORBLY_PID"
    wait "$ORBLY_PID"
    local status=$?
    ORBLY_PID=
    return $status
}

# The notch panel's X window (the one with the app's class), or nothing; with a process id,
# only that process's (the window of an app that has just quit can outlast it a moment).
panel_window() {
    local pid=${1:-}
    # xwininfo gives up on the whole tree when a window goes away while it walks it (the
    # app's short-lived windows come and go): walk it again.
    local tree tries=0
    until tree=$(xwininfo -root -tree 2>/dev/null); do
        tries=$((tries + 1))
        [ "$tries" -lt 20 ] || return 0
        sleep 0.05
    done
    # The app's tooltips are windows of its class too, stacked above the panel while they
    # show: the first of the class that is no tooltip.
    local id
    for id in $(awk '/\("Orbly" "Orbly"\)/ {print $1}' <<<"$tree"); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && continue
        [ -z "$pid" ] || xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $pid" || continue
        echo "$id"
        return 0
    done
    return 0
}

# Whether the panel window has the keyboard.
panel_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(($(panel_window)))" ]; }

# "x y width height map-state override-redirect depth" of a window. Without an id xwininfo
# would wait for a click on the window it is to describe.
window_facts() {
    [ -n "$1" ] || { echo "window_facts: no window" >&2; return 1; }
    timeout 20 xwininfo -id "$1" | awk '
        /Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} /Map State:/ {m=$3}
        /Override Redirect State:/ {o=$4} /Depth:/ {d=$2}
        END {print x, y, w, h, m, o, d}'
}

# window_facts of the window $1 once two looks in a row agree: a busy app may still be placing
# a window it has just mapped.
settled_window_facts() {
    local previous current tries=0
    previous=$(window_facts "$1") || return 1
    while ((tries < 50)); do
        sleep 0.2
        current=$(window_facts "$1") || return 1
        [ "$current" = "$previous" ] && { echo "$current"; return 0; }
        previous=$current
        tries=$((tries + 1))
    done
    return 1
}

# Waits for a line of the app's log matching the pattern (after $3 lines, default 0).
wait_for_log() {
    local pattern=$1 limit=${2:-30} after=${3:-0}
    wait_until "tail -n +$((after + 1)) '$E2E_DIR/orbly.log' | grep -q -- '$pattern'" "$limit"
}

log_lines() { wc -l <"$E2E_DIR/orbly.log"; }

# The app's window is up before it watches the pointer: a move in between would go unseen.
wait_for_pointer_watch() {
    wait_for_log "following the pointer" 30 || { cat "$E2E_DIR/orbly.log"; fail "the app does not watch the pointer"; }
}

# What process $1 has cost: its CPU ticks (user and system), and its wakeups (the times
# its threads went to sleep again, as a thread does after each timer or event).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n + 0}'; }

# "name switches" of each thread of the app, to tell on a failure which one woke.
app_threads() {
    local t
    for t in /proc/"$ORBLY_PID"/task/*; do
        echo "${t##*/}:$(tr ' ' _ <"$t/comm" 2>/dev/null):$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status" 2>/dev/null)"
    done
}

# Idle, named $1: the app spends no CPU time and wakes not once over 10 s. On a busy
# machine what earlier steps left to do runs late, so it first has to settle within 150 s:
# Qt's pooled worker threads, which the views use while drawing something new, have ended
# (each wakes once to do so, 30 s after its last task), and $IDLE_QUIET s (6 unless set)
# pass without a wakeup (longer than the 5 s after which an idle serial queue's thread
# wakes once to end). The realtime clock set by anything on the machine (a test beside
# this one, a time daemon's step) is an event the app answers (its calendar refreshes):
# a window in which the clock was set proves nothing and is measured again.
idle_check() {
    quiet() {
        local before
        grep -qx 'Thread (pooled)' /proc/"$ORBLY_PID"/task/*/comm 2>/dev/null && return 1
        before=$(wakeups "$ORBLY_PID")
        sleep "${IDLE_QUIET:-6}"
        [ "$(wakeups "$ORBLY_PID")" = "$before" ]
    }
    local sets="$E2E_DIR/clock-sets.$BASHPID" watch attempt sets_before
    : >"$sets"
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/tools/clock_set_watch.py" >"$sets" 2>&1 &
    watch=$!
    wait_until "grep -qx watching '$sets'" 30 || { kill "$watch"; cat "$sets"; fail "$1: the clock watch did not start"; }
    local ticks_before wakeups_before ticks woken threads_before
    for attempt in 1 2 3 4 5; do
        sets_before=$(grep -cx 'clock set' "$sets")
        wait_until quiet 150 || { kill "$watch"; fail "$1: the app never went quiet: $(wakeups "$ORBLY_PID") wakeups so far
threads: $(echo $(app_threads))"; }
        threads_before=$(app_threads)
        ticks_before=$(cpu_ticks "$ORBLY_PID") wakeups_before=$(wakeups "$ORBLY_PID")
        sleep 10
        ticks=$(($(cpu_ticks "$ORBLY_PID") - ticks_before)) woken=$(($(wakeups "$ORBLY_PID") - wakeups_before))
        [ "$ticks" = 0 ] && [ "$woken" = 0 ] && break
        [ "$(grep -cx 'clock set' "$sets")" = "$sets_before" ] && break
        echo "idle, $1: the clock was set meanwhile ($ticks CPU ticks, $woken wakeups); measuring again"
    done
    kill "$watch" 2>/dev/null
    wait "$watch" 2>/dev/null
    [ "$ticks" = 0 ] && [ "$woken" = 0 ] || fail "$1: $ticks CPU ticks and $woken wakeups over 10 s
clock sets seen: $(grep -cx 'clock set' "$sets")
threads before: $(echo $threads_before)
threads after: $(echo $(app_threads))
the app's last lines:
$(tail -n 25 "$E2E_DIR/orbly.log" 2>/dev/null)"
    echo "idle, $1: no CPU time, no wakeups"
}

# Drags the file of a running e2e_drag_source (its output in $1) to the point ($2, $3)
# as a hand does, and holds the button there: a press on the source's window once it is
# on the screen, a small move, and, once the source's drag has begun (moves made before
# then do not take the drag along), on to the point in steps.
drag_file_to() {
    local output=$1 x=$2 y=$3 step
    wait_until "grep -q ready '$output'" 30 || fail "the drag source did not show its window"
    xdotool mousemove 150 450 mousedown 1
    xdotool mousemove 160 450
    wait_until "grep -q dragging '$output'" 30 || {
        cat "$output"; xdotool getmouselocation; fail "the drag source did not begin its drag"; }
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((160 + (x - 160) * step / 10)) $((450 + (y - 450) * step / 10))
        sleep 0.05
    done
    xdotool mousemove $((x + 2)) "$y"
}

# Lets go of a drag that e2e_drag_source (its output $1) is making at x $2, y $3, once the
# window there has taken the drag at that point. A source sends the next position only when
# the last one is answered: a move made while an answer is due is never sent, and a release
# then drops where the window last looked, or is refused by what it said there. A move onto
# a window that has not yet widened the region where it takes the pointer (the panel opening
# under the drag) leaves it for the desktop behind, and nothing answers until the next move.
# So the pointer moves by a pixel, and again while no answer comes, until an answer to a
# move made after the last one came is an acceptance (the window may refuse while it opens).
release_drag_at() {
    local output=$1 x=$2 y=$3 nudge=1 answers=0 seen
    local end=$((SECONDS + 30 * ${ORBLY_E2E_WAIT_SCALE:-1}))
    while :; do
        seen=$(grep -c '^status' "$output")
        xdotool mousemove $((x + nudge)) "$y"
        nudge=$((1 - nudge))
        if wait_until "[ \$(grep -c '^status' '$output') -gt $seen ]" 2; then
            answers=$((answers + 1))
            ((answers >= 2)) && [ "$(grep '^status' "$output" | tail -1)" = "status accept" ] && break
        else
            echo "no answer to a move at $x,$y: moving again"
        fi
        ((SECONDS <= end)) || {
            cat "$output"; tail -n 20 "$E2E_DIR/orbly.log" 2>/dev/null
            ((answers)) && fail "the window at $x,$y refused the drag"
            fail "the window at $x,$y did not answer the drag"; }
        sleep 0.1
    done
    xdotool mouseup 1
}

# Waits until the target of a drag that e2e_drag_source (its output $1) made has finished
# with the drop, and prints "finished accept" or "finished refuse". The source's drag ends
# when it sends the drop; the target reads the data after that, so the source must run
# until this answer came.
drop_finished() {
    wait_until "grep -q '^finished' '$1'" 30 || return 1
    grep '^finished' "$1" | tail -1
}

# The same for a drag onto e2e_drop_target (its output $1), whose source is another
# program: the target says where it answered, and the pointer moves by a pixel until the
# target has answered where it is (a move the source did not send leaves no answer).
release_drag_onto_target() {
    local output=$1 x=$2 y=$3 try at
    for ((try = 0; try < 20; try++)); do
        at="$((x + try % 2)) $y"
        xdotool mousemove $at
        if wait_until "[ \"\$(grep '^over ' '$output' | tail -1)\" = 'over $at' ]" 2; then
            xdotool mouseup 1
            return 0
        fi
    done
    cat "$output"
    fail "the drop target did not answer the drag at $x,$y"
}

# A compositing manager and a plain background, so screenshots show the transparent
# panel as a desktop does.
start_compositor() {
    xsetroot -solid '#5b7fa6'
    xcompmgr >/dev/null 2>&1 &
    COMPOSITOR_PID=$!
}

stop_compositor() {
    [ -n "${COMPOSITOR_PID:-}" ] && kill "$COMPOSITOR_PID" 2>/dev/null && wait "$COMPOSITOR_PID" 2>/dev/null
    COMPOSITOR_PID=
}

# The colour of one pixel of an image as "r,g,b" (0-255).
pixel() {
    timeout 20 convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# A picture of the screen in $1 once two taken in a row agree (views fading in have
# settled), waiting up to $2 seconds (10).
settled_screen() {
    local previous="$E2E_DIR/settle-previous.png" end=$((SECONDS + ${2:-10})) differing
    timeout 20 import -window root "$previous" || return 1
    while ((SECONDS <= end)); do
        sleep 0.2
        timeout 20 import -window root "$1" || return 1
        differing=$(compare -metric AE "$previous" "$1" null: 2>&1)
        [ "${differing%%.*}" = 0 ] && return 0
        cp "$1" "$previous"
    done
    return 1
}

# The colour of one pixel of the screen now.
screen_pixel() {
    timeout 20 import -window root "$E2E_DIR/now.png" && pixel "$E2E_DIR/now.png" "$1" "$2"
}

# The black pixels of the screen picture $1 outside the rectangle $2 (WxH+X+Y, where the
# notch may draw): "count WxH+X+Y", their number and the box around them. Black elsewhere
# is a window's transparent pixels shown unblended, or a compositor that left a stale patch.
# convert's operations that turn (near-)black pixels white and every other pixel black.
black_mask=(-fuzz 12% -fill red -opaque black -fill black +opaque red -fill white -opaque red)

stray_black() {
    local w h x y
    IFS='x+' read -r w h x y <<<"$2"
    timeout 20 convert "$1" -fill '#5b7fa6' -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" \
        "${black_mask[@]}" -format '%[fx:round(mean*w*h)] %@' info: 2>/dev/null
}

# The number of black pixels of the screen picture $1 inside the rectangle $2 (WxH+X+Y).
black_inside() {
    timeout 20 convert "$1" -crop "$2" +repage "${black_mask[@]}" -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

# Waits until the whole screen shows no black outside the rectangle $2 (see stray_black);
# on a failure says where it is and keeps the picture in the build tree's e2e-pictures
# folder under the name $1.
no_stray_black() {
    local name=$1 allowed=$2 picture="$E2E_DIR/whole-screen.png" found kept="$build/e2e-pictures"
    wait_until "settled_screen '$picture' && found=\$(stray_black '$picture' '$allowed') && [ \"\${found%% *}\" -lt 20 ]" 30 \
        && return 0
    mkdir -p "$kept" && cp "$picture" "$kept/$name.png"
    fail "$name: black outside the notch ($allowed) on the screen: ${found:-no picture} (kept in $kept/$name.png)"
}

# How many pixels of picture $1 differ from reference $2, tolerant of anti-aliasing.
differing_pixels() { compare -metric AE -fuzz 10% "$2" "$1" null: 2>&1; }
close_to_reference() {
    local differing
    differing=$(differing_pixels "$1" "$2")
    [ "${differing%%.*}" -lt 500 ] 2>/dev/null
}

# Takes the screen into $1 until its part $3 (WxH+X+Y) is close to the reference $2, for up to
# 30 seconds: a busy app may show frames of a window before all of it is drawn, and two
# pictures in a row can agree while a stalled animation waits. The last picture taken is what
# a failed comparison then reports. With ORBLY_UPDATE_REFERENCES set (or no reference yet),
# the first settled screen is taken.
screen_close_to() {
    local out=$1 reference=$2 part=$3
    if [ -n "${ORBLY_UPDATE_REFERENCES:-}" ] || [ ! -f "$reference" ]; then
        settled_screen "$out"
        return
    fi
    wait_until "timeout 20 import -window root '$out' && convert '$out' -crop '$part' +repage '$out.part.png' \
        && close_to_reference '$out.part.png' '$reference'" 30 || true
}

# Compares a picture with the reference of that name, or replaces the reference when
# ORBLY_UPDATE_REFERENCES is set. A picture that differs is kept in the build tree's
# e2e-pictures folder for a person to look at.
compare_with_reference() {
    local picture=$1 reference=$2 differing kept="$build/e2e-pictures"
    if [ -n "${ORBLY_UPDATE_REFERENCES:-}" ]; then
        mkdir -p "$(dirname "$reference")" && cp "$picture" "$reference"
        return
    fi
    [ -f "$reference" ] || fail "no reference $reference (ORBLY_UPDATE_REFERENCES=1 makes it)"
    close_to_reference "$picture" "$reference" && return
    differing=$(differing_pixels "$picture" "$reference")
    mkdir -p "$kept" && cp "$picture" "$kept/$(basename "$reference")"
    fail "$(basename "$reference") differs from the screen in $differing pixels (kept in $kept)"
}

# A private system bus: DBUS_SYSTEM_BUS_ADDRESS points at it once this returns;
# SYSBUS_PID is what the caller stops.
start_private_system_bus() {
    dbus-daemon --config-file="$E2E_BUS_CONFIG" --fork --print-address=3 --print-pid=4 3>"$E2E_DIR/sysbus.address" 4>"$E2E_DIR/sysbus.pid" \
        2> >(grep -v 'Failed to set fd limit' >&2)
    wait_until "[ -s '$E2E_DIR/sysbus.address' ] && [ -s '$E2E_DIR/sysbus.pid' ]" 30 || fail "no private system bus"
    SYSBUS_PID=$(head -1 "$E2E_DIR/sysbus.pid")
    export DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$E2E_DIR/sysbus.address")
}

# logind from python3-dbusmock on a private system bus: DBUS_SYSTEM_BUS_ADDRESS points at
# it once this returns; SYSBUS_PID and MOCK_PID are what the caller stops.
start_logind_mock() {
    start_private_system_bus
    /usr/bin/python3 -m dbusmock --system --template logind >"$E2E_DIR/logind.log" 2>&1 &
    MOCK_PID=$!
    wait_until "timeout 5 gdbus introspect --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 >/dev/null 2>&1" 30 \
        || fail "the logind mock did not start"
}
