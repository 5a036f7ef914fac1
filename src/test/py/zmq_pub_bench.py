"""Reference for the ZeroMQ publish benchmark: a plain pyzmq PUB socket
bound on loopback sends COUNT three-frame messages (topic, a BODY-byte
body, a 4-byte little-endian sequence) to a SUB socket of the same process,
which receives them all. Prints the seconds from the first send to the last
receive.

usage: zmq_pub_bench.py COUNT BODY"""
import struct
import sys
import time

import zmq


def main():
    count, size = int(sys.argv[1]), int(sys.argv[2])
    ctx = zmq.Context(1)
    pub = ctx.socket(zmq.PUB)
    port = pub.bind_to_random_port("tcp://127.0.0.1")
    sub = ctx.socket(zmq.SUB)
    sub.setsockopt(zmq.SUBSCRIBE, b"")
    sub.connect("tcp://127.0.0.1:%d" % port)
    time.sleep(0.3)  # the subscription reaches the publisher
    body = b"\x11" * size
    start = time.perf_counter()
    for i in range(count):
        pub.send_multipart([b"rawtx", body, struct.pack("<I", i)])
        sub.recv_multipart()
    print(time.perf_counter() - start)
    pub.close(0)
    sub.close(0)
    ctx.term()


if __name__ == "__main__":
    main()
