#!/usr/bin/env bash
# Opt-in: builds everything with batching off (each file its own translation unit), so that a file
# that compiles only thanks to a batch partner's includes shows, then lists the file-local helpers
# that a batch could quietly turn into overloads (scripts/unity-clashes.py). A second whole build:
# too slow for ./test on a small machine; run it by hand when changing includes widely.
# Usage: scripts/build-unbatched.sh [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
cmake -S . -B build/unbatched -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=OFF \
      -DPELMORA_TESTS=ON -DPELMORA_BENCH=OFF -DPELMORA_UNITY_LIBRARIES=OFF -DPELMORA_UNITY_TESTS=OFF
cmake --build build/unbatched -j "$jobs"
if [[ -d build/test/src/unity ]]; then
  python3 scripts/unity-clashes.py build/test build/unbatched
fi
