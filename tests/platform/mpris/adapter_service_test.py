#!/usr/bin/python3
"""The app's now-playing service with the real helper process, on the private session bus
this script runs on (dbus-run-session), against fake MPRIS players: a player is followed
through the helper while "nowPlayingAnyApp" is on; writing false to settings.json ends the
helper and leaves the named players' provider; a killed helper comes back after its first
restart; closing the service ends the helper.

adapter_service_test.py BUILD_DIR
"""
import json
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helper_lib import ENV, Lines, Player, desktop_entry, fail, ok, run, until  # noqa: E402

BUILD = sys.argv[1]
SERVICE = os.path.join(BUILD, "bin", "e2e_adapter_service")
for entry, name in (("vlc", "VLC"), ("spotify", "Spotify")):
    desktop_entry(entry, name)
SETTINGS = os.path.join(ENV["XDG_CONFIG_HOME"], "Orbly", "settings.json")
os.makedirs(os.path.dirname(SETTINGS), mode=0o700)


def write_settings(values):
    temporary = SETTINGS + ".new"
    with open(temporary, "w") as f:
        json.dump(values, f)
    os.chmod(temporary, 0o600)
    os.rename(temporary, SETTINGS)


def helpers(parent):
    """The helper processes the service started."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        if name.startswith("orbly-nowplayin") and int(fields[1]) == parent and fields[0] != "Z":
            found.append(int(entry))
    return found


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(") ")[1][0] != "Z"
    except OSError:
        return False


def main():
    service = Lines([SERVICE], stdin=subprocess.PIPE)
    if service.next_line(30) != "ready":
        fail("the service did not start")
    pid = service.process.pid
    if not until(lambda: len(helpers(pid)) == 1, 10):
        fail("the service did not start one helper while nowPlayingAnyApp is on by default")
    Player("spotify", "Paused one", "--paused")
    Player("vlc", "Hoppípolla")
    if not service.wait_for("info vlc adapter playing=1 title=Hoppípolla", 20):
        fail("vlc is not followed through the helper")
    ok("a player is followed through the helper")

    write_settings({"nowPlayingAnyApp": False})
    if not until(lambda: not helpers(pid), 10):
        fail("turning nowPlayingAnyApp off did not end the helper")
    if not service.wait_for("info com.spotify.client spotify playing=0 title=Paused one", 10):
        fail("with the helper gone the named player is not followed")
    ok("nowPlayingAnyApp off ends the helper and drops its session")

    write_settings({"nowPlayingAnyApp": True})
    if not service.wait_for("info vlc adapter", 20):
        fail("turning nowPlayingAnyApp on again does not follow vlc")
    running = helpers(pid)
    if len(running) != 1:
        fail("not one helper: %r" % running)
    killed_at = time.monotonic()
    os.kill(running[0], signal.SIGKILL)
    # Its session goes; the app's own reading of every player, which "any app" turns on,
    # keeps vlc meanwhile.
    if not service.wait_for("info vlc mediaRemote playing=1", 5):
        fail("killing the helper did not drop its session for the app's own reading of vlc")
    if not service.wait_for("info vlc adapter", 5 - (time.monotonic() - killed_at)):
        fail("the session did not return within 5 s of killing the helper")
    ok("a killed helper is restarted and its session returns")

    running = helpers(pid)
    service.process.stdin.close()
    if service.process.wait(20) != 0:
        fail("the service did not quit cleanly")
    if not running or not until(lambda: not any(alive(p) for p in running), 10):
        fail("quitting left the helper running")
    ok("quitting ends the helper")


run(main)
