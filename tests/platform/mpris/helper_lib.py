"""Shared pieces of the now-playing helper's tests: a sandbox of XDG folders with desktop
entries, fake players (tests/e2e/now_playing/fake_player.py), a line reader with time-outs,
and the reporting. They run on a private session bus (dbus-run-session)."""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_PLAYER = os.path.join(HERE, "..", "..", "e2e", "now_playing", "fake_player.py")
LINES = []
PROCESSES = []
SANDBOX = tempfile.mkdtemp()
ENV = dict(os.environ)
for var, sub in (("XDG_RUNTIME_DIR", "run"), ("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                 ("XDG_CONFIG_DIRS", "system-config")):
    ENV[var] = os.path.join(SANDBOX, sub)
    os.makedirs(ENV[var], mode=0o700)
# Only the sandbox's applications count; the shared MIME database (artwork types) stays.
ENV["XDG_DATA_DIRS"] = os.path.join(SANDBOX, "system-data") + ":/usr/share"
ENV["XDG_CURRENT_DESKTOP"] = ""
os.makedirs(os.path.join(ENV["XDG_DATA_HOME"], "applications"))


def desktop_entry(entry, name):
    with open(os.path.join(ENV["XDG_DATA_HOME"], "applications", entry + ".desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=%s\nExec=%s\n" % (name, entry))


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    print("lines so far:", file=sys.stderr)
    for line in LINES:
        print("  " + line[:300], file=sys.stderr)
    sys.exit(1)


def ok(message):
    print("ok: " + message, flush=True)


class Player:
    """A fake player steered through its standard input; its calls go to its own log."""

    def __init__(self, name, title, *extra):
        self.log = os.path.join(SANDBOX, name + ".log")
        open(self.log, "a").close()
        self.process = subprocess.Popen(
            ["/usr/bin/python3", FAKE_PLAYER, name, name, title, "200", self.log, *extra],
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

    def calls(self):
        with open(self.log) as f:
            return [line for line in f.read().splitlines() if line != "ready"]


class Lines:
    """The lines a process writes on its standard output, read with time-outs."""

    def __init__(self, command, **options):
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, env=ENV, **options)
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
        return text

    def wait_for(self, prefix, timeout):
        """Reads up to the first line that starts with the prefix."""
        deadline = time.monotonic() + timeout
        while True:
            line = self.next_line(max(deadline - time.monotonic(), 0))
            if line is None:
                return False
            if line.startswith(prefix):
                return True


def until(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def run(main):
    try:
        main()
    finally:
        for process in PROCESSES:
            if process.poll() is None:
                process.kill()
        shutil.rmtree(SANDBOX, ignore_errors=True)
