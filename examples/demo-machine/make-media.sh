#!/usr/bin/env bash
# Makes the demo machine's files from the package table below: on D: the install media (one
# ZIP archive per package, the group indexes, PKGINFO), on C: an installed Ordane system whose
# packages are unpacked under C:\ORDANE with their lists and metadata, as VOLKIT leaves them.
# The archives are made here, sorted into group folders, and build/bin/make_media (MAKE_MEDIA
# names another) makes the media of them, as it does of anyone's folder of package archives.
# Every text file is DOS text (CR LF). The results are kept in the repository; run this again
# after changing the table. Needs bash, zip, nasm (the one real program, SYSINFO.COM, is
# assembled from src/sysinfo.asm) and the built make_media.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
make_media=${MAKE_MEDIA:-$here/../../build/bin/make_media}
if [ ! -x "$make_media" ]; then
  echo "make-media.sh: $make_media not found; build it first: cmake --build build --target make_media" >&2
  exit 1
fi
cd "$here"
export TZ=UTC LC_ALL=C
umask 022
stamp=202611300000  # every file's date, so that the archives come out the same on each run

stage=$(mktemp -d "${TMPDIR:-/tmp}/demo-media.XXXXXX")
trap 'rm -rf "$stage"' EXIT

rm -rf C D
mkdir -p C/ORDANE/BIN C/ORDANE/DOC C/ORDANE/APPINFO C/ORDANE/PACKAGES C/TEMP D "$stage/packages"

dos_text() {  # lines on standard input -> CR LF lines in file $1
  mkdir -p "$(dirname "$1")"
  sed 's/$/\r/' >"$1"
}

# Contents of a package's file, by its kind.
file_text() {  # path name version title line...
  local path=$1 name=$2 version=$3 title=$4 text=$5 author=$6 copying=$7
  local base=${path##*/}
  case "$path" in
    */README.TXT)
      printf '%s\n' "$title $version" "" "$text" "" "Author: $author" "Copying policy: $copying" ;;
    SOURCE/*)
      printf '%s\n' "/* $base: part of the source of $name $version ($title). */" \
        "/* The demo machine ships this stand-in, not the real source. */" ;;
    *.HLP)
      printf '%s\n' "$title $version: help" "" "$text" "" "F1 shows this help; ESC leaves it." ;;
    *)
      printf '%s\n' "$base: $title $version" \
        "This file stands in for the program on the demo machine; it holds no code." ;;
  esac
}

# A package's metadata; the totals count its other files (its metadata file too, whose own
# size is found by making it twice).
lsm_text() {  # name version title text1 text2 author copying total files source-bytes source-files
  local name=$1 version=$2 title=$3 text1=$4 text2=$5 author=$6 copying=$7
  local total=$8 files=$9 sbytes=${10} sfiles=${11}
  printf '%s\n' "Begin3" \
    "Title:          $title" \
    "Version:        $version" \
    "Entered-date:   2026-11-30" \
    "Description:    $text1" \
    "                $text2" \
    "Keywords:       ordane, ${name,,}" \
    "Author:         $author" \
    "Maintained-by:  Ordane project" \
    "Primary-site:   https://ordane.example/packages" \
    "Platforms:      DOS" \
    "Copying-policy: $copying" \
    "Total-size:     $total" \
    "Total-files:    $files"
  if ((sfiles > 0)); then
    printf '%s\n' "Source-size:    $sbytes" "Source-files:   $sfiles"
  fi
  printf '%s\n' "End"
}

# Stages one package in $stage/NAME and prints its file list (archive order).
stage_package() {  # name version title text1 text2 author copying files...
  local name=$1 version=$2 title=$3 text1=$4 text2=$5 author=$6 copying=$7
  shift 7
  local dir=$stage/$name-$version
  rm -rf "$dir"
  mkdir -p "$dir"
  local f total=0 sbytes=0 sfiles=0
  for f in "$@"; do
    local base=${f##*/} source
    source=$here/src/${base,,}
    source=${source%.*}.asm
    if [[ -f $source ]]; then  # a real DOS program, made from its source
      mkdir -p "$(dirname "$dir/$f")"
      nasm -f bin -o "$dir/$f" "$source"
    else
      file_text "$f" "$name" "$version" "$title" "$text1 $text2" "$author" "$copying" | dos_text "$dir/$f"
    fi
    total=$((total + $(stat -c %s "$dir/$f")))
    if [[ $f == SOURCE/* ]]; then
      sbytes=$((sbytes + $(stat -c %s "$dir/$f")))
      sfiles=$((sfiles + 1))
    fi
  done
  local lsm=APPINFO/$name.LSM size=0 pass
  for pass in 1 2; do
    lsm_text "$name" "$version" "$title" "$text1" "$text2" "$author" "$copying" \
      $((total + size)) $(($# + 1)) "$sbytes" "$sfiles" | dos_text "$dir/$lsm"
    size=$(stat -c %s "$dir/$lsm")
  done
  find "$dir" -exec touch -t "$stamp" {} +
  printf '%s\n' "$@" "$lsm"
}

# media GROUP NAME VERSION TITLE TEXT1 TEXT2 AUTHOR COPYING FILES...: an archive for D:, in
# its group's folder.
media() {
  local group=$1 name=$2
  shift 2
  local files
  mapfile -t files < <(stage_package "$name" "$@")
  mkdir -p "$stage/packages/$group"
  (cd "$stage/$name-$1" && zip -q -X -D "$stage/packages/$group/$name.ZIP" "${files[@]}")
}

# installed NAME VERSION TITLE TEXT1 TEXT2 AUTHOR COPYING FILES...: unpacked on C: with its list.
installed() {
  local name=$1 files f
  mapfile -t files < <(stage_package "$@")
  for f in "${files[@]}"; do
    mkdir -p "C/ORDANE/$(dirname "$f")"
    cp -p "$stage/$name-$2/$f" "C/ORDANE/$f"
  done
  printf '%s\n' "${files[@]//\//\\}" | dos_text "C/ORDANE/PACKAGES/$name.LST"
}

pkginfo=EDIT,PICO,FIND,XCOPY,ZIPTOOL,SYSINFO  # packages with a PKGINFO file on the media

command_=(0.85a "Command interpreter" "The Ordane command shell: batch" "files, environment, redirection and pipes."
  "Kari Lehto -at- ordane.example" GPL BIN/COMMAND.EXE DOC/COMMAND/README.TXT SOURCE/COMMAND/COMMAND.C
  SOURCE/COMMAND/BATCH.C)
kernel_text=("DOS kernel" "The Ordane DOS kernel with FAT32 and" "long file name support in the redirector."
  "Ordane kernel team" GPL BIN/KERNEL.SYS BIN/SYS.COM DOC/KERNEL/README.TXT)
rovant_=(1.4 "Package installer core" "The low-level package" "installer that VOLKIT drives."
  '"Mira Sundqvist" <mira _at_ ordane.example>' GPL BIN/ROVANT.EXE DOC/ROVANT/README.TXT)
kavelo_=(1.1 "Package selection editor" "A full-screen editor for choosing" "packages to install, update or remove."
  "Ordane project" GPL BIN/KAVELO.EXE DOC/KAVELO/README.TXT SOURCE/KAVELO/KAVELO.PAS)
edit_text=("Text editor" "A small full-screen text editor" "with mouse support and multiple windows."
  "Ana Petrova" GPL BIN/EDIT.EXE DOC/EDIT/README.TXT HELP/EDIT.HLP)
find_=(3.0 "Find text in files" "Searches files for a text," "like grep, with DOS wildcards."
  "Ordane project" GPL BIN/FIND.EXE DOC/FIND/README.TXT SOURCE/FIND/FIND.C SOURCE/FIND/MAKEFILE)

media BASE COMMAND "${command_[@]}"
media BASE KERNEL 2043 "${kernel_text[@]}"
media BASE ROVANT "${rovant_[@]}"
media BASE KAVELO "${kavelo_[@]}"
media BASE MEMKIT 3.2 "Memory reporting tools" "MEM, MEMX and FREE show how conventional," \
  "upper and extended memory are used." "Ordane project" GPL BIN/MEM.EXE BIN/MEMX.EXE BIN/FREE.EXE \
  DOC/MEMKIT/README.TXT
media EDIT EDIT 0.9 "${edit_text[@]}"
media EDIT PICO 1.3 "Tiny modeless editor" "A modeless editor in the spirit" "of pine's composer, under 40 KB." \
  "Tomas Ek" MIT BIN/PICO.EXE DOC/PICO/README.TXT
media GAMES TETRIS 1.0 "Falling blocks" "A falling blocks game for CGA, EGA" "and VGA text modes." \
  "Ordane project" GPL BIN/TETRIS.EXE DOC/TETRIS/README.TXT
media GAMES MINES 2.1 "Mine sweeper" "Find the mines on a grid" "of 30 by 16 cells." \
  "Ordane project" GPL BIN/MINES.EXE DOC/MINES/README.TXT
media NET WATTCP 1.05 "TCP/IP stack" "A TCP/IP library and stack" "for packet drivers." \
  "Ordane network team" GPL LIB/WATTCP.LIB INCLUDE/TCP.H DOC/WATTCP/README.TXT
media NET FTPC 0.8 "FTP client" "A command-line FTP client" "for packet drivers." \
  "Ordane network team" GPL BIN/FTPC.EXE DOC/FTPC/README.TXT
media UTIL FIND "${find_[@]}"
media UTIL XCOPY 1.6 "Extended copy" "Copies directory trees" "with attributes and dates." \
  "Ordane project" GPL BIN/XCOPY.EXE DOC/XCOPY/README.TXT
media UTIL ZIPTOOL 2.3 "ZIP archiver" "Create, list and" "extract ZIP archives." \
  "Unzip group" BSD BIN/ZIP.EXE BIN/UNZIP.EXE DOC/ZIPTOOL/README.TXT
media UTIL SYSINFO 1.0 "System information" "Shows the DOS version, the free memory" \
  "and the CD-ROM drives: a real DOS program." "Ordane project" GPL BIN/SYSINFO.COM DOC/SYSINFO/README.TXT

# The media: group indexes for the groups titled here (EDIT and UTIL have none, so that their
# packages show their package information files instead), PKGINFO for some packages.
printf '%s\n' "BASE	base system" "GAMES	games" "NET	networking" "EDIT	-" "UTIL	-" >"$stage/titles"
"$make_media" --titles "$stage/titles" --pkginfo "$pkginfo" "$stage/packages" D >/dev/null

# The installed system: the same packages (EDIT and KERNEL in older versions), and one that
# the media no longer has.
installed COMMAND "${command_[@]}"
installed KERNEL 2042 "${kernel_text[@]}"
installed ROVANT "${rovant_[@]}"
installed KAVELO "${kavelo_[@]}"
installed EDIT 0.8 "${edit_text[@]}"
installed FIND "${find_[@]}"
installed OLDSHELL 0.3 "Old menu shell" "A menu shell that is" "no longer on the media." \
  "Ordane project" GPL BIN/OLDSHELL.EXE DOC/OLDSHELL/README.TXT

printf '%s\n' "VOLKIT.EXE: the Ordane package manager." \
  "This file is a placeholder: the simulated PC runs its built-in VOLKIT for it. An executable" \
  "host program put here runs instead." | dos_text C/ORDANE/BIN/VOLKIT.EXE
printf '%s\n' "Scratch directory of the demo machine (TEMP)." | dos_text C/TEMP/README.TXT
# The start-up file of ordane-pc's prompt: the installed system's directories, its programs
# after the built-in ones.
printf '%s\n' "@ECHO OFF" "SET DOSDIR=C:\\ORDANE" "SET TEMP=C:\\TEMP" "PATH Z:\\;C:\\ORDANE\\BIN" | dos_text C/AUTOEXEC.BAT
find C D -exec touch -t "$stamp" {} +
echo "made $(find D -name '*.ZIP' | wc -l) archives on D: and $(find C/ORDANE/PACKAGES -name '*.LST' | wc -l) installed packages on C:"
