# A bus socket that never answers: it closes its first REFUSED connections at once (a client reads
# that as no bus there), then accepts every later one and holds it without a word, as a bus daemon
# started and then stopped (SIGSTOP) does. Usage: silent_bus.py SOCKET_PATH [REFUSED]
import socket
import sys

server = socket.socket(socket.AF_UNIX)
server.bind(sys.argv[1])
server.listen(16)
refused = int(sys.argv[2]) if len(sys.argv) > 2 else 0
held = []
while True:
    connection, _ = server.accept()
    if refused > 0:
        refused -= 1
        connection.close()
    else:
        held.append(connection)
