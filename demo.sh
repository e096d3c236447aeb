#!/usr/bin/env bash
# Builds when needed and starts KAVELO in this terminal on the demo machine under examples/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
if [ ! -x build/bin/kavelo ] || [ -n "$(find platform editor apps -newer build/bin/kavelo -print -quit 2>/dev/null)" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  ninja -C build kavelo
fi
exec examples/demo-machine/run-kavelo.sh "$@"
