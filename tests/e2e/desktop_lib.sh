# A desktop of its own for an end-to-end script (after lib.sh and notch_lib.sh): an Xvfb
# display with a plain background and, by name, what runs on it:
#   none               no window manager, no compositing manager
#   openbox            openbox, no compositing manager
#   openbox-xcompmgr   openbox with xcompmgr
#   xfwm4              xfwm4 with its own compositor
#   xfwm4-nocompositor xfwm4 with its compositor off
# DISPLAY points at it once start_desktop returns; stop_desktop ends what it started. The
# screen is 1280x800 unless a size follows the name.
# start_display alone gives a bare display of the given size: scripts that move the
# pointer, take the focus or change the monitors run on one of their own, so tests that
# run beside them on the shared display cannot disturb them, nor they those.

DESKTOP_PIDS=()

start_display() {
    local size=${1:-1920x1080}
    # -noreset: the background stays when the last client leaves.
    Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp -noreset 5>"$E2E_DIR/display" \
        >"$E2E_DIR/xvfb.log" 2>&1 &
    DESKTOP_PIDS+=($!)
    wait_until "[ -s '$E2E_DIR/display' ]" 20 || fail "Xvfb did not start"
    export DISPLAY=":$(head -1 "$E2E_DIR/display")"
    wait_until "xdpyinfo >/dev/null 2>&1" 20 || fail "no display $DISPLAY"
}

start_desktop() {
    local config=$1 window="$build/tests/bin/e2e_window"
    start_display "${2:-1280x800}"
    "$window" background 5b7fa6 || fail "no background"
    case $config in
    none) ;;
    openbox | openbox-xcompmgr)
        # Openbox names itself on the root window early in its start; it runs the startup
        # command once it manages and focuses windows, before which a window that maps is
        # not given the keyboard.
        openbox --sm-disable --startup "touch $E2E_DIR/wm.ready" >"$E2E_DIR/wm.log" 2>&1 &
        DESKTOP_PIDS+=($!)
        ;;
    xfwm4)
        # Frames paced by the Present extension: with GLX (the default) its compositor
        # draws black on a virtual screen, and with no pacing at all (off) a repaint of
        # two areas apart leaves the space between them black (an override-redirect
        # window moved while mapped, whatever the client).
        # Without the accessibility bridge: it would wait for an accessibility bus, one
        # that the desktops of tests running beside this one share.
        NO_AT_BRIDGE=1 xfwm4 --compositor=on --vblank=xpresent >"$E2E_DIR/wm.log" 2>&1 &
        DESKTOP_PIDS+=($!)
        ;;
    xfwm4-nocompositor)
        NO_AT_BRIDGE=1 xfwm4 --compositor=off >"$E2E_DIR/wm.log" 2>&1 &
        DESKTOP_PIDS+=($!)
        ;;
    *) fail "unknown desktop $config" ;;
    esac
    if [ "$config" != none ]; then
        wait_until "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" 60 \
            || { cat "$E2E_DIR/wm.log"; fail "$config did not start"; }
    fi
    case $config in
    openbox | openbox-xcompmgr)
        wait_until "[ -e '$E2E_DIR/wm.ready' ]" 60 || { cat "$E2E_DIR/wm.log"; fail "$config did not finish starting"; }
        ;;
    esac
    if [ "$config" = openbox-xcompmgr ]; then
        xcompmgr >"$E2E_DIR/compositor.log" 2>&1 &
        DESKTOP_PIDS+=($!)
    fi
    case $config in
    openbox-xcompmgr | xfwm4) "$window" owned _NET_WM_CM_S0 || fail "no compositing manager on $config" ;;
    esac
}

# A program that does not end on SIGTERM is named and killed, so that the test ends.
stop_desktop() {
    local i pid
    for ((i = ${#DESKTOP_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${DESKTOP_PIDS[i]}
        kill "$pid" 2>/dev/null || continue
        if ! wait_until_gone "$pid" 20; then
            echo "stop_desktop: $(ps -o pid=,stat=,wchan=,args= -p "$pid") did not end on SIGTERM: killed" >&2
            kill -KILL "$pid" 2>/dev/null
        fi
        wait "$pid" 2>/dev/null
    done
    DESKTOP_PIDS=()
}
