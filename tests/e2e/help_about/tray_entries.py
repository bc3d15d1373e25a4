#!/usr/bin/python3
"""Prints a tray submenu's entries as a tray host gets them over com.canonical.dbusmenu:
one a line, "-" for a separator, " (off)" after a disabled entry; hidden entries are left
out. Reuses the keep-awake test's tray client (TRAY_WATCHER_LOG names the item).

tray_entries.py [SUBMENU...]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "keep_awake"))
import tray_menu  # noqa: E402


def main():
    m = tray_menu.menu()
    parent = tray_menu.open_path(m, sys.argv[1:])
    for _, props in tray_menu.children(m, parent):
        if not bool(props.get("visible", True)):
            continue
        if props.get("type") == "separator":
            print("-")
        else:
            print(tray_menu.label(props) + ("" if bool(props.get("enabled", True)) else " (off)"))


if __name__ == "__main__":
    main()
