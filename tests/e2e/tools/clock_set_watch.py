#!/usr/bin/env python3
"""Prints "watching" once ready, then "clock set" each time anything on the machine sets
the realtime clock (a timer far in the future armed to be cancelled by a set, as the app
follows clock changes). A set is an event the app must answer, so wakeups it causes are
not idle ones."""
import ctypes
import errno
import os

CLOCK_REALTIME = 0
TFD_TIMER_ABSTIME = 1
TFD_TIMER_CANCEL_ON_SET = 2


class Timespec(ctypes.Structure):
    _fields_ = [("seconds", ctypes.c_long), ("nanoseconds", ctypes.c_long)]


class Itimerspec(ctypes.Structure):
    _fields_ = [("interval", Timespec), ("value", Timespec)]


libc = ctypes.CDLL(None, use_errno=True)
fd = libc.timerfd_create(CLOCK_REALTIME, os.O_CLOEXEC)
if fd < 0:
    raise OSError(ctypes.get_errno(), "timerfd_create")
# 2200-01-01: never reached, only cancelled.
far = Itimerspec(Timespec(0, 0), Timespec(7258118400, 0))


def arm():
    if libc.timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, ctypes.byref(far), None) != 0:
        raise OSError(ctypes.get_errno(), "timerfd_settime")


arm()
print("watching", flush=True)
while True:
    try:
        os.read(fd, 8)
    except OSError as error:
        if error.errno != errno.ECANCELED:
            raise
        print("clock set", flush=True)
        arm()
