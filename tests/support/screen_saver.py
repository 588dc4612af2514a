# A screen saver as the wallpaper meets one on the session bus: each line read ("true" or
# "false") is said as ActiveChanged, all from the one connection held until the input ends
# (the wallpaper takes the end of a screen saver that said locked for an unlock).
import sys

import dbus

bus = dbus.SessionBus()
for line in sys.stdin:
    message = dbus.lowlevel.SignalMessage("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged")
    message.append(dbus.Boolean(line.strip() == "true"))
    bus.send_message(message)
    bus.flush()
