# Controls of the real app as a screen reader finds them (after lib.sh, notch_lib.sh and
# e2e_sandbox, on the script's own session bus and display).

# Starts the accessibility bus of this session and display (its socket in the sandbox) and
# waits until it answers; A11Y_PID is the launcher, which the script's trap stops. Started
# here rather than on demand, so that it ends with the test.
start_accessibility_bus() {
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 GSETTINGS_BACKEND=memory
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_DIR/a11y.log" 2>&1 &
    A11Y_PID=$!
    # Asking the bus for the name before the launcher owns it would start another launcher
    # on demand, one that neither lives in the sandbox nor ends with the test.
    wait_until "timeout 10 gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null | grep -q true" 30 \
        || { cat "$E2E_DIR/a11y.log"; fail "the accessibility bus launcher did not start"; }
    timeout 10 gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress \
        | grep -q "$XDG_RUNTIME_DIR" || fail "the accessibility bus is not in the sandbox"
}

stop_accessibility_bus() {
    [ -z "${A11Y_PID:-}" ] || kill "$A11Y_PID" 2>/dev/null
    A11Y_PID=
}

# Each look-up is bounded: a busy app must not hang the test.
find_control() { timeout 40 /usr/bin/python3 "$here/tools/atspi_find.py" Orbly "$@"; }

# Prints "shown" and then "gone" as the control named $1 comes and goes within $2 seconds;
# started before what shows it, it sees a control that stays only briefly.
watch_control() { timeout $(($2 + 20)) /usr/bin/python3 "$here/tools/atspi_find.py" Orbly "$1" watch "$2"; }

# The extents of the control named $1 once they hold still: two look-ups in a row agree. A
# busy app may still be scrolling (wheel clicks it has yet to handle) or laying out when first
# asked, and a click where the control was lands beside it.
settled_extents() {
    local previous current tries=0
    previous=$(find_control "$1" extents) || return 1
    while ((tries < 20)); do
        sleep 0.2
        current=$(find_control "$1" extents) || return 1
        [ "$current" = "$previous" ] && { echo "$current"; return 0; }
        previous=$current
        tries=$((tries + 1))
    done
    return 1
}

# Turns the wheel (the pointer over the scrolling pane) one click at a time until the control
# named $1 lies wholly between the heights $2 and $3 of the screen, judged once it holds still:
# a busy app handles wheel clicks late, and several at once would carry it past.
scroll_into_view() {
    local name=$1 top=$2 bottom=$3 extents x y w h end=$((SECONDS + 60 * ${ORBLY_E2E_WAIT_SCALE:-1}))
    while ((SECONDS <= end)); do
        if extents=$(settled_extents "$name"); then
            read -r x y w h <<<"$extents"
            ((y >= top && y + h <= bottom)) && return 0
            ((y < top)) && { xdotool click 4; continue; }
        fi
        xdotool click 5
    done
    return 1
}

# Clicks the middle of the control named $1 with the pointer.
click_control() {
    local extents
    extents=$(settled_extents "$1") || return 1
    read -r x y w h <<<"$extents"
    echo "click on \"$1\" at $((x + w / 2)),$((y + h / 2)) ($extents)"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}

# "x y width height" of the control named $1 once it has come to rest inside the notch
# panel: a panel that opens fades and slides its content in, and a strip scrolls to its
# focus (a pebble beyond its end lies outside the panel).
extents_at_rest() {
    local x y w h extents tries px py pw ph
    for ((tries = 0; tries < 50; tries++)); do
        extents=$(settled_extents "$1") || return 1
        read -r x y w h <<<"$extents"
        read -r px py pw ph _ < <(window_facts "$(panel_window)")
        if [ -n "$h" ] && ((x + w / 2 > px && x + w / 2 < px + pw)); then
            echo "$extents"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# Moves the pointer onto the control named $1 in two steps, as a hand does (the notch
# follows the pointer's motion), and clicks it there.
press_control() {
    local x y w h
    read -r x y w h <<<"$(extents_at_rest "$1")" || return 1
    [ -n "$h" ] || return 1
    xdotool mousemove $((x + w / 2)) $((y + h / 2 + 8))
    sleep 0.2
    xdotool mousemove $((x + w / 2)) $((y + h / 2))
    sleep 0.2
    xdotool click 1
}

# Opens the panel on the tab $1 (orbly://open/<tab>), the pointer outside it (a panel that
# a link opened stays open until the pointer has been in it and left). A panel that is open
# is closed first, and the keyboard given back, before the link opens it anew.
open_tab() {
    local n
    xdotool mousemove 10 700
    n=$(log_lines)
    # The last presentation of this run of the app (its log may hold an earlier run's).
    if [ "$(tac "$E2E_DIR/orbly.log" | sed '/panel placed/q' | grep -o -m1 'presentation [a-z]*')" = "presentation expanded" ]; then
        open_urls 'orbly://close'
        wait_for_log "presentation collapsed" 30 "$n" || return 1
        wait_for_log "keyboard" 30 "$n" || return 1
        n=$(log_lines)
    fi
    open_urls "orbly://open/$1"
    wait_for_log "opened on tab $1" 60 "$n"
}
