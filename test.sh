#!/usr/bin/env bash
# Checks the layering of the includes and the formatting, builds everything and runs the whole
# test suite (GCC), then again under AddressSanitizer and UndefinedBehaviorSanitizer in a clang
# build that also holds the libFuzzer harnesses (build-fuzz, made by scripts/fuzz.sh; both runs
# replay the fuzz corpora), then runs each fuzz harness briefly.
# ORDANE_JOBS limits the parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")"
scripts/check-layering.sh
scripts/deps.sh
scripts/format.sh --check || { echo "these files are not formatted: scripts/format.sh formats them" >&2; exit 1; }
jobs=${ORDANE_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDANE_WERROR=ON >/dev/null
ninja -C build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300
ORDANE_BUILD_JOBS=$jobs scripts/fuzz.sh --build
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt \
  ctest --test-dir build-fuzz -j "$jobs" --output-on-failure --timeout 600
ORDANE_BUILD_JOBS=$jobs scripts/fuzz.sh -t 3 -j "$jobs"
