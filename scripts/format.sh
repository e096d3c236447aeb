#!/usr/bin/env bash
# Formats C++ sources with the repository's .clang-format: the files given, or with none every
# .cpp and .h file of the repository. With --check first, changes nothing and lists the files
# that would change (exit status 1 when there are any).
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
status=0
for f in "${files[@]}"; do
  [[ $f == *.cpp || $f == *.h ]] || continue
  if ((check)); then
    if ! clang-format "$f" | cmp -s - "$f"; then
      echo "$f"
      status=1
    fi
  else
    clang-format -i "$f"
  fi
done
exit $status
