#!/usr/bin/env bash
# Checks the layering of the sources by their #include lines: the platform knows no program,
# the programs know nothing of each other, and KAVELO's layers include only downwards
# (services and toolkit, then the root's state headers and the catalogue, then the editor).
# Prints every offending file and include line with the rule it breaks; exits 1 if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0

# forbid WHERE WHAT RULE: no file under the directory WHERE (only its own files when WHERE ends
# in "/*") includes a path that matches the extended regex WHAT.
forbid() {
  local where=$1 what=$2 rule=$3
  local depth=()
  if [[ $where == */\* ]]; then
    where=${where%/\*}
    depth=(-maxdepth 1)
  fi
  [ -d "$where" ] || return 0
  local hits
  hits=$(find "$where" "${depth[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
    xargs -0 -r grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($what)" || true)
  [ -n "$hits" ] || return 0
  status=1
  while IFS= read -r hit; do
    echo "$hit"
    echo "    breaks: $rule"
  done <<<"$hits"
}

# only WHERE PREFIX ALLOWED RULE: the includes under WHERE (only its own files when WHERE ends
# in "/*") that match the extended regex PREFIX all match ALLOWED too.
only() {
  local where=$1 prefix=$2 allowed=$3 rule=$4
  local depth=()
  if [[ $where == */\* ]]; then
    where=${where%/\*}
    depth=(-maxdepth 1)
  fi
  [ -d "$where" ] || return 0
  local hits
  hits=$(find "$where" "${depth[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
    xargs -0 -r grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($prefix)" |
    grep -vE "#[[:space:]]*include[[:space:]]*[<\"]($allowed)" || true)
  [ -n "$hits" ] || return 0
  status=1
  while IFS= read -r hit; do
    echo "$hit"
    echo "    breaks: $rule"
  done <<<"$hits"
}

forbid platform 'editor/|emulator/|cdimage/|apps/' "the platform includes no program"
forbid platform/dos 'platform/(shell|programs)/' "the DOS kernel includes no program of the platform"
forbid platform/programs 'platform/shell/' "the platform's programs include nothing of COMMAND.COM"
only 'platform/programs/*' 'platform/dos/' 'platform/dos/(dos_interface|program)\.h' \
  "the platform's programs call DOS through the DOS runtime only"
only platform/programs/dosrt 'platform/' 'platform/(machine/|dos/(dos_interface|dos_call|process)\.h|programs/dosrt/)' \
  "the DOS runtime reaches DOS through INT 21h and its documented structures only"
only platform/shell 'platform/' 'platform/(machine/|dos/(dos_interface|program|process)\.h|programs/dosrt/|shell/)' \
  "COMMAND.COM calls DOS through the DOS runtime only"
forbid editor 'emulator/|cdimage/|apps/' "KAVELO includes nothing of the other programs"
forbid emulator 'editor/|cdimage/|apps/' "PELLAR includes nothing of the other programs"
forbid cdimage 'editor/|emulator/|apps/' "TROVELLE includes nothing of the other programs"
forbid editor/toolkit 'editor/(services|catalogue|ui)/|editor/(kavelo|editor_state)\.h' \
  "the toolkit includes nothing of the services, the catalogue or the editor"
forbid editor/services 'editor/(catalogue|ui)/|editor/(kavelo|editor_state)\.h' \
  "the services include nothing of the catalogue or the editor"
forbid editor/catalogue 'editor/ui/' "the catalogue includes nothing of the editor (editor/ui)"
forbid 'editor/*' 'editor/ui/' "the state headers of KAVELO's root include nothing of the editor (editor/ui)"

if ((status)); then
  echo "layering check failed" >&2
fi
exit "$status"
