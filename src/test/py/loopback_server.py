"""The listening side shared by the connection stubs: binds a free port on
127.0.0.1, prints "port <n>" for the test to read, then hands `count`
connections, one after the other, to `handle` (a 30 s time-out guards every
wait, so a stub never outlives a failed test for long)."""
import socket


def echo(conn):
    """Sends every byte back until the client closes; returns the count."""
    total = 0
    while True:
        data = conn.recv(65536)
        if not data:
            return total
        total += len(data)
        conn.sendall(data)


def serve_connections(count, handle):
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.bind(("127.0.0.1", 0))
    srv.listen(4)
    print("port %d" % srv.getsockname()[1], flush=True)
    srv.settimeout(30)
    for _ in range(count):
        conn, _ = srv.accept()
        conn.settimeout(30)
        try:
            handle(conn)
        finally:
            conn.close()
