#!/usr/bin/env bash
# Checks the layering of the includes, builds everything and runs the whole test suite, then
# again under AddressSanitizer and UndefinedBehaviorSanitizer in a second build tree (both replay
# the fuzz corpora), then runs each fuzz harness briefly in a clang build (scripts/fuzz.sh).
# ORDANE_JOBS limits the parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")"
scripts/check-layering.sh
scripts/deps.sh
jobs=${ORDANE_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDANE_WERROR=ON >/dev/null
ninja -C build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORDANE_SANITIZE=ON -DORDANE_BENCH=OFF -DORDANE_WERROR=ON >/dev/null
ninja -C build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600
ORDANE_BUILD_JOBS=$jobs scripts/fuzz.sh -t 3 -j "$jobs"
