#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing: FluidSynth
# and the General MIDI sound font render --midi-wav and play --audio; ALSA's and JACK's
# headers build the live MIDI ports (the libraries are opened when a run asks for them); sox
# and timidity check MIDI and audio output in the tests; jackd2 and pulseaudio (with its
# utilities) are the sound servers the tests of live MIDI and audio start; tmux runs the terminal tests; strace stops VOLKIT at each file change in
# its tests; clang and its runtimes build the sanitizer build and the fuzz harnesses;
# clang-format checks the formatting; Unicorn is the CPU that runs real DOS code, and nasm and
# bcc (dev86) build the real programs of the tests.
set -euo pipefail
need=()
for pkg in cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev genisoimage xorriso libzip-dev \
  zip libpng-dev zlib1g-dev console-data libfluidsynth-dev timgm6mb-soundfont sox timidity tmux strace clang \
  libclang-rt-14-dev clang-format libunicorn-dev nasm bcc libasound2-dev libjack-jackd2-dev jackd2 pulseaudio \
  pulseaudio-utils; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if ((${#need[@]})); then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  # One install at a time when several builds share the machine.
  $SUDO flock /tmp/ordane-apt.lock apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO flock /tmp/ordane-apt.lock apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
