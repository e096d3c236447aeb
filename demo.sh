#!/usr/bin/env bash
# Builds when needed and starts KAVELO in this terminal on the demo machine under examples/,
# which runs on a copy in build/demo-machine that keeps its changes from run to run.
#   ./demo.sh            the machine as the last run left it
#   ./demo.sh --reset    a fresh copy of the demo machine
# Further arguments go to examples/demo-machine/run-kavelo.sh (host options, then KAVELO's).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
if [ ! -x build/bin/kavelo ] || [ -n "$(find platform editor apps -newer build/bin/kavelo -print -quit 2>/dev/null)" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  ninja -C build kavelo
fi
exec examples/demo-machine/run-kavelo.sh "$@"
