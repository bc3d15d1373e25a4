#!/usr/bin/env python3
"""Memory of process groups as one desktop sees it: the proportional set size counted among
the processes of that desktop only ("session PSS"), beside the kernel's machine-wide PSS and
the resident set size.

The kernel's PSS divides each resident page by every process on the machine that maps it,
so it falls when unrelated programs map the same library pages. Session PSS reads each
process's page frames from /proc/PID/pagemap (root only: others see no frame numbers) and
divides a page only by the mappings held by the desktop's own processes; a page that the
desktop shares with nothing counts whole, whoever else on the machine maps it.

    session_pss.py --session PID,PID,... [--group NAME=PID,PID,...]... [--top PID [lines]]

--session  every process of the desktop (the groups' processes are added to it)
--group    a line of output: the group's session PSS, PSS and RSS in KiB
--top      the mappings of one process, largest session PSS first

Output, one line a group: NAME session_kib pss_kib rss_kib
"""
import argparse
import collections
import ctypes
import mmap
import os
import struct
import sys

PAGE = os.sysconf("SC_PAGE_SIZE")
PRESENT = 1 << 63
PFN_MASK = (1 << 55) - 1


def zero_page_frame():
    """The frame of the kernel's shared zero page, which smaps never counts: a private
    anonymous page that was only read maps it."""
    area = mmap.mmap(-1, PAGE, flags=mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS)
    _ = area[0]
    address = ctypes.addressof(ctypes.c_char.from_buffer(area))
    with open("/proc/self/pagemap", "rb") as pagemap:
        pagemap.seek(address // PAGE * 8)
        entry = struct.unpack("<Q", pagemap.read(8))[0]
    area.close()
    return entry & PFN_MASK if entry & PRESENT else None


def mappings(pid):
    """(start, end, name) of the mappings with resident pages."""
    result = []
    current = None
    with open(f"/proc/{pid}/smaps", encoding="utf-8", errors="replace") as smaps:
        for line in smaps:
            fields = line.split()
            if not fields:
                continue
            if not fields[0].endswith(":"):
                start, end = (int(x, 16) for x in fields[0].split("-"))
                name = fields[5] if len(fields) > 5 else "[anon]"
                if name.startswith("/memfd:"):
                    name = "[memfd]"
                current = [start, end, name, 0]
                if name not in ("[vvar]", "[vsyscall]"):
                    result.append(current)
            elif fields[0] == "Rss:" and current is not None:
                current[3] = int(fields[1])
    return [(start, end, name) for start, end, name, rss in result if rss > 0]


def frames(pid, zero):
    """Per mapping name, the frames of its resident pages."""
    by_name = collections.defaultdict(list)
    with open(f"/proc/{pid}/pagemap", "rb", buffering=0) as pagemap:
        for start, end, name in mappings(pid):
            count = (end - start) // PAGE
            data = os.pread(pagemap.fileno(), count * 8, start // PAGE * 8)
            entries = struct.unpack(f"<{len(data) // 8}Q", data)
            names = by_name[name]
            for entry in entries:
                if entry & PRESENT:
                    frame = entry & PFN_MASK
                    if frame and frame != zero:
                        names.append(frame)
    return by_name


def rollup(pid, key):
    try:
        with open(f"/proc/{pid}/smaps_rollup", encoding="utf-8") as lines:
            for line in lines:
                fields = line.split()
                if fields and fields[0] == key + ":":
                    return int(fields[1])
    except OSError:
        pass
    return 0


def pid_list(text):
    return [int(p) for p in text.replace(" ", ",").split(",") if p.strip()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--session", default="")
    parser.add_argument("--group", action="append", default=[])
    parser.add_argument("--top", nargs="+")
    args = parser.parse_args()

    groups = []
    for group in args.group:
        name, _, pids = group.partition("=")
        groups.append((name, pid_list(pids)))
    session = set(pid_list(args.session))
    for _, pids in groups:
        session.update(pids)
    top = None
    if args.top:
        top = (int(args.top[0]), int(args.top[1]) if len(args.top) > 1 else 30)
        session.add(top[0])

    if os.geteuid() != 0:
        sys.exit("session_pss: page frame numbers need root")
    zero = zero_page_frame()
    counts = collections.Counter()
    per_pid = {}
    for pid in sorted(session):
        try:
            by_name = frames(pid, zero)
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            continue
        per_pid[pid] = by_name
        for names in by_name.values():
            counts.update(names)

    def share(frames_of):
        return sum(PAGE / counts[f] for f in frames_of) / 1024

    for name, pids in groups:
        total = sum(share(f) for pid in pids if pid in per_pid for f in per_pid[pid].values())
        pss = sum(rollup(pid, "Pss") for pid in pids)
        rss = sum(rollup(pid, "Rss") for pid in pids)
        print(f"{name} {total:.0f} {pss} {rss}")

    if top and top[0] in per_pid:
        rows = sorted(((share(f), len(f) * PAGE // 1024, n) for n, f in per_pid[top[0]].items()), reverse=True)
        print(f"{'mapping':<60} {'session':>8} {'rss':>8}  (KiB)")
        for value, rss, name in rows[: top[1]]:
            print(f"{name[-60:]:<60} {value:>8.0f} {rss:>8}")


if __name__ == "__main__":
    main()
