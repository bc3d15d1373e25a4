#!/usr/bin/env python3
"""Writes hook/hot_sections.ld: the code and tables orbly-hook runs through on its usual
paths, placed side by side at the front of the program.

A run of orbly-hook maps every page of its program it touches, and the kernel maps the
pages around each of them with it. Scattered over 2 MB, the few hundred functions one run
uses made the kernel map about 1.4 MB of code per run; placed together they fit in a few
hundred KiB. The layout changes nothing the program does, only where the linker puts each
piece, so a stale list only costs speed: the linker skips names it no longer finds.

Run after a change of compiler, C library or of the hook's code paths:

    bench/agents/hook_layout.py [build dir]

It needs valgrind. It runs the built orbly-hook on a few hook events under valgrind's
"lackey" tool, which lists every address the program reads or runs, finds each address's
piece in the link map the build writes beside the program (build/hook/orbly-hook.map),
and writes the pieces in the order they were first used.
"""

import bisect
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

EVENTS = [
    # A permission request that waits for the app's answer (the path the latency bench times).
    '{"session_id":"9f1c2e7a","transcript_path":"/home/dev/.claude/projects/x/9f1c2e7a.jsonl",'
    '"cwd":"/home/dev/projects/shop","permission_mode":"default","hook_event_name":"PermissionRequest",'
    '"tool_name":"Bash","tool_input":{"command":"mysql -u admin --password=S3cret shop < migrate.sql && '
    "curl -H 'Authorization: Bearer tok_9fK2mQ7x' https://api.example.com/v1/deploy\",\"description\":\"Deploy\"},"
    '"permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"mysql:*"}],'
    '"behavior":"allow","destination":"localSettings"}]}',
    '{"session_id":"9f1c2e7a","cwd":"/home/dev/projects/shop","hook_event_name":"PreToolUse","tool_name":"Edit",'
    '"tool_input":{"file_path":"/home/dev/projects/shop/src/Café/main.py","old_string":"a","new_string":"b"}}',
    '{"session_id":"9f1c2e7a","cwd":"/home/dev/projects/shop","hook_event_name":"Notification",'
    '"message":"Claude needs your permission to use Bash"}',
    '{"session_id":"9f1c2e7a","cwd":"/home/dev/projects/shop","hook_event_name":"Stop","stop_hook_active":false}',
]

SECTION = re.compile(r"^ (\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
SECTION_NAME = re.compile(r"^ (\.\S+)$")
SECTION_PLACE = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")


def read_map(path):
    """Input sections of the link map: (address, size, section name, input file)."""
    pieces = []
    started = False
    pending = None
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("Linker script and memory map"):
                started = True
                continue
            if not started:
                continue
            match = SECTION.match(line)
            if match:
                pieces.append((int(match[2], 16), int(match[3], 16), match[1], match[4]))
                pending = None
                continue
            match = SECTION_NAME.match(line)
            if match:
                pending = match[1]
                continue
            if pending:
                match = SECTION_PLACE.match(line)
                if match:
                    pieces.append((int(match[1], 16), int(match[2], 16), pending, match[3]))
                pending = None
    return sorted(p for p in pieces if p[0] > 0 and p[1] > 0)


def entry_point(program):
    header = subprocess.run(["readelf", "-h", program], check=True, capture_output=True, text=True).stdout
    return int(re.search(r"Entry point address:\s+0x([0-9a-f]+)", header)[1], 16)


def traced_addresses(program, event, workdir):
    """Addresses the program ran or read, in first-use order, relative to its load address."""
    log = os.path.join(workdir, "lackey.log")
    environment = {"HOME": workdir, "XDG_RUNTIME_DIR": workdir, "PATH": "/usr/bin:/bin"}
    run = subprocess.run(["valgrind", "--tool=lackey", "--trace-mem=yes", "--log-file=" + log, program, "claude"],
                         input=event.encode(), env=environment, capture_output=True, check=True)
    if '"PermissionRequest"' in event and b'"deny"' not in run.stdout:
        sys.exit("orbly-hook did not pass on the app's answer; the traced paths would miss the reply")
    addresses = []
    with open(log) as lines:
        for line in lines:
            if line.startswith("I") or line[:2] in (" L", " S", " M"):
                addresses.append(int(line[3:].split(",")[0], 16))
    # The first instruction run is the entry point.
    base = next(a for a in addresses) - entry_point(program)
    return [a - base for a in addresses]


def serve_denials(path):
    """Answers every event on the agent socket with a denial, as the app would."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(4)

    def serve():
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            with connection:
                received = b""
                while b"\n" not in received:
                    chunk = connection.recv(65536)
                    if not chunk:
                        break
                    received += chunk
                connection.sendall(b'{"decision":"deny"}\n')

    threading.Thread(target=serve, daemon=True).start()
    return listener


def pattern(input_file):
    match = re.match(r"^(.*)\((.*)\)$", input_file.strip())
    if match:
        return "*%s:%s" % (os.path.basename(match[1]), match[2])
    return "*" + os.path.basename(input_file.strip())


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    program = os.path.join(build, "libexec", "orbly", "orbly-hook")
    pieces = read_map(os.path.join(build, "hook", "orbly-hook.map"))
    starts = [p[0] for p in pieces]
    code, tables = [], []
    seen = set()
    with tempfile.TemporaryDirectory() as workdir:
        listener = serve_denials(os.path.join(workdir, "Orbly", "orbly.sock"))
        for event in EVENTS:
            for address in traced_addresses(program, event, workdir):
                index = bisect.bisect_right(starts, address) - 1
                if index < 0 or address >= pieces[index][0] + pieces[index][1]:
                    continue
                _, _, name, input_file = pieces[index]
                if (name, input_file) in seen:
                    continue
                seen.add((name, input_file))
                line = "    %s(%s)" % (pattern(input_file), name)
                if name.startswith(".text") and not name.startswith(".text.unlikely"):
                    code.append(line)
                elif name.startswith(".rodata") and ".str" not in name and ".cst" not in name:
                    # Merged strings and constants stay where the linker merges them.
                    tables.append(line)
        listener.close()
    out = os.path.join(ROOT, "hook", "hot_sections.ld")
    with open(out, "w") as script:
        script.write("/* Written by bench/agents/hook_layout.py: the pieces orbly-hook uses on its usual\n"
                     "   paths, side by side, so that a run maps less of the program. */\n")
        script.write("SECTIONS\n{\n  .text.hook_hot :\n  {\n%s\n  }\n}\nINSERT BEFORE .text;\n" % "\n".join(code))
        script.write("SECTIONS\n{\n  .rodata.hook_hot :\n  {\n%s\n  }\n}\nINSERT BEFORE .rodata;\n" % "\n".join(tables))
    print("%s: %d code and %d table sections" % (out, len(code), len(tables)))


if __name__ == "__main__":
    main()
