#!/usr/bin/env python3
"""Where a process's memory sits, one line per mapped file (anonymous mappings grouped as
[heap], [stack], [anon] and so on): proportional set size, private dirty and anonymous
KiB, largest first.

    bench/notch/smaps_table.py PID [lines]
"""
import collections
import sys


def table(pid):
    sums = collections.defaultdict(lambda: collections.Counter())
    name = None
    with open(f"/proc/{pid}/smaps", encoding="utf-8", errors="replace") as smaps:
        for line in smaps:
            fields = line.split()
            if not fields:
                continue
            if not fields[0].endswith(":"):
                # A mapping's first line: address perms offset dev inode [path]
                name = fields[5] if len(fields) > 5 else "[anon]"
                if name.startswith("/memfd:"):
                    name = "[memfd]"
                continue
            key = fields[0][:-1]
            if key in ("Pss", "Private_Dirty", "Anonymous", "Rss"):
                sums[name][key] += int(fields[1])
    return sums


def main():
    pid = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    sums = table(pid)
    total = collections.Counter()
    for counts in sums.values():
        total.update(counts)
    print(f"{'mapping':<58} {'PSS':>8} {'priv.dirty':>10} {'anon':>8}  (KiB)")
    for name, c in sorted(sums.items(), key=lambda item: -item[1]["Pss"])[:lines]:
        print(f"{name[-58:]:<58} {c['Pss']:>8} {c['Private_Dirty']:>10} {c['Anonymous']:>8}")
    print(f"{'all ' + str(len(sums)) + ' mappings':<58} {total['Pss']:>8} {total['Private_Dirty']:>10} {total['Anonymous']:>8}")


if __name__ == "__main__":
    main()
