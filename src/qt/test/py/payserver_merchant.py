#!/usr/bin/python3
"""A merchant for the payment server's tests, on 127.0.0.1 only.

Usage: payserver_merchant.py PROTO_DIR OUT_DIR KEYHASH_HEX

Makes a test CA and, signed by it, a server certificate for the IP address
127.0.0.1 (python3-cryptography), writes OUT_DIR/ca.pem, then serves HTTPS
with that certificate, HTTPS with a certificate of a CA nobody trusts, and
plain HTTP, each on a random port. Prints "PORTS <https> <untrusted> <http>"
once all three listen. Payment requests are built with the classes protoc
generates from PROTO_DIR/paymentrequest.proto; their outputs pay the key
hash KEYHASH_HEX (pay-to-key-hash) unless the path says otherwise.

Every request is appended to OUT_DIR/requests.jsonl as one JSON object:
method, path, headers, body length and, for a POST, the Payment decoded
(merchant_data, transactions, refund_to scripts and whether they carry an
amount, whether a memo is set). A streamed reply records how many bytes it
managed to write before the client went away.
"""

import datetime
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time
import ipaddress

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

import payproto

proto_dir, out, keyhash = sys.argv[1], sys.argv[2], sys.argv[3]
pb = payproto.load(proto_dir, out)

NOW = datetime.datetime.utcnow()
DAY = datetime.timedelta(days=1)
LIMIT = 50000
LOG_LOCK = threading.Lock()


def name(cn):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])


def make_ca(cn):
    key = ec.generate_private_key(ec.SECP256R1())
    cert = (x509.CertificateBuilder().subject_name(name(cn)).issuer_name(name(cn))
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(NOW - DAY).not_valid_after(NOW + 30 * DAY)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False, False), critical=True)
            .sign(key, hashes.SHA256()))
    return key, cert


def make_server_cert(ca_key, ca_cert, tag):
    key = ec.generate_private_key(ec.SECP256R1())
    cert = (x509.CertificateBuilder().subject_name(name("127.0.0.1")).issuer_name(ca_cert.subject)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(NOW - DAY).not_valid_after(NOW + 30 * DAY)
            .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                           critical=False)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .sign(ca_key, hashes.SHA256()))
    cert_path, key_path = os.path.join(out, tag + ".crt"), os.path.join(out, tag + ".key")
    with open(cert_path, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(key_path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert_path, key_path)
    return ctx


def p2pkh(h):
    return bytes.fromhex("76a914" + h + "88ac")


def request(port, network="regtest", outputs=None, expires=None, memo="<b>Order</b> 42 & more", pad=0):
    d = pb.PaymentDetails(network=network, time=int(time.time()), memo=memo + "x" * pad,
                          payment_url="https://127.0.0.1:%d/pay" % port, merchant_data=b"order-42")
    if expires is not None:
        d.expires = expires
    for amount, script in outputs or [(100000000, p2pkh(keyhash))]:
        d.outputs.add(amount=amount, script=script)
    return pb.PaymentRequest(serialized_payment_details=d.SerializeToString()).SerializeToString()


def exact(port, size):
    # A request padded (in its memo) to exactly `size` bytes.
    base = len(request(port))
    for pad in range(size - base - 8, size - base + 1):
        r = request(port, pad=pad)
        if len(r) == size:
            return r
    raise RuntimeError("cannot pad to %d" % size)


def record(entry):
    with LOG_LOCK, open(os.path.join(out, "requests.jsonl"), "a") as f:
        f.write(json.dumps(entry) + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, body, status=200, ctype="application/vestralon-paymentrequest", extra=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def entry(self, body=b""):
        return {"method": self.command, "path": self.path, "port": self.server.server_address[1],
                "headers": {k: v for k, v in self.headers.items()}, "body_length": len(body)}

    def do_GET(self):
        e = self.entry()
        port = self.server.https_port
        path = self.path.split("?")[0]  # a query only tells requests apart
        if path == "/stream":
            # 64 MiB, neither length nor chunks declared: the end is the close.
            self.send_response(200)
            self.send_header("Content-Type", "application/vestralon-paymentrequest")
            self.send_header("Connection", "close")
            self.end_headers()
            sent, chunk = 0, b"\0" * 65536
            try:
                while sent < 64 * 1024 * 1024:
                    self.wfile.write(chunk)
                    sent += len(chunk)
            except OSError:
                pass
            e["streamed"] = sent
            record(e)
            self.close_connection = True
            return
        if path == "/never":
            record(e)
            time.sleep(20)
            return
        record(e)
        bodies = {
            "/good": lambda: request(port),
            "/exact": lambda: exact(port, LIMIT),
            "/over": lambda: exact(port, LIMIT + 1),
            "/garbage": lambda: b"\xff\xfenot a payment request",
            "/mainnet": lambda: request(port, network="main"),
            "/expired": lambda: request(port, expires=int(time.time()) - 60),
            "/custom": lambda: request(port, outputs=[(100000000, b"\x51")]),
            "/dust": lambda: request(port, outputs=[(100, p2pkh(keyhash))]),
        }
        if path == "/redirect":
            self.reply(b"", status=302, extra={"Location": "https://127.0.0.1:%d/good" % port})
        elif path in bodies:
            self.reply(bodies[path]())
        else:
            self.reply(b"no such request", status=404, ctype="text/plain")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        e = self.entry(body)
        p = pb.Payment()
        p.ParseFromString(body)
        e["payment"] = {
            "merchant_data": p.merchant_data.hex(),
            "has_merchant_data": p.HasField("merchant_data"),
            "transactions": [t.hex() for t in p.transactions],
            "refund_to": [{"script": o.script.hex(), "has_amount": o.HasField("amount")} for o in p.refund_to],
            "has_memo": p.HasField("memo"),
        }
        record(e)
        if self.path == "/badack":
            self.reply(b"\xff\xff\xff", ctype="application/vestralon-paymentack")
            return
        ack = pb.PaymentACK(payment=p, memo="<b>Thanks</b> & <i>goodbye</i>")
        self.reply(ack.SerializeToString(), ctype="application/vestralon-paymentack")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


ca_key, ca = make_ca("Vestralon Test Merchant CA")
with open(os.path.join(out, "ca.pem"), "wb") as f:
    f.write(ca.public_bytes(serialization.Encoding.PEM))
other_key, other = make_ca("Nobody Trusts This CA")

servers = []
for tag, ctx in (("trusted", make_server_cert(ca_key, ca, "trusted")),
                 ("untrusted", make_server_cert(other_key, other, "untrusted")),
                 ("plain", None)):
    s = Server(("127.0.0.1", 0), Handler)
    if ctx is not None:
        s.socket = ctx.wrap_socket(s.socket, server_side=True)
    servers.append(s)
for s in servers:
    s.https_port = servers[0].server_address[1]
    threading.Thread(target=s.serve_forever, daemon=True).start()

print("PORTS %d %d %d" % tuple(s.server_address[1] for s in servers), flush=True)
# Runs until the test closes standard input (or kills it).
sys.stdin.read()
