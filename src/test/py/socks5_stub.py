"""A SOCKS5 server stub (RFC 1928 and RFC 1929) for the proxy tests.

Listens on 127.0.0.1, prints "port <n>", then serves --count connections one
after the other and prints what each client sent, checking every byte
against the layouts of the RFCs:
  greeting <hex>           the method offer (05, count, methods)
  auth <user> <password>   the RFC 1929 sub-negotiation, when it took place
  request <name> <port>    the CONNECT request (address type 03, a name)
  error <text>             a byte that does not fit the layout
and "done" at the end.

--mode chooses the answer:
  ok        method 02 when offered (else 00), a successful reply whose bound
            address is a 200-byte name (type 03, length byte 200)
  method02  asks for method 02 even when it was not offered
  refuse    the CONNECT is answered with reply code 05 (connection refused)
  silent    reads the greeting and never answers (waits for the client to
            close)
"""
import argparse
import sys

from loopback_server import echo, serve_connections


def recv_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError("client closed after %d of %d bytes" % (len(data), n))
        data += chunk
    return data


def serve(conn, mode):
    head = recv_exact(conn, 2)
    if head[0] != 5:
        print("error greeting version %02x" % head[0])
        return
    methods = recv_exact(conn, head[1])
    print("greeting " + (head + methods).hex())
    if mode == "silent":
        while conn.recv(4096):
            pass
        return
    if mode == "method02":
        conn.sendall(b"\x05\x02")
        conn.recv(4096)
        return
    if 2 in methods:
        conn.sendall(b"\x05\x02")
        ver = recv_exact(conn, 1)
        if ver != b"\x01":
            print("error auth version %s" % ver.hex())
            return
        user = recv_exact(conn, recv_exact(conn, 1)[0])
        password = recv_exact(conn, recv_exact(conn, 1)[0])
        print("auth %s %s" % (user.decode(), password.decode()))
        conn.sendall(b"\x01\x00")
    elif 0 in methods:
        conn.sendall(b"\x05\x00")
    else:
        print("error no usable method")
        return
    req = recv_exact(conn, 4)
    if req != b"\x05\x01\x00\x03":
        print("error request head %s" % req.hex())
        return
    name = recv_exact(conn, recv_exact(conn, 1)[0])
    port = int.from_bytes(recv_exact(conn, 2), "big")
    print("request %s %d" % (name.decode(), port))
    if mode == "refuse":
        conn.sendall(b"\x05\x05\x00\x01" + bytes(4) + b"\x00\x00")
        return
    bound = b"b" * 200
    conn.sendall(b"\x05\x00\x00\x03" + bytes([len(bound)]) + bound + b"\x1f\x90")
    # The connection is now the tunnel: echo until the client closes.
    echo(conn)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mode", default="ok")
    ap.add_argument("--count", type=int, default=1)
    args = ap.parse_args()

    def handle(conn):
        try:
            serve(conn, args.mode)
        except (EOFError, OSError) as e:
            print("error %s" % e)
        sys.stdout.flush()

    serve_connections(args.count, handle)
    print("done", flush=True)


if __name__ == "__main__":
    main()
