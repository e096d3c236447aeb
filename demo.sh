#!/usr/bin/env bash
# Builds when needed (every executable the README uses: kavelo, pellar, trovelle, ordane-pc and
# make_test_songs) and starts KAVELO in this terminal on the demo machine under examples/,
# which runs on a copy in build/demo-machine that keeps its changes from run to run.
#   ./demo.sh            the machine as the last run left it
#   ./demo.sh --reset    a fresh copy of the demo machine
#   ./demo.sh --pc       the whole PC instead: the prompt, with the media as an image on D:
# Further arguments go to examples/demo-machine/run-kavelo.sh (host options, then KAVELO's), or
# with --pc to run-pc.sh.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
script=run-kavelo.sh
if [ "${1:-}" = "--pc" ]; then
  shift
  script=run-pc.sh
fi
# Every executable the README's commands use, whichever of them this run starts.
targets="kavelo pellar trovelle ordane-pc make_test_songs"
stale=
for target in $targets; do
  if [ ! -x "build/bin/$target" ] ||
    [ -n "$(find platform editor emulator cdimage apps tests/songs -newer "build/bin/$target" -print -quit 2>/dev/null)" ]; then
    stale=1
  fi
done
if [ -n "$stale" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  # shellcheck disable=SC2086 # the names are words
  ninja -C build $targets
fi
exec "examples/demo-machine/$script" "$@"
