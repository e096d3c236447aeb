// The song files of the real-code MPU-401 players (tests/real/mpuuart.com.asm and
// mpuintel.exe.asm), made from a Standard MIDI File by MPUPLAY's own conversion, so that a
// real player and MPUPLAY play the same events and the players stay MPU-401 drivers rather
// than MIDI file readers.
//
// The UART player's timeline: "MTL1", then per event a dword time (input clocks of the timer,
// 1193182 Hz, from the start of the song), a word count and the event's MIDI bytes (a whole
// message); an event of no bytes ends it.
//
// The intelligent-mode player's tracks: "MPT1", the timebase command (C2h-C8h), the tempo at
// the start (beats per minute), the number of tracks (0 to 8), the conductor command (8Eh
// off, 8Fh on), a byte each; a word per track and one for the conductor, the offset of its
// stream. A stream is events, each a dword of MPU clocks since the stream's event before, a
// byte kind (0 end, 1 message, 2 System Exclusive), a word count and the bytes: the
// conductor's messages are E0h and a tempo; a track's end event stands at the track's end, the
// conductor's at its last change.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/midi/smf_reader.h"

namespace songs {

std::vector<uint8_t> uartTimelineFile(const pc::StandardMidiFile& file);
std::vector<uint8_t> mpuTracksFile(const pc::StandardMidiFile& file);

}  // namespace songs
