#!/usr/bin/env bash
# Installs every Debian package Vestralon needs to build, run and test.
# Idempotent: it runs `apt-get update` once and installs only what is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential g++ cmake ninja-build ccache pkg-config git
  clang-14 libclang-rt-14-dev lld
  # libraries
  libboost-dev libboost-system-dev libboost-filesystem-dev libboost-thread-dev
  libboost-program-options-dev libboost-chrono-dev libboost-date-time-dev
  libssl-dev openssl
  libdb5.3++-dev db5.3-util
  libleveldb-dev
  libevent-dev
  libzmq3-dev
  libprotobuf-dev protobuf-compiler
  libsecp256k1-dev
  libunivalue-dev
  libminiupnpc-dev
  libqrencode-dev
  qtbase5-dev qttools5-dev qttools5-dev-tools
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-cryptography python3-ecdsa python3-plyvel python3-zmq python3-protobuf
  util-linux xvfb xauth desktop-file-utils
  xdotool xclip imagemagick zbar-tools fonts-dejavu-core gettext
  x11-utils openbox
  dante-server nftables iproute2
  tor miniupnpd
  wrk
  faketime
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install_deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install_deps: these packages are missing: ${missing[*]}" >&2
    echo "install_deps: installing them needs root, and sudo is not installed; as root, run:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    echo "(or, as root: $(cd "$(dirname "$0")" && pwd)/install_deps.sh), then this command again." >&2
    exit 1
  fi
  SUDO="sudo"
fi
echo "install_deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
