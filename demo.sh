#!/usr/bin/env bash
# Builds when needed and starts KAVELO in this terminal on the demo machine under examples/,
# which runs on a copy in build/demo-machine that keeps its changes from run to run.
#   ./demo.sh            the machine as the last run left it
#   ./demo.sh --reset    a fresh copy of the demo machine
#   ./demo.sh --pc       the whole PC instead: the prompt, with the media as an image on D:
# Further arguments go to examples/demo-machine/run-kavelo.sh (host options, then KAVELO's), or
# with --pc to run-pc.sh.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
target=kavelo
script=run-kavelo.sh
if [ "${1:-}" = "--pc" ]; then
  shift
  target=ordane-pc
  script=run-pc.sh
fi
if [ ! -x "build/bin/$target" ] ||
  [ -n "$(find platform editor cdimage apps -newer "build/bin/$target" -print -quit 2>/dev/null)" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  ninja -C build "$target"
fi
exec "examples/demo-machine/$script" "$@"
