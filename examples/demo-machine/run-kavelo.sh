#!/bin/sh
# Starts KAVELO on the demo machine: C: is a small installed Ordane system (DOSDIR C:\ORDANE,
# TEMP C:\TEMP), D: the install media with PACKAGES\<group>\*.ZIP and PKGINFO. The machine runs
# on a copy of the files here, kept in build/demo-machine (or $DEMO_WORK): what KAVELO and the
# package manager change stays there from one run to the next, and the files here stay as they
# are. --reset, as the first argument, starts again from a fresh copy. The other arguments are
# passed on: host options first (see `build/bin/kavelo --help`), then KAVELO's own, e.g.
#   examples/demo-machine/run-kavelo.sh --reset
#   examples/demo-machine/run-kavelo.sh /LISTS
#   examples/demo-machine/run-kavelo.sh --keys '{Esc}' --dump screen.txt
set -e
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
kavelo=${KAVELO:-$repo/build/bin/kavelo}
if [ ! -x "$kavelo" ]; then
  echo "run-kavelo.sh: $kavelo not found; build first (./demo.sh builds it)" >&2
  exit 1
fi
script=run-kavelo.sh
. "$here/work-copy.sh"
exec "$kavelo" --drive "C=$work/C" --drive "D=$work/D" --cd 'D:\' \
  --env 'DOSDIR=C:\ORDANE' --env 'TEMP=C:\TEMP' --env 'COMSPEC=Z:\COMMAND.COM' "$@"
