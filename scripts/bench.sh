#!/usr/bin/env bash
# Builds the Google Benchmark programs in an optimised tree of their own (never part of ./test
# or ./run) and runs them.
#   scripts/bench.sh                      every benchmark program
#   scripts/bench.sh image_kernels mcp    only bench_image_kernels and bench_mcp
# Extra Google Benchmark flags go in BENCH_ARGS, e.g. BENCH_ARGS=--benchmark_filter=Blur.
# The tree is large: remove build/bench when done.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMORA_BENCH=ON \
  -DPELMORA_TESTS=OFF -DPELMORA_SANITIZE=OFF
targets=()
for name in "$@"; do targets+=("bench_${name#bench_}"); done
if [[ ${#targets[@]} -eq 0 ]]; then
  cmake --build "$build" -j "${BENCH_JOBS:-$(nproc)}"
  mapfile -t targets < <(find "$build/bench" -maxdepth 1 -type f -name 'bench_*' -executable \
                           -printf '%f\n' | sort)
else
  cmake --build "$build" -j "${BENCH_JOBS:-$(nproc)}" --target "${targets[@]}"
fi
export QT_QPA_PLATFORM=offscreen
for target in "${targets[@]}"; do
  echo "== $target"
  # shellcheck disable=SC2086
  scripts/with-keyring.sh "$build/bench/$target" ${BENCH_ARGS:-}
done
