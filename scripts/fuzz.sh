#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and libFuzzer in build-fuzz/ and runs each on its corpus.
# build-fuzz/ is also the test command's sanitizer build: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, the whole test suite and the harnesses in one tree.
#
#   scripts/fuzz.sh [-t SECONDS] [-j PARALLEL] [HARNESS...]   run (default: 600 s each, 2 at a time)
#   scripts/fuzz.sh --merge [HARNESS...]                       keep what the runs found
#   scripts/fuzz.sh --build                                    build everything in build-fuzz/
#
# The corpus in the repository (fuzz/corpus/<harness>) is only read; new inputs go to
# build-fuzz/corpus/<harness>. --merge adds those of them that reach new code to the
# repository's corpus. A crash, hang, leak or failed check leaves its input in
# build-fuzz/findings/<harness>/ and makes the run fail. Logs: build-fuzz/logs/<harness>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
# The libraries' own leaks (Unicorn's), which LeakSanitizer would take for the harnesses'.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-suppressions.txt}

seconds=600
parallel=2
merge=0
build_all=0
while (($#)); do
  case $1 in
    -t) seconds=$2; shift 2 ;;
    -j) parallel=$2; shift 2 ;;
    --merge) merge=1; shift ;;
    --build) build_all=1; shift ;;
    -*) echo "usage: $0 [-t SECONDS] [-j PARALLEL] [--merge | --build] [HARNESS...]" >&2; exit 2 ;;
    *) break ;;
  esac
done

harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  for d in fuzz/corpus/*/; do harnesses+=("$(basename "$d")"); done
fi

out=build-fuzz
CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORDANE_SANITIZE=ON -DORDANE_FUZZ=ON \
  -DORDANE_BENCH=OFF -DORDANE_WERROR=ON >/dev/null
if ((build_all)); then
  ninja -C "$out" -j "${ORDANE_BUILD_JOBS:-$(nproc)}"
  exit 0
fi
ninja -C "$out" -j "${ORDANE_BUILD_JOBS:-$(nproc)}" $(printf "fuzz/fuzz_%s " "${harnesses[@]}") >/dev/null

# Inputs larger than libFuzzer's default of 4 KiB where the format needs them.
max_len() {
  case $1 in
    cdread_image|cddrive_image) echo 65536 ;;
    kavelo_*|batch_file|volkit_*) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

if ((merge)); then
  for h in "${harnesses[@]}"; do
    mkdir -p "$out/corpus/$h"
    "$out/fuzz/fuzz_$h" -merge=1 -max_len="$(max_len "$h")" "fuzz/corpus/$h" "$out/corpus/$h" 2>"$out/merge-$h.log" ||
      { echo "$h: merge failed, see $out/merge-$h.log" >&2; exit 1; }
    echo "$h: $(find "fuzz/corpus/$h" -type f | wc -l) inputs in fuzz/corpus/$h"
  done
  exit 0
fi

run_one() {
  local h=$1 dict=()
  mkdir -p "$out/corpus/$h" "$out/findings/$h" "$out/logs"
  [ -f "fuzz/dict/$h.dict" ] && dict=(-dict="fuzz/dict/$h.dict")
  # Written where this run alone writes, then kept as the harness's last log.
  local log="$TMPDIR/$h.log" status=0
  "$out/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=10 -max_len="$(max_len "$h")" -print_final_stats=1 \
    -artifact_prefix="$out/findings/$h/" "${dict[@]}" "$out/corpus/$h" "fuzz/corpus/$h" >"$log" 2>&1 || status=$?
  cp "$log" "$out/logs/$h.log"
  log="$out/logs/$h.log"
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if ((status)); then
    echo "$h: FAILED after ${runs:-?} runs; the input is in $out/findings/$h/"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|fuzz check failed|.*runtime error)" "$log" | head -5 | sed 's/^/    /'
    return 1
  fi
  echo "$h: ${runs:-?} runs clean"
}
export -f run_one max_len
export out seconds
# The harnesses' drives C: go here (a harness that stops on a finding leaves its drive behind),
# one directory per run of this script, removed at its end.
export TMPDIR=$PWD/$out/tmp/run-$$
mkdir -p "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT
printf "%s\n" "${harnesses[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {}
