# Sourced by run-kavelo.sh and run-pc.sh (with $here, $repo and $script set): the copy of the
# demo machine a run works on, build/demo-machine or $DEMO_WORK, made when missing. --reset as
# the first argument is taken off the arguments and starts again from a fresh copy.
work=${DEMO_WORK:-$repo/build/demo-machine}
if [ "${1:-}" = "--reset" ]; then
  shift
  if [ -e "$work" ] && [ ! -e "$work/.demo-machine" ]; then
    echo "$script: $work is not a copy of the demo machine; not removing it" >&2
    exit 1
  fi
  rm -rf "$work"
fi
if [ ! -e "$work/.demo-machine" ]; then
  mkdir -p "$work"
  cp -R "$here/C" "$here/D" "$work/"
  echo "a copy of examples/demo-machine; $script --reset replaces it" >"$work/.demo-machine"
fi
