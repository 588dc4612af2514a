# UPower (one discharging battery), power-profiles-daemon and logind (the session c1) on the system
# bus of DBUS_SYSTEM_BUS_ADDRESS, as services busy for a while after they start: nothing asked in
# their first DELAY seconds is answered before then (all of it is, then); later questions are
# answered at once. The bus itself answers at once.
# Its input, a line at a time: "lock true|false" sets the session's LockedHint; "flood SECONDS RATE"
# says RATE changes a second of UPower (the battery's charge, and its state and OnBattery as they
# are) for SECONDS. Its output: "ready" once it owns its names, "answered INTERFACE.METHOD PATH"
# for each answer, "flooding" when a flood begins and "flooded N" when it is over.
import os
import sys
import time

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
from gi.repository import GLib

delay = float(sys.argv[1])
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
names = ["org.freedesktop.UPower", "net.hadess.PowerProfiles", "org.freedesktop.login1"]

UPOWER = "/org/freedesktop/UPower"
BATTERY = "/org/freedesktop/UPower/devices/battery_BAT0"
SESSION = "/org/freedesktop/login1/session/c1"
DEVICE = "org.freedesktop.UPower.Device"
properties = {
    (UPOWER, "org.freedesktop.UPower"): {"OnBattery": dbus.Boolean(True)},
    (BATTERY, DEVICE): {"Type": dbus.UInt32(2), "State": dbus.UInt32(2), "PowerSupply": dbus.Boolean(True),
                        "Percentage": dbus.Double(58.0), "Energy": dbus.Double(58.0), "EnergyFull": dbus.Double(100.0)},
    ("/net/hadess/PowerProfiles", "net.hadess.PowerProfiles"): {"ActiveProfile": dbus.String("balanced")},
    (SESSION, "org.freedesktop.login1.Session"): {"LockedHint": dbus.Boolean(False)},
}
busy_until = time.monotonic() + delay


def say(line):
    print(line, flush=True)


def answer(call):
    path, interface, member, args = call.get_path(), call.get_interface(), call.get_member(), call.get_args_list()
    reply = dbus.lowlevel.MethodReturnMessage(call)
    if interface == "org.freedesktop.DBus.Properties" and (path, args[0]) in properties:
        values = properties[(path, args[0])]
        if member == "GetAll":
            reply.append(dbus.Dictionary(values, signature="sv"), signature="a{sv}")
        elif member == "Get" and args[1] in values:
            reply.append(values[args[1]], signature="v")
        else:
            reply = dbus.lowlevel.ErrorMessage(call, "org.freedesktop.DBus.Error.InvalidArgs", "no such property")
    elif member == "EnumerateDevices":
        reply.append(dbus.Array([dbus.ObjectPath(BATTERY)], signature="o"), signature="ao")
    elif member == "GetSession" and args[0] == "c1":
        reply.append(dbus.ObjectPath(SESSION), signature="o")
    else:
        reply = dbus.lowlevel.ErrorMessage(call, "org.freedesktop.DBus.Error.UnknownMethod", member)
    bus.send_message(reply)
    say(f"answered {interface}.{member} {path}")
    return False


def asked(connection, message):
    if message.get_type() != dbus.lowlevel.MESSAGE_TYPE_METHOD_CALL or message.get_destination() not in names + [bus.get_unique_name()]:
        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED
    busy = busy_until - time.monotonic()
    if busy > 0:
        GLib.timeout_add(int(busy * 1000) + 1, answer, message)
    else:
        answer(message)
    return dbus.lowlevel.HANDLER_RESULT_HANDLED


def changed(path, interface, values):
    properties[(path, interface)].update(values)
    signal = dbus.lowlevel.SignalMessage(path, "org.freedesktop.DBus.Properties", "PropertiesChanged")
    signal.append(interface, signature="s")
    signal.append(dbus.Dictionary(values, signature="sv"), signature="a{sv}")
    signal.append(dbus.Array([], signature="s"), signature="as")
    bus.send_message(signal)


def flood(seconds, rate):
    # Sent every 10 ms, as many as are due by then; a tenth of them OnBattery as it is.
    start = time.monotonic()
    sent = [0]

    def batch():
        elapsed = time.monotonic() - start
        while sent[0] < min(elapsed, seconds) * rate:
            if sent[0] % 10 == 9:
                changed(UPOWER, "org.freedesktop.UPower", {"OnBattery": dbus.Boolean(True)})
            else:
                charge = dbus.Double(40.0 + sent[0] % 20)
                changed(BATTERY, DEVICE, {"Percentage": charge, "Energy": charge, "State": dbus.UInt32(2)})
            sent[0] += 1
        bus.flush()
        if elapsed < seconds:
            return True
        say(f"flooded {sent[0]} in {time.monotonic() - start:.1f} s")
        return False

    say("flooding")
    GLib.timeout_add(10, batch)


def command(source, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    words = line.split()
    if words[:1] == ["lock"]:
        changed(SESSION, "org.freedesktop.login1.Session", {"LockedHint": dbus.Boolean(words[1] == "true")})
        bus.flush()
    elif words[:1] == ["flood"]:
        flood(float(words[1]), int(words[2]))
    return True


bus.add_message_filter(asked)
for name in names:
    bus.request_name(name)
loop = GLib.MainLoop()
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
say("ready")
loop.run()
