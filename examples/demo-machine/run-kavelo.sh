#!/bin/sh
# Starts KAVELO on the demo machine: C: is a small installed Ordane system (DOSDIR C:\ORDANE,
# TEMP C:\TEMP), D: the install media with PACKAGES\<group>\*.ZIP and PKGINFO. C: is copied to
# a scratch directory first, so that runs never change the files kept here. Arguments are
# passed on: host options first (see `build/bin/kavelo --help`), then KAVELO's own, e.g.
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
if [ -n "$DEMO_WORK" ]; then
  work=$DEMO_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/kavelo-demo.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  trap 'exit 130' INT TERM HUP QUIT  # through the EXIT trap, so the scratch copy goes too
fi
[ -d "$work/C" ] || cp -R "$here/C" "$work/"  # a DEMO_WORK of an earlier run keeps its C:
status=0
"$kavelo" --drive "C=$work/C" --drive "D=$here/D" --cd 'D:\' \
  --env 'DOSDIR=C:\ORDANE' --env 'TEMP=C:\TEMP' --env 'COMSPEC=Z:\COMMAND.COM' "$@" || status=$?
exit $status
