#!/usr/bin/python3
"""orbly-nowplaying-helper against fake MPRIS players on the private session bus this
script runs on (dbus-run-session): the stream's lines, the player it follows, and the
one-shot send and seek runs.

helper_stream_test.py BUILD_DIR
"""
import base64
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helper_lib import ENV, LINES, SANDBOX, Lines, Player, desktop_entry, fail, ok, run, until  # noqa: E402

BUILD = sys.argv[1]
HELPER = os.path.join(BUILD, "libexec", "orbly", "orbly-nowplaying-helper")
INGEST = os.path.join(BUILD, "tests", "bin", "adapter_ingest")
for entry, name in (("vlc", "VLC"), ("spotify", "Spotify"), ("x-player", "X Player")):
    desktop_entry(entry, name)
with open(os.path.join(ENV["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
    f.write("[Default Applications]\naudio/mpeg=x-player.desktop;\n")


class Helper(Lines):
    def __init__(self):
        super().__init__([HELPER, "stream", "--micros", "--debounce=40"])

    def next_line(self, timeout=10.0):
        text = super().next_line(timeout)
        return None if text is None else json.loads(text)

    def quiet(self, seconds):
        """No line comes for that long."""
        return self.next_line(seconds) is None

    def stop(self):
        self.process.terminate()
        return self.process.wait(10)


def one_shot(*words):
    return subprocess.run([HELPER, *words], env=ENV, timeout=20).returncode


def logged(player, line):
    return until(lambda: line in player.calls(), 10)


def main():
    members = {"title", "artist", "album", "durationMicros", "elapsedTimeMicros", "timestampEpochMicros",
               "playbackRate", "playing", "bundleIdentifier", "busName"}

    # No player: an empty full report.
    helper = Helper()
    first = helper.next_line()
    if first != {"type": "data", "diff": False, "payload": {}}:
        fail("without players the first line is not an empty full report: %r" % first)
    ok("no player gives an empty full report")

    # One player playing.
    vlc = Player("vlc", "Hoppípolla", "--artist", "Sigur Rós", "--artist", "Amiina")
    report = helper.next_line()
    if not report or report["diff"] is not False or set(report["payload"]) != members:
        fail("the player's first report is not a full one with every member: %r" % report)
    payload = report["payload"]
    expected = {"title": "Hoppípolla", "artist": "Sigur Rós, Amiina", "album": "Ágætis byrjun",
                "durationMicros": 200000000, "playbackRate": 1, "playing": True, "bundleIdentifier": "vlc",
                "busName": "org.mpris.MediaPlayer2.vlc"}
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
    a = Player("vlc", "From A")
    report = helper.next_line()
    if not report or report["payload"].get("title") != "From A":
        fail("A is not followed: %r" % report)
    time.sleep(0.1)
    b = Player("spotify", "From B")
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

    if one_shot("seek", "60000000") != 0 or not logged(b, "SetPosition /org/example/track/1 60000000"):
        fail("seek did not call B's SetPosition(trackid, 60000000)")
    if one_shot("send", "2") != 0 or not logged(b, "PlayPause"):
        fail("send 2 did not reach B")
    if a.calls():
        fail("a command reached A")
    # B paused: the stream stays on B, as the desktop's own now playing keeps a paused
    # player, and says it pauses; A, which still plays, does not take over.
    report = helper.next_line()
    while report and report["payload"].get("playing") is not False:
        if report["payload"].get("title") == "From A":
            fail("with B paused the stream went over to A")
        report = helper.next_line()
    if not report or report["diff"] is not True or "title" in report["payload"]:
        fail("with B paused the stream does not stay on B: %r" % report)
    ok("send and seek reach the followed player")

    # The noted player gone: a one-shot run reaches the player that plays.
    os.remove(noted)
    if one_shot("send", "4") != 0 or not logged(a, "Next"):
        fail("without a noted player send 4 does not reach the playing player")
    # A name the bus would refuse: the D-Bus library ends a program that sends it.
    with open(noted, "w") as f:
        f.write("org.mpris.MediaPlayer2.not a name")
    if one_shot("send", "5") != 0 or not logged(a, "Previous"):
        fail("with an invalid noted name send 5 does not reach the playing player")
    ok("without a usable noted player the playing one is reached")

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


run(main)
