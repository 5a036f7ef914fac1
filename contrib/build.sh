#!/usr/bin/env bash
# Configures and builds one build tree:
#
#   contrib/build.sh KIND DIR [TARGET...]
#
# KIND names the tree's options, which are set here alone: a changed option
# changes every file's compile command, so two scripts that configured the
# same tree differently would each recompile all of it. The run command and
# the test command share the normal tree (build/); the test command's other
# trees reuse the compiler cache. Without targets, everything is built.
#   normal  build/: the program, the tests and the benchmarks; our own
#           warnings stop the build
#   asan    AddressSanitizer and UndefinedBehaviorSanitizer, no benchmarks,
#           the libraries shared (the test programs hold only their own code)
#   fuzz    the libFuzzer harnesses, with clang-14
#   tsan    ThreadSanitizer, without the GUI and the benchmarks, the
#           libraries shared (as for asan: about 150 test programs would
#           otherwise each hold every library they link)
set -euo pipefail
usage="usage: contrib/build.sh normal|asan|fuzz|tsan DIR [TARGET...]"
kind=${1:?$usage}
dir=${2:?$usage}
shift 2
case $kind in
  normal) args=(-DVESTRALON_WERROR=ON) ;;
  asan) args=(-DVESTRALON_SANITIZE=ON -DVESTRALON_BUILD_BENCH=OFF -DVESTRALON_SHARED_LIBS=ON) ;;
  fuzz) args=(-DVESTRALON_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
  tsan) args=(-DVESTRALON_TSAN=ON -DVESTRALON_BUILD_GUI=OFF -DVESTRALON_BUILD_BENCH=OFF -DVESTRALON_SHARED_LIBS=ON) ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
# One cache for every tree and clone: paths relative to the checkout.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/vestralon-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd "$(dirname "$0")/.." && pwd)} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake -S "$(dirname "$0")/.." -B "$dir" -G Ninja "${args[@]}" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
