"""Holds one thread of a running program still while the others run on, as a main thread
that is busy for a long time looks from outside: `hold_thread.py TID` stops the thread
(ptrace, only that one), prints "held", and lets it go again when its standard input ends
or gets a line."""
import ctypes
import os
import sys

PTRACE_DETACH = 17
PTRACE_SEIZE = 0x4206
PTRACE_INTERRUPT = 0x4207
WALL = 0x40000000

libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
libc.ptrace.restype = ctypes.c_long


def ptrace(request, tid):
    if libc.ptrace(request, tid, None, None) != 0:
        error = ctypes.get_errno()
        sys.exit("ptrace %d on %d: %s" % (request, tid, os.strerror(error)))


tid = int(sys.argv[1])
ptrace(PTRACE_SEIZE, tid)
ptrace(PTRACE_INTERRUPT, tid)
os.waitpid(tid, WALL)
print("held", flush=True)
sys.stdin.readline()
ptrace(PTRACE_DETACH, tid)
