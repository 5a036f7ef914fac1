"""A TCP echo server for the connection tests: listens on 127.0.0.1, prints
"port <n>", then serves --count connections one after the other, echoing
every byte back, and prints "received <count>" as each client closes."""
import argparse
import socket

ap = argparse.ArgumentParser()
ap.add_argument("--count", type=int, default=1)
args = ap.parse_args()
srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.bind(("127.0.0.1", 0))
srv.listen(4)
print("port %d" % srv.getsockname()[1], flush=True)
srv.settimeout(30)
for _ in range(args.count):
    conn, _ = srv.accept()
    total = 0
    while True:
        data = conn.recv(65536)
        if not data:
            break
        total += len(data)
        conn.sendall(data)
    conn.close()
    print("received %d" % total, flush=True)
