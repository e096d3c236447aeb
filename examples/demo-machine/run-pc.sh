#!/bin/sh
# Starts ordane-pc, the PC with every program, on the demo machine: C: is the installed Ordane
# system (its AUTOEXEC.BAT sets DOSDIR, TEMP and PATH), and the install media of D/ is an ISO
# 9660 image, made with genisoimage, that --cdrom attaches as drive D: through TROVELLE and the
# CD-ROM redirector CDDRIVE. The machine runs on a copy of the files here, kept in
# build/demo-machine (or $DEMO_WORK) beside the image; --reset, as the first argument, starts
# again from a fresh copy and a fresh image. The other arguments are passed on to ordane-pc
# (see `build/bin/ordane-pc --help`), e.g.
#   examples/demo-machine/run-pc.sh --reset
#   examples/demo-machine/run-pc.sh --keys 'D:{Enter}DIR{Enter}EXIT{Enter}'
# At the prompt: D: and DIR show the image, KAVELO installs packages from it onto C:, EXIT ends.
set -e
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
pc=${ORDANE_PC:-$repo/build/bin/ordane-pc}
if [ ! -x "$pc" ]; then
  echo "run-pc.sh: $pc not found; build first (./demo.sh --pc builds it)" >&2
  exit 1
fi
script=run-pc.sh
. "$here/work-copy.sh"
if [ ! -e "$work/install.iso" ]; then
  genisoimage -quiet -V ORDANE_INSTALL -o "$work/install.iso" "$work/D"
fi
exec "$pc" --drive "C=$work/C" --cdrom "$work/install.iso" "$@"
