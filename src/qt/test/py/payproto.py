"""The Python classes protoc generates from src/qt/paymentrequest.proto,
for the payment tests' fixtures and merchant."""
import importlib
import os
import subprocess
import sys


def load(proto_dir, out):
    """Generates paymentrequest_pb2 into `out` (made if missing) and returns it."""
    os.makedirs(out, exist_ok=True)
    subprocess.run(["protoc", "--python_out=" + out, "-I", proto_dir,
                    os.path.join(proto_dir, "paymentrequest.proto")], check=True)
    sys.path.insert(0, out)
    return importlib.import_module("paymentrequest_pb2")
