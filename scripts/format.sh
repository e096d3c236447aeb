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
if ((check)); then
  # In parallel: a file that would change is printed; the status is 1 when any is.
  printf '%s\0' "${files[@]}" | xargs -0 -r -P "$(nproc)" -n 16 sh -c '
    for f; do
      case $f in *.cpp|*.h) clang-format "$f" | cmp -s - "$f" || echo "$f" ;; esac
    done' _ | sort | { ! grep .; }
  exit
fi
for f in "${files[@]}"; do
  [[ $f == *.cpp || $f == *.h ]] && clang-format -i "$f"
done
exit 0
