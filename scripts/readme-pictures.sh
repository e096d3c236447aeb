#!/usr/bin/env bash
# Makes the README's pictures of KAVELO's main window (docs/pictures/) with the runner's --shot,
# on a fresh copy of the demo machine. Build first (./demo.sh or ninja -C build kavelo).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d "${TMPDIR:-/tmp}/kavelo-pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT
run() { DEMO_WORK="$work" examples/demo-machine/run-kavelo.sh "$@" >/dev/null 2>&1 || true; }
mkdir -p docs/pictures
# The package manager's look: the BASE group, the cursor on a package and its description.
run --keys '{Down}{Tab}{Down}{Down}{Down} {Down}{Down} ' --shot docs/pictures/kavelo-manager.png
# The installer's look (/ZEL): the media's groups with one package marked.
run --env 'FMEDIA=D:\PACKAGES' --keys '{Down}{Down}{Tab}{Down} ' --shot docs/pictures/kavelo-installer.png /ZEL
ls -l docs/pictures
