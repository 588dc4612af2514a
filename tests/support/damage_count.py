#!/usr/bin/env python3
# The drawing each window gets over a span of time: the X Damage extension's reports of every
# rectangle drawn into it (a frame's buffer swap onto a window nothing covers is one), counted per
# window. Prints "ID COUNT" a line.
# Usage: damage_count.py SECONDS WINDOW...  (ids as 0x...)
import ctypes
import select
import sys
import time

x = ctypes.cdll.LoadLibrary("libX11.so.6")
damage = ctypes.cdll.LoadLibrary("libXdamage.so.1")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XConnectionNumber.argtypes = [ctypes.c_void_p]
x.XPending.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
damage.XDamageCreate.restype = ctypes.c_ulong
damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
REPORT_RAW_RECTANGLES = 0


class DamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong)]


d = x.XOpenDisplay(None)
base, error = ctypes.c_int(), ctypes.c_int()
if not d or not damage.XDamageQueryExtension(d, ctypes.byref(base), ctypes.byref(error)):
    sys.exit("no display with the Damage extension")
windows = [int(w, 16) for w in sys.argv[2:]]
counts = {w: 0 for w in windows}
handles = {damage.XDamageCreate(d, w, REPORT_RAW_RECTANGLES): w for w in windows}
x.XFlush(d)
event = ctypes.create_string_buffer(192)
end = time.monotonic() + float(sys.argv[1])
while time.monotonic() < end:
    select.select([x.XConnectionNumber(d)], [], [], max(0.0, end - time.monotonic()))
    while x.XPending(d):
        x.XNextEvent(d, event)
        notify = DamageNotify.from_buffer(event)
        if notify.type == base.value and notify.damage in handles:
            counts[handles[notify.damage]] += 1
for w in windows:
    print("0x%x %d" % (w, counts[w]))
x.XCloseDisplay(d)
