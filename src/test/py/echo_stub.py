"""A TCP echo server for the connection tests: prints "port <n>", then
serves --count connections one after the other, echoing every byte back,
and prints "received <count>" as each client closes."""
import argparse

from loopback_server import echo, serve_connections

ap = argparse.ArgumentParser()
ap.add_argument("--count", type=int, default=1)
args = ap.parse_args()
serve_connections(args.count, lambda conn: print("received %d" % echo(conn), flush=True))
