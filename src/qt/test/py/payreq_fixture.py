#!/usr/bin/python3
"""Payment request fixtures: a root, an intermediate and merchant
certificates (RSA-2048, SHA-256; the root made by the openssl command, the
rest by python3-cryptography) and payment requests built and signed with the
Python classes protoc generates from src/qt/paymentrequest.proto.

Usage: payreq_fixture.py PROTO_DIR OUT_DIR
Writes OUT_DIR/root.pem, OUT_DIR/expired_root.pem and one OUT_DIR/<case>.req
per case; prints the case names, one a line."""

import datetime
import os
import subprocess
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.x509.oid import NameOID

import payproto

proto_dir, out = sys.argv[1], sys.argv[2]
pb = payproto.load(proto_dir, out)

NOW = datetime.datetime.utcnow()
DAY = datetime.timedelta(days=1)


def openssl_root(name, days):
    key, crt = os.path.join(out, name + ".key"), os.path.join(out, name + ".pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-sha256", "-nodes",
                    "-keyout", key, "-out", crt, "-days", str(days), "-subj", "/CN=Vestralon Test Root",
                    "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"],
                   check=True, capture_output=True)
    with open(key, "rb") as f:
        k = serialization.load_pem_private_key(f.read(), None)
    with open(crt, "rb") as f:
        c = x509.load_pem_x509_certificate(f.read())
    return k, c


def make_cert(cn, issuer_key, issuer_cert, ca, start=None, end=None, self_signed=False):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)] if cn else
                        [x509.NameAttribute(NameOID.ORGANIZATION_NAME, "No Name Ltd")])
    issuer = subject if self_signed else issuer_cert.subject
    b = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer)
         .public_key(key.public_key()).serial_number(x509.random_serial_number())
         .not_valid_before(start or NOW - DAY).not_valid_after(end or NOW + 365 * DAY)
         .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    if ca:
        b = b.add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False, False), critical=True)
    cert = b.sign(key if self_signed else issuer_key, hashes.SHA256())
    return key, cert


def der(c):
    return c.public_bytes(serialization.Encoding.DER)


def request(key, chain, pki_type="x509+sha256", network="regtest", tamper=False, absent_sig=False, digest=None):
    d = pb.PaymentDetails(network=network, time=int(NOW.timestamp()), memo="Order 42")
    d.outputs.add(amount=150000000, script=bytes.fromhex("76a914" + "11" * 20 + "88ac"))
    r = pb.PaymentRequest(pki_type=pki_type, serialized_payment_details=d.SerializeToString())
    if chain is not None:
        r.pki_data = pb.X509Certificates(certificate=[der(c) for c in chain]).SerializeToString()
    if key is not None:
        if not absent_sig:
            r.signature = b""  # signed with the field present and empty
        h = digest or hashes.SHA256()
        sig = key.sign(r.SerializeToString(), padding.PKCS1v15(), h)
        r.signature = sig
    if tamper:
        r.serialized_payment_details = r.serialized_payment_details[:-1] + bytes([r.serialized_payment_details[-1] ^ 1])
    return r.SerializeToString()


root_key, root = openssl_root("root", 3650)
inter_key, inter = make_cert("Vestralon Test Intermediate", root_key, root, True)
m_key, merchant = make_cert("merchant.example", inter_key, inter, False)
exp_key, expired = make_cert("expired.example", inter_key, inter, False, NOW - 10 * DAY, NOW - DAY)
fut_key, future = make_cert("future.example", inter_key, inter, False, NOW + DAY, NOW + 10 * DAY)
nocn_key, nocn = make_cert(None, inter_key, inter, False)
self_key, selfc = make_cert("self.example", None, None, False, self_signed=True)

# A root in the file that has already expired: reported and not trusted.
_, old_root = make_cert("Old Root", None, None, True, NOW - 10 * DAY, NOW - DAY, self_signed=True)
with open(os.path.join(out, "expired_root.pem"), "wb") as f:
    f.write(old_root.public_bytes(serialization.Encoding.PEM))
    f.write(root.public_bytes(serialization.Encoding.PEM))

chain = [merchant, inter]
cases = {
    "good": request(m_key, chain),
    "sha1": request(m_key, chain, "x509+sha1", digest=hashes.SHA1()),
    "tampered": request(m_key, chain, tamper=True),
    "absent_signature_field": request(m_key, chain, absent_sig=True),
    "self_signed": request(self_key, [selfc]),
    "expired": request(exp_key, [expired, inter]),
    "not_yet_valid": request(fut_key, [future, inter]),
    "pki_none": request(None, None, "none"),
    "pki_unknown": request(m_key, chain, "x509+md5"),
    "empty_chain": request(None, [], "x509+sha256"),
    "no_common_name": request(nocn_key, [nocn, inter]),
    "bad_pki_data": None,
}
r = pb.PaymentRequest(pki_type="x509+sha256", pki_data=b"\xff\xff\xff",
                      serialized_payment_details=pb.PaymentDetails(time=1).SerializeToString())
cases["bad_pki_data"] = r.SerializeToString()
for name, data in cases.items():
    with open(os.path.join(out, name + ".req"), "wb") as f:
        f.write(data)
    print(name)
