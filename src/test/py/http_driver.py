#!/usr/bin/python3
"""HTTP client of the RPC server tests, written on the standard library's
http.client and sockets alone.

  http_driver.py freeport          a free TCP port on 127.0.0.1
  http_driver.py rpcauth USER PASS an -rpcauth value: USER:SALT$HMAC, with a
                                   random hex salt and the HMAC-SHA256 of the
                                   password keyed with the salt's text
  http_driver.py run               runs the steps of the JSON document on
                                   standard input, prints one JSON result list

Document: {"host", "port", "source" (optional local address), "steps": [...]}.
Steps (results in the same order):
  {"op": "req", "method", "path", "body", "auth": "user:pass" or
   "header": raw Authorization value, "keep": true to reuse the kept-alive
   connection}          -> {"status", "headers" (lower-case names), "body", "ms"}
  {"op": "parallel", "reqs": [req...], "stagger_ms"}
                        -> {"results": [...]} (each on its own connection)
  {"op": "abandon", "req": req} sends the request and closes at once -> {}
  {"op": "raw", "data": text, "repeat_body": n}  sends bytes (data, then n
                           bytes of "0") and reads the reply's status line
                        -> {"status_line", "closed"}
  {"op": "idle", "ms"}  connects, sends nothing, waits -> {"closed"}
  {"op": "connect"}     -> {"refused"}
  {"op": "sleep", "ms"} -> {}
"""
import base64
import hashlib
import hmac
import http.client
import json
import os
import socket
import sys
import threading
import time

import rpckit


def make_conn(doc, timeout=30):
    src = doc.get("source")
    return http.client.HTTPConnection(doc["host"], doc["port"], timeout=timeout,
                                      source_address=(src, 0) if src else None)


def request(conn, step):
    headers = {}
    if "auth" in step:
        headers["Authorization"] = "Basic " + base64.b64encode(step["auth"].encode()).decode()
    if "header" in step:
        headers["Authorization"] = step["header"]
    headers.update(step.get("extra_headers", {}))
    body = step.get("body", "")
    start = time.monotonic()
    conn.request(step.get("method", "POST"), step.get("path", "/"), body=body.encode(), headers=headers)
    resp = conn.getresponse()
    data = resp.read()
    ms = (time.monotonic() - start) * 1000
    return {"status": resp.status, "headers": {k.lower(): v for k, v in resp.getheaders()},
            "body": data.decode("latin-1"), "ms": ms}


def one_shot(doc, step):
    conn = make_conn(doc)
    try:
        return request(conn, step)
    except Exception as e:  # reported, the test decides
        return {"status": -1, "error": str(e)}
    finally:
        conn.close()


def raw_socket(doc, timeout=10):
    s = socket.socket(socket.AF_INET6 if ":" in doc["host"] else socket.AF_INET)
    s.settimeout(timeout)
    if doc.get("source"):
        s.bind((doc["source"], 0))
    s.connect((doc["host"], doc["port"]))
    return s


def read_until_close(s, limit=1 << 20):
    data = b""
    try:
        while len(data) < limit:
            chunk = s.recv(65536)
            if not chunk:
                return data, True
            data += chunk
            if b"\r\n\r\n" in data:
                break
    except (socket.timeout, ConnectionResetError):
        return data, False
    return data, False


def run(doc):
    results = []
    kept = None
    for step in doc["steps"]:
        op = step["op"]
        if op == "req":
            if step.get("keep"):
                if kept is None:
                    kept = make_conn(doc)
                try:
                    results.append(request(kept, step))
                except Exception as e:
                    results.append({"status": -1, "error": str(e)})
                    kept.close()
                    kept = None
            else:
                results.append(one_shot(doc, step))
        elif op == "parallel":
            out = [None] * len(step["reqs"])

            def work(i, r):
                out[i] = one_shot(doc, r)
            threads = []
            for i, r in enumerate(step["reqs"]):
                t = threading.Thread(target=work, args=(i, r))
                t.start()
                threads.append(t)
                time.sleep(step.get("stagger_ms", 0) / 1000)
            for t in threads:
                t.join()
            results.append({"results": out})
        elif op == "abandon":
            r = step["req"]
            s = raw_socket(doc)
            auth = base64.b64encode(r["auth"].encode()).decode()
            body = r.get("body", "").encode()
            s.sendall(b"POST / HTTP/1.1\r\nHost: x\r\nAuthorization: Basic " + auth.encode() +
                      b"\r\nContent-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
            time.sleep(0.05)
            s.close()
            results.append({})
        elif op == "raw":
            s = raw_socket(doc)
            try:
                s.sendall(step["data"].encode())
                n = step.get("repeat_body", 0)
                chunk = b"0" * 65536
                while n > 0:
                    s.sendall(chunk[:min(n, len(chunk))])
                    n -= min(n, len(chunk))
            except (BrokenPipeError, ConnectionResetError):
                pass
            data, closed = read_until_close(s)
            s.close()
            results.append({"status_line": data.split(b"\r\n", 1)[0].decode("latin-1"), "closed": closed})
        elif op == "idle":
            s = raw_socket(doc, timeout=step["ms"] / 1000)
            data, closed = read_until_close(s)
            s.close()
            results.append({"closed": closed, "data": data.decode("latin-1")})
        elif op == "connect":
            try:
                s = raw_socket(doc, timeout=5)
                s.close()
                results.append({"refused": False})
            except ConnectionRefusedError:
                results.append({"refused": True})
        elif op == "sleep":
            time.sleep(step["ms"] / 1000)
            results.append({})
        else:
            raise SystemExit("unknown op " + op)
    if kept is not None:
        kept.close()
    return results


def main():
    if sys.argv[1] == "freeport":
        print(rpckit.free_port())
    elif sys.argv[1] == "rpcauth":
        user, password = sys.argv[2], sys.argv[3]
        salt = os.urandom(16).hex()
        mac = hmac.new(salt.encode(), password.encode(), hashlib.sha256).hexdigest()
        print("%s:%s$%s" % (user, salt, mac))
    elif sys.argv[1] == "run":
        print(json.dumps(run(json.load(sys.stdin))))
    else:
        raise SystemExit("usage: http_driver.py freeport|rpcauth|run")


main()
