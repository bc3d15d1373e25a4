# Shared helpers for the end-to-end scripts. They run under the X server and the
# private D-Bus session that scripts/run-tests starts.

# A failure also keeps a picture of the test's display in the build tree (e2e-failures/), so
# what the screen showed can be looked at afterwards.
fail() {
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ] && [ -n "${build:-}" ] && [ -d "$build" ] && command -v import >/dev/null; then
        local kept="$build/e2e-failures/$(basename "$0" .sh)-$(date +%H%M%S)-$$.png"
        mkdir -p "$build/e2e-failures" && timeout 20 import -window root "$kept" 2>/dev/null && echo "the screen: $kept" >&2
    fi
    exit 1
}

# The configuration of every bus a script starts: services start on demand only from the
# tests' own folder, never from the machine's (tests/support/dbus).
E2E_BUS_CONFIG="$(cd "$(dirname "${BASH_SOURCE[0]}")/../support/dbus" && pwd)/session.conf"

# Runs the calling script again on a private session bus unless it already is on one:
# call as `e2e_own_session_bus "$0" "$@"` before anything else happens. The bus daemon
# (tools/session_bus_daemon) runs with $E2E_BUS_CONFIG.
e2e_own_session_bus() {
    if [ -z "${ORBLY_E2E_OWN_BUS:-}" ]; then
        # With E2E_LIMIT set (seconds, below the test's CTest limit) a script that hangs is
        # stopped with every process it started, and its EXIT trap still runs (see e2e_trace).
        ORBLY_E2E_OWN_BUS=1 exec timeout --kill-after=10 "${E2E_LIMIT:-0}" dbus-run-session \
            --dbus-daemon="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/tools/session_bus_daemon" -- bash "$@"
    fi
}

# Records each step of the script in the file $1 (after e2e_sandbox); e2e_trace_tail, in
# the EXIT trap, prints the last ones when the script failed or was stopped, so a step that
# hangs shows which it was.
e2e_trace() {
    E2E_TRACE=$1
    exec 19>"$E2E_TRACE"
    BASH_XTRACEFD=19
    PS4='+ ${SECONDS}s '
    trap 'exit 124' TERM
    set -x
}
e2e_trace_tail() {
    local status=$1
    [ "$status" = 0 ] || [ ! -s "${E2E_TRACE:-}" ] || {
        echo "exit $status; the last steps:"
        grep -v -e 'SECONDS <=' -e 'sleep 0.1' "$E2E_TRACE" | tail -n 30 | cut -c1-240
    } >&2
}

# A private home for the programs under test, so nothing touches the caller's files.
e2e_sandbox() {
    E2E_DIR=$(mktemp -d)
    export XDG_DATA_HOME="$E2E_DIR/data" XDG_CONFIG_HOME="$E2E_DIR/config"
    export XDG_CACHE_HOME="$E2E_DIR/cache" XDG_RUNTIME_DIR="$E2E_DIR/run"
    mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    trap 'rm -rf "$E2E_DIR"' EXIT
}

# Marks the welcome window as shown in the app's settings file (made when missing), so the
# app under test starts without it; a file that has the key, or that does not parse, is left
# as it is. ORBLY_E2E_FIRST_LAUNCH=1 leaves a first launch alone.
mark_onboarding_shown() {
    [ "${ORBLY_E2E_FIRST_LAUNCH:-0}" = 1 ] && return 0
    [ -n "${XDG_CONFIG_HOME:-}" ] || return 0
    mkdir -p -m 700 "$XDG_CONFIG_HOME/Orbly"
    python3 - "$XDG_CONFIG_HOME/Orbly/settings.json" <<'PY'
import json, os, sys
path = sys.argv[1]
try:
    with open(path, encoding="utf-8") as f:
        values = json.load(f)
except FileNotFoundError:
    values = {}
except ValueError:
    sys.exit(0)
if not isinstance(values, dict) or "orbly.onboardingShown" in values:
    sys.exit(0)
values["orbly.onboardingShown"] = True
with open(path + ".tmp", "w", encoding="utf-8") as f:
    json.dump(values, f, indent=2, sort_keys=True, ensure_ascii=False)
    f.write("\n")
os.chmod(path + ".tmp", 0o600)
os.replace(path + ".tmp", path)
PY
}

# Waits (up to $2 seconds) until process $1 has its handlers for SIGHUP, SIGINT and
# SIGTERM installed: the app installs them one after another, and a signal sent between
# two still has its default action. Until it has started the program, a process started
# with `&` is this shell's copy and has the shell's handlers for all three (on a busy
# machine for a while): a signal then ends it before it has even opened its output.
wait_for_quit_handlers() {
    local pid=$1 limit=${2:-30} i mask shell exe
    shell=$(readlink "/proc/$$/exe")
    for ((i = 0; i < limit * 10; i++)); do
        kill -0 "$pid" 2>/dev/null || return 1
        # The program first, then its handlers: both read after its exec.
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null)
        if [ -z "$exe" ] || [ "$exe" = "$shell" ]; then
            sleep 0.1
            continue
        fi
        mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
        # Bit n-1 for signal n: HUP 1, INT 2, TERM 15.
        if [ -n "$mask" ] && (( (16#$mask & 0x4003) == 0x4003 )); then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits (up to $2 seconds) for process $1 to end; its status is then read with `wait`.
wait_until_gone() {
    local pid=$1 limit=${2:-30} i
    for ((i = 0; i < limit * 10; i++)); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}
