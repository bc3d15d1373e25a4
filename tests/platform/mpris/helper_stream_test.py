#!/usr/bin/python3
"""orbly-nowplaying-helper against fake MPRIS players (fake_player.py) on the private
session bus this script runs on (dbus-run-session): the stream's lines, the player it
follows, and the one-shot send and seek runs.

helper_stream_test.py BUILD_DIR
"""
import base64
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
HELPER = os.path.join(BUILD, "libexec", "orbly", "orbly-nowplaying-helper")
INGEST = os.path.join(BUILD, "tests", "bin", "adapter_ingest")
SANDBOX = tempfile.mkdtemp()
ENV = dict(os.environ)
for var, sub in (("XDG_RUNTIME_DIR", "run"), ("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                 ("XDG_DATA_DIRS", "system-data"), ("XDG_CONFIG_DIRS", "system-config")):
    ENV[var] = os.path.join(SANDBOX, sub)
    os.makedirs(ENV[var], mode=0o700)
ENV["XDG_CURRENT_DESKTOP"] = ""
# The shared MIME database (artwork types) stays in reach.
ENV["XDG_DATA_DIRS"] += ":/usr/share"
APPS = os.path.join(ENV["XDG_DATA_HOME"], "applications")
os.makedirs(APPS)
for entry, name in (("vlc", "VLC"), ("spotify", "Spotify"), ("x-player", "X Player")):
    with open(os.path.join(APPS, entry + ".desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=%s\nExec=%s\n" % (name, entry))
with open(os.path.join(ENV["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
    f.write("[Default Applications]\naudio/mpeg=x-player.desktop;\n")
LOG = os.path.join(SANDBOX, "calls.log")
open(LOG, "w").close()
LINES = []
PROCESSES = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    print("lines so far:", file=sys.stderr)
    for line in LINES:
        print("  " + line[:300], file=sys.stderr)
    sys.exit(1)


def ok(message):
    print("ok: " + message, flush=True)


class Player:
    def __init__(self, name, entry, title, *extra, log=LOG):
        self.log = log
        open(log, "a").close()
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "fake_player.py"), name, entry, title, "200", log, *extra],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=ENV)
        PROCESSES.append(self.process)
        if self.process.stdout.readline().strip() != "ready":
            fail("player %s did not start" % name)

    def tell(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        if command != "quit" and self.process.stdout.readline().strip() != "done " + command.split()[0]:
            fail("player did not do " + command)

    def leave(self):
        self.tell("quit")
        self.process.wait(10)


class Helper:
    def __init__(self):
        self.process = subprocess.Popen([HELPER, "stream", "--micros", "--debounce=40"], stdout=subprocess.PIPE,
                                        env=ENV)
        PROCESSES.append(self.process)
        self.pending = b""

    def next_line(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return None
            chunk = os.read(self.process.stdout.fileno(), 1 << 20)
            if not chunk:
                return None
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        text = line.decode()
        LINES.append(text)
        return json.loads(text)

    def quiet(self, seconds):
        """No line comes for that long."""
        return self.next_line(seconds) is None

    def stop(self):
        self.process.terminate()
        return self.process.wait(10)


def one_shot(*words):
    return subprocess.run([HELPER, *words], env=ENV, timeout=20).returncode


def wait_for_log(line, log=LOG, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open(log) as f:
            if line in f.read().splitlines():
                return True
        time.sleep(0.05)
    return False


def main():
    members = {"title", "artist", "album", "durationMicros", "elapsedTimeMicros", "timestampEpochMicros",
               "playbackRate", "playing", "bundleIdentifier"}

    # No player: an empty full report.
    helper = Helper()
    first = helper.next_line()
    if first != {"type": "data", "diff": False, "payload": {}}:
        fail("without players the first line is not an empty full report: %r" % first)
    ok("no player gives an empty full report")

    # One player playing.
    vlc = Player("vlc", "vlc", "Hoppípolla")
    report = helper.next_line()
    if not report or report["diff"] is not False or set(report["payload"]) != members:
        fail("the player's first report is not a full one with every member: %r" % report)
    payload = report["payload"]
    expected = {"title": "Hoppípolla", "artist": "Sigur Rós, Amiina", "album": "Ágætis byrjun",
                "durationMicros": 200000000, "playbackRate": 1, "playing": True, "bundleIdentifier": "vlc"}
    if {k: payload[k] for k in expected} != expected:
        fail("the full report's members are wrong: %r" % payload)
    if abs(payload["timestampEpochMicros"] / 1e6 - time.time()) > 30:
        fail("the time stamp is not the wall time of the read")
    ok("a playing player gives a full report")

    vlc.tell("title Glósóli")
    diff = helper.next_line()
    if diff != {"type": "data", "diff": True, "payload": {"title": "Glósóli"}}:
        fail("a title change is not one difference line with the title only: %r" % diff)
    if not helper.quiet(0.3):
        fail("a title change gave more than one line")
    ok("a title change gives one difference line")

    vlc.tell("burst 20")
    diff = helper.next_line()
    if diff != {"type": "data", "diff": True, "payload": {"title": "Take 20"}} or not helper.quiet(0.3):
        fail("20 quick changes did not give one line with the last title: %r" % diff)
    ok("20 changes in a row give one line")

    before = payload["timestampEpochMicros"]
    vlc.tell("pause")
    diff = helper.next_line()
    if not diff or diff["payload"].get("playing") is not False or "elapsedTimeMicros" not in diff["payload"] \
            or diff["payload"].get("timestampEpochMicros", 0) <= before:
        fail("a pause does not give playing false with a fresh elapsed time: %r" % diff)
    vlc.tell("seeked 42000000")
    diff = helper.next_line()
    if not diff or diff["payload"].get("elapsedTimeMicros") != 42000000:
        fail("Seeked does not give the new elapsed time: %r" % diff)
    ok("a pause and a seek give fresh elapsed times")

    # Artwork: a PNG file, then a FIFO (none, and the stream goes on).
    png = os.path.join(SANDBOX, "cover.png")
    subprocess.run(["convert", "-size", "8x6", "xc:#d02020", png], check=True, timeout=30)
    vlc.tell("art file://" + png)
    diff = helper.next_line()
    with open(png, "rb") as f:
        image = f.read()
    if not diff or base64.b64decode(diff["payload"].get("artworkData", "")) != image \
            or diff["payload"].get("artworkMimeType") != "image/png":
        fail("a file artUrl does not give its image: %r" % (diff and set(diff["payload"])))
    vlc.tell("title Svefn-g-englar")
    diff = helper.next_line()
    if diff != {"type": "data", "diff": True, "payload": {"title": "Svefn-g-englar"}}:
        fail("the artwork is sent again although its address did not change: %r" % diff)
    fifo = os.path.join(SANDBOX, "cover.fifo")
    os.mkfifo(fifo)
    vlc.tell("art file://" + fifo)
    diff = helper.next_line()
    if not diff or diff["payload"].get("artworkData", "x") is not None:
        fail("a FIFO artUrl does not clear the artwork: %r" % diff)
    vlc.tell("title Starálfur")
    if (helper.next_line() or {}).get("payload") != {"title": "Starálfur"}:
        fail("the stream stopped after a FIFO artUrl")
    ok("file artwork arrives once, a FIFO gives none and the stream goes on")

    vlc.leave()
    report = helper.next_line()
    if report != {"type": "data", "diff": False, "payload": {}}:
        fail("the player leaving does not give a report without a title: %r" % report)
    ok("the player leaving gives an empty report")

    # Two players, B after A: the stream follows B, commands reach B.
    a = Player("vlc", "vlc", "From A", log=os.path.join(SANDBOX, "a.log"))
    report = helper.next_line()
    if not report or report["payload"].get("title") != "From A":
        fail("A is not followed: %r" % report)
    time.sleep(0.1)
    b = Player("spotify", "spotify", "From B", log=os.path.join(SANDBOX, "b.log"))
    report = helper.next_line()
    if not report or report["diff"] is not False or report["payload"].get("title") != "From B" \
            or report["payload"].get("bundleIdentifier") != "com.spotify.client":
        fail("the stream does not follow B with a full report: %r" % report)
    noted = os.path.join(ENV["XDG_RUNTIME_DIR"], "Orbly", "nowplaying-player")
    with open(noted) as f:
        if f.read().strip() != "org.mpris.MediaPlayer2.spotify":
            fail("the player file does not name B")
    if os.stat(noted).st_mode & 0o777 != 0o600:
        fail("the player file is not 0600")
    ok("the stream follows the player that started last")

    if one_shot("seek", "60000000") != 0 or not wait_for_log("SetPosition /org/example/track/1 60000000", b.log):
        fail("seek did not call B's SetPosition(trackid, 60000000)")
    if one_shot("send", "2") != 0 or not wait_for_log("PlayPause", b.log):
        fail("send 2 did not reach B")
    with open(a.log) as f:
        if f.read().splitlines():
            fail("a command reached A")
    # B paused: the stream goes back to A, which still plays.
    report = helper.next_line()
    while report and report["payload"].get("title") != "From A":
        report = helper.next_line()
    if not report or report["diff"] is not False:
        fail("with B paused the stream does not go back to A")
    ok("send and seek reach the followed player")

    # The noted player gone: a one-shot run reaches the player that plays.
    os.remove(noted)
    if one_shot("send", "4") != 0 or not wait_for_log("Next", a.log):
        fail("without a noted player send 4 does not reach the playing player")
    ok("without a noted player the playing one is reached")

    for words in (["send", "3"], ["seek", "-5"], ["seek", "99999999999999999999"], ["seek"], ["dance", "1"]):
        if one_shot(*words) != 2:
            fail("%r is not refused as a usage error" % words)
    a.leave()
    b.leave()
    helper.next_line()
    if one_shot("send", "2") != 1:
        fail("send without a player does not fail")
    ok("bad words and a missing player are refused")

    if helper.stop() != 0:
        fail("the stream does not end with 0 on SIGTERM")
    ok("SIGTERM ends the stream with 0")

    # Every line reads as the app's model reads it.
    result = subprocess.run([INGEST], input="\n".join(LINES) + "\n", capture_output=True, text=True, timeout=30)
    if result.returncode != 0 or "rejected 0" not in result.stdout.splitlines():
        fail("the model rejected lines: " + result.stdout + result.stderr)
    ok("every line ingests without a rejected line")


try:
    main()
finally:
    for process in PROCESSES:
        if process.poll() is None:
            process.kill()
    shutil.rmtree(SANDBOX, ignore_errors=True)
