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

# The extents of the control named $1 once two readings in a row agree: a view that
# springs or drops into place moves its controls for a moment after it shows.
settled_extents() {
    local before now tries
    before=$(find_control "$1" extents) || return 1
    for ((tries = 0; tries < 50; tries++)); do
        now=$(find_control "$1" extents) || return 1
        [ "$now" = "$before" ] && { echo "$now"; return 0; }
        before=$now
    done
    return 1
}

# Clicks the middle of the control named $1 with the pointer, where it has come to rest.
click_control() {
    local extents
    extents=$(settled_extents "$1") || return 1
    read -r x y w h <<<"$extents"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
