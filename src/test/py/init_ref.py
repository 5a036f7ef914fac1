#!/usr/bin/python3
# Independent references for the start-up tests.
#   cores                 physical processor cores from /proc/cpuinfo
#   try <file>            "busy" or "free": can an fcntl lock on the file be had?
#   hold <file> <cmd...>  holds an fcntl lock on the file while the command
#                         runs; prints the command's output, then "exit=<code>"
import fcntl
import subprocess
import sys


def cores():
    pairs = set()
    phys = core = None
    with open("/proc/cpuinfo") as f:
        for line in f:
            key, _, value = line.partition(":")
            key = key.strip()
            if key == "physical id":
                phys = value.strip()
            elif key == "core id":
                core = value.strip()
            elif not key:
                if core is not None:
                    pairs.add((phys, core))
                phys = core = None
    if core is not None:
        pairs.add((phys, core))
    return len(pairs)


def main():
    mode = sys.argv[1]
    if mode == "cores":
        print(cores())
    elif mode == "try":
        with open(sys.argv[2], "a+") as f:
            try:
                fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except OSError:
                print("busy")
                return
            print("free")
    elif mode == "hold":
        with open(sys.argv[2], "a+") as f:
            fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
            r = subprocess.run(sys.argv[3:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            sys.stdout.write(r.stdout.decode())
            print("exit=%d" % r.returncode)


main()
