#!/usr/bin/python3
"""The one-shot latency run of oneshot_latency.sh: starts the fake player, then runs
`helper send 2` the given number of times, one after the other, interleaved with the floor
(dbus-send making the same call), and prints the median, 90th percentile and extremes of
start-to-arrival in milliseconds for both.

oneshot_latency.py HELPER FAKE_PLAYER RUNS
"""
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

helper, fake_player, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
sandbox = tempfile.mkdtemp()
env = dict(os.environ, XDG_RUNTIME_DIR=sandbox)
player = subprocess.Popen(["/usr/bin/python3", fake_player, "bench", "bench", "Track", "200",
                           os.path.join(sandbox, "calls.log"), "--stamps"],
                          stdout=subprocess.PIPE, stdin=subprocess.PIPE, text=True, env=env)
if player.stdout.readline().strip() != "ready":
    sys.exit("the fake player did not start")
# The player the stream follows, as the stream notes it.
os.makedirs(os.path.join(sandbox, "Orbly"), mode=0o700)
with open(os.path.join(sandbox, "Orbly", "nowplaying-player"), "w") as f:
    f.write("org.mpris.MediaPlayer2.bench")
FLOOR = ["dbus-send", "--session", "--type=method_call", "--print-reply", "--dest=org.mpris.MediaPlayer2.bench",
         "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.PlayPause"]


def once(command):
    start = time.monotonic_ns()
    run = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL)
    if not select.select([player.stdout], [], [], 10)[0]:
        sys.exit("the call did not arrive")
    method, stamp = player.stdout.readline().split()
    run.wait(10)
    if run.returncode != 0:
        sys.exit("%s failed" % command[0])
    return (int(stamp) - start) / 1e6


helper_ms, floor_ms = [], []
try:
    for _ in range(runs):
        helper_ms.append(once([helper, "send", "2"]))
        floor_ms.append(once(FLOOR))
finally:
    player.kill()


def summary(name, values):
    values = sorted(values)
    print("%-8s median %.1f ms, p90 %.1f ms, min %.1f ms, max %.1f ms" % (
        name, statistics.median(values), values[int(len(values) * 0.9)], values[0], values[-1]))


print("runs: %d each, interleaved" % runs)
summary("helper", helper_ms)
summary("floor", floor_ms)
print("target: the helper's median under 100 ms")
