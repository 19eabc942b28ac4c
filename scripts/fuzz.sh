#!/usr/bin/env bash
# Fuzzes the Photoshop readers by hand (never in CI): builds the libFuzzer targets with clang
# under AddressSanitizer and UndefinedBehaviorSanitizer, runs each for a while on its saved
# corpus, and merges what it found back into fuzz/corpus/ (minimised). The test suite replays
# that corpus as an ordinary test.
#   scripts/fuzz.sh [seconds per target, default 60] [extra seed folders...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPELMORA_FUZZ=ON \
  -DPELMORA_TESTS=OFF -DPELMORA_BENCH=OFF >/dev/null
cmake --build "$build" -j4 --target fuzz_psd_parse fuzz_psd_descriptor fuzz_psd_composite
for target in psd_parse psd_descriptor psd_composite; do
  corpus="$root/fuzz/corpus/$target"
  scratch=$(mktemp -d)
  mkdir -p "$corpus"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=5 \
    -max_len=65536 "$scratch" "$corpus" "$@" || true
  merged=$(mktemp -d)
  "$build/fuzz/fuzz_$target" -merge=1 "$merged" "$corpus" "$scratch" >/dev/null 2>&1
  rm -rf "$corpus" && mv "$merged" "$corpus"
  rm -rf "$scratch"
  echo "$target: $(ls "$corpus" | wc -l) inputs kept"
done
