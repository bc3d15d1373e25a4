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
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
SERVICE = os.path.join(BUILD, "bin", "e2e_adapter_service")
SANDBOX = tempfile.mkdtemp()
ENV = dict(os.environ)
for var, sub in (("XDG_RUNTIME_DIR", "run"), ("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                 ("XDG_CONFIG_DIRS", "system-config")):
    ENV[var] = os.path.join(SANDBOX, sub)
    os.makedirs(ENV[var], mode=0o700)
ENV["XDG_DATA_DIRS"] = os.path.join(SANDBOX, "system-data") + ":/usr/share"
ENV["XDG_CURRENT_DESKTOP"] = ""
APPS = os.path.join(ENV["XDG_DATA_HOME"], "applications")
os.makedirs(APPS)
for entry, name in (("vlc", "VLC"), ("spotify", "Spotify")):
    with open(os.path.join(APPS, entry + ".desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=%s\nExec=%s\n" % (name, entry))
SETTINGS = os.path.join(ENV["XDG_CONFIG_HOME"], "Orbly", "settings.json")
os.makedirs(os.path.dirname(SETTINGS), mode=0o700)
OUTPUT = []
PROCESSES = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    for line in OUTPUT:
        print("  " + line, file=sys.stderr)
    sys.exit(1)


def ok(message):
    print("ok: " + message, flush=True)


def player(name, title, *extra):
    process = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "fake_player.py"), name, name, title, "200",
                                os.path.join(SANDBOX, name + ".log"), *extra],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=ENV)
    PROCESSES.append(process)
    if process.stdout.readline().strip() != "ready":
        fail("player %s did not start" % name)
    return process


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


def until(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


class Service:
    def __init__(self):
        self.process = subprocess.Popen([SERVICE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=ENV)
        PROCESSES.append(self.process)
        self.pending = b""
        if self.next_line(30) != "ready":
            fail("the service did not start")

    def next_line(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return None
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                return None
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        OUTPUT.append(line.decode())
        return line.decode()

    def wait_for(self, prefix, timeout):
        deadline = time.monotonic() + timeout
        while True:
            line = self.next_line(max(deadline - time.monotonic(), 0))
            if line is None:
                return False
            if line.startswith(prefix):
                return True


def main():
    service = Service()
    pid = service.process.pid
    if not until(lambda: len(helpers(pid)) == 1, 10):
        fail("the service did not start one helper while nowPlayingAnyApp is on by default")
    player("spotify", "Paused one", "--paused")
    player("vlc", "Hoppípolla")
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
    if not service.wait_for("info com.spotify.client spotify", 5):
        fail("killing the helper did not drop its session")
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


try:
    main()
finally:
    for process in PROCESSES:
        if process.poll() is None:
            process.kill()
    shutil.rmtree(SANDBOX, ignore_errors=True)
