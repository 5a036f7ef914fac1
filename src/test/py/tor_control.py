"""Tor control-port stand-ins for the Tor controller tests.

Listens on 127.0.0.1, prints "port <n>", then serves connections one after
the other and reports on standard output:
  conn <k>              connection k (from 1) was accepted
  recv <k> <line>       a line the node sent (without CR LF)
  closed <k>            the node closed connection k

fake: answers like a Tor daemon offering --methods:
  PROTOCOLINFO  an asynchronous 650 event first (which must not reach the
                command's handler), then the PROTOCOLINFO reply
  AUTHENTICATE  250 OK
  ADD_ONION     for a key type of --key-types (default RSA1024,ED25519-V3):
                with NEW:<type> the ServiceID and PrivateKey of that type
                (16 letters for RSA1024, 56 for ED25519-V3); with that
                type's key the same ServiceID only; another key of the type
                gets 512. Any other type gets 513, as from a Tor that no
                longer makes it. With --drop-after-onion the first
                connection is closed after a successful reply.
  --long-line   instead of answering PROTOCOLINFO, sends 100000 bytes
                without a line end ("sent 100000"), waits, sends one more
                ("sent 100001") and reports when the node closes.

relay --target host:port [--cookie file]: passes every byte on to a real Tor
control port and prints each line as "C <line>" (node to Tor) or "S <line>"
(Tor to node). With --cookie it checks the safe-cookie exchange with Python's
hmac: "safecookie server ok|bad" for Tor's SERVERHASH and "safecookie client
ok|bad" for the node's AUTHENTICATE.
"""
import argparse
import hashlib
import hmac
import select
import socket
import sys
import time

# key type -> (service id, private key as Tor returns it)
SERVICES = {
    "RSA1024": ("vestralonfakeabc", "RSA1024:c2VjcmV0IGtleSBibG9iIG9mIHRoZSBmYWtlIHNlcnZpY2U="),
    "ED25519-V3": ("wtdpa4n3qaea537z2dokf52j22wcygtnfkhan3blwxudkowmhux6ixad",
                   "ED25519-V3:ZmFrZSBleHBhbmRlZCBzZWNyZXQga2V5IG9mIHNpeHR5LWZvdXIgYnl0ZXMhIQ=="),
}
SERVER_KEY = b"Tor safe cookie authentication server-to-controller hash"
CLIENT_KEY = b"Tor safe cookie authentication controller-to-server hash"


def out(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def lines_of(buf):
    """Splits complete CRLF lines off the buffer."""
    lines = []
    while b"\n" in buf:
        line, buf = buf.split(b"\n", 1)
        lines.append(line.rstrip(b"\r").decode("latin-1"))
    return lines, buf


def serve_fake(conn, k, args):
    buf = b""
    while True:
        data = conn.recv(65536)
        if not data:
            out("closed %d" % k)
            return
        lines, buf = lines_of(buf + data)
        for line in lines:
            out("recv %d %s" % (k, line))
            word = line.split(" ", 1)[0]
            if word == "PROTOCOLINFO":
                if args.long_line:
                    conn.sendall(b"A" * 100000)
                    out("sent 100000")
                    conn.settimeout(0.7)
                    try:
                        if conn.recv(1) == b"":
                            out("closed %d" % k)
                            return
                    except socket.timeout:
                        pass
                    conn.settimeout(None)
                    conn.sendall(b"A")
                    out("sent 100001")
                    while conn.recv(65536):
                        pass
                    out("closed %d" % k)
                    return
                conn.sendall(b"650 STATUS_CLIENT NOTICE CIRCUIT_ESTABLISHED\r\n"
                             b"250-PROTOCOLINFO 1\r\n"
                             + ("250-AUTH METHODS=%s\r\n" % args.methods).encode()
                             + b"250-VERSION Tor=\"0.4.8.9\"\r\n250 OK\r\n")
            elif word == "AUTHENTICATE":
                conn.sendall(b"250 OK\r\n")
            elif word == "ADD_ONION":
                key = line.split(" ")[1]
                fresh = key.startswith("NEW:")
                key_type = key[4:] if fresh else key.split(":", 1)[0]
                if key_type not in args.key_types.split(",") or key_type not in SERVICES:
                    conn.sendall(b"513 Invalid key type\r\n")
                    continue
                service_id, private_key = SERVICES[key_type]
                if not fresh and key != private_key:
                    conn.sendall(b"512 Failed to decode key\r\n")
                    continue
                reply = "250-ServiceID=%s\r\n" % service_id
                if fresh:
                    reply += "250-PrivateKey=%s\r\n" % private_key
                conn.sendall((reply + "250 OK\r\n").encode())
                if args.drop_after_onion and k == 1:
                    time.sleep(0.2)
                    out("closed %d" % k)
                    return
            else:
                conn.sendall(b"510 Unrecognized command\r\n")


def safecookie_hash(key, cookie, client_nonce, server_nonce):
    return hmac.new(key, cookie + client_nonce + server_nonce, hashlib.sha256).digest()


def serve_relay(conn, k, args):
    host, port = args.target.rsplit(":", 1)
    tor = socket.create_connection((host, int(port)))
    bufs = {conn: b"", tor: b""}
    state = {}
    cookie = open(args.cookie, "rb").read() if args.cookie else None
    try:
        while True:
            ready, _, _ = select.select([conn, tor], [], [])
            for s in ready:
                data = s.recv(65536)
                if not data:
                    out("closed %d" % k)
                    return
                (tor if s is conn else conn).sendall(data)
                lines, bufs[s] = lines_of(bufs[s] + data)
                for line in lines:
                    out(("C " if s is conn else "S ") + line)
                    parts = line.split(" ")
                    if s is conn and parts[:2] == ["AUTHCHALLENGE", "SAFECOOKIE"]:
                        state["client_nonce"] = bytes.fromhex(parts[2])
                    elif s is tor and line.startswith("250 AUTHCHALLENGE ") and cookie is not None:
                        kv = dict(p.split("=", 1) for p in parts[2:])
                        state["server_nonce"] = bytes.fromhex(kv["SERVERNONCE"])
                        want = safecookie_hash(SERVER_KEY, cookie, state["client_nonce"], state["server_nonce"])
                        out("safecookie server %s" % ("ok" if want.hex() == kv["SERVERHASH"].lower() else "bad"))
                    elif s is conn and parts[0] == "AUTHENTICATE" and "server_nonce" in state:
                        want = safecookie_hash(CLIENT_KEY, cookie, state["client_nonce"], state["server_nonce"])
                        out("safecookie client %s" % ("ok" if want.hex() == parts[1] else "bad"))
    finally:
        tor.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["fake", "relay"])
    ap.add_argument("--methods", default="NULL")
    ap.add_argument("--key-types", default="RSA1024,ED25519-V3")
    ap.add_argument("--drop-after-onion", action="store_true")
    ap.add_argument("--long-line", action="store_true")
    ap.add_argument("--target")
    ap.add_argument("--cookie")
    args = ap.parse_args()

    lsock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    lsock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    lsock.bind(("127.0.0.1", 0))
    lsock.listen(4)
    out("port %d" % lsock.getsockname()[1])
    k = 0
    while True:
        conn, _ = lsock.accept()
        k += 1
        out("conn %d" % k)
        try:
            (serve_fake if args.mode == "fake" else serve_relay)(conn, k, args)
        except (ConnectionError, OSError) as e:
            out("closed %d %s" % (k, e))
        finally:
            conn.close()


if __name__ == "__main__":
    main()
