#!/usr/bin/env python3
"""A local X display that is no working X server, for the wallpaper's start tests.

fake_display.py MODE NUMBER_FILE [SERVER_SOCKET]: takes a free display number N (its lock file
/tmp/.X<N>-lock made as X servers make it, so that no server started meanwhile takes N), listens at
N's abstract socket, writes N to NUMBER_FILE and serves until it is killed. MODE "silent":
connections are taken and never answered. MODE "drops-second": connections are passed on to the
real server at SERVER_SOCKET, except the second, which is closed at once (the wallpaper checks the
display with a connection it keeps for its loss check before the toolkit's connects).
"""
import os
import random
import select
import signal
import socket
import sys
import threading

mode, number_file = sys.argv[1], sys.argv[2]
for _ in range(200):
    n = random.randint(20000, 29999)
    lock = f"/tmp/.X{n}-lock"
    try:
        fd = os.open(lock, os.O_CREAT | os.O_EXCL | os.O_WRONLY, 0o444)
    except FileExistsError:
        continue
    os.write(fd, b"%10d\n" % os.getpid())
    os.close(fd)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        server.bind(f"\0/tmp/.X11-unix/X{n}")
    except OSError:
        os.unlink(lock)
        continue
    break
else:
    sys.exit("no free display number")


def leave(*_):
    os.unlink(lock)
    os._exit(0)


signal.signal(signal.SIGTERM, leave)
signal.signal(signal.SIGINT, leave)
server.listen(64)
with open(number_file + ".tmp", "w") as f:
    f.write(str(n))
os.rename(number_file + ".tmp", number_file)


def relay(client, upstream):
    try:
        while True:
            ready, _, _ = select.select([client, upstream], [], [])
            for side in ready:
                data = side.recv(65536)
                if not data:
                    return
                (upstream if side is client else client).sendall(data)
    except OSError:
        pass
    finally:
        client.close()
        upstream.close()


taken = []
count = 0
while True:
    connection, _ = server.accept()
    if mode == "silent":
        taken.append(connection)  # held open, never read from nor written to
        continue
    count += 1
    if count == 2:
        connection.close()
        continue
    upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    upstream.connect(sys.argv[3])
    threading.Thread(target=relay, args=(connection, upstream), daemon=True).start()
