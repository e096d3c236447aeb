// Checks of a song played through PELLAR, the MPU-401 emulator, against its Standard MIDI
// File, event by event.
//
// In intelligent mode the emulator does the timing. The file's ticks become MPU clocks as
// MPUPLAY converts them (scaled to the nearest MPU timebase); an event at MPU clock c goes
// out when the emulated clock reaches c, and clock c falls on the whole tick of the 4096 Hz
// clock at or before the sum of the exact periods before it, 4096 x 60 / (timebase x tempo)
// ticks each, a tempo change taking effect with the clock after the one it falls on. Around
// the song the emulator sends its display message at installation, All Notes Off on the 16
// channels when play is cleared (B8h) and stopped, and MIDI stop (FCh) at the end of each
// track. The events are compared channel by channel (SysEx messages apart), as tracks that
// meet at one clock go out in the emulator's order; the time of each is checked in ticks of
// the clock that played it, within one MPU clock, after the constant offset that most events
// share. On a slow device the ticks during a burst of output are lost, as they are in the
// clock interrupt's waits; counting the ticks that came keeps the check to the emulator's
// timing.
//
// In UART mode the player does the timing: each event is due at its file time and goes out as
// fast as the device takes bytes; it must be within one of the song's ticks of that.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/midi/midi_recording.h"
#include "platform/midi/smf_reader.h"

namespace songs {

struct PlayedMessage {
  pc::Nanos time;  // of its last byte
  std::vector<uint8_t> bytes;
};

// The messages of a recording, real-time bytes included; or of the Standard MIDI File the
// host's --midi-out wrote of one.
std::vector<PlayedMessage> playedMessages(const pc::MidiRecording& recording);
std::vector<PlayedMessage> playedMessages(const pc::StandardMidiFile& recorded);

// The tick of the 4096 Hz clock at a moment (the index of the last tick at or before it).
using TickAt = std::function<int64_t(pc::Nanos)>;
// Ticks that came exactly every 1/4096 s.
int64_t idealTick(pc::Nanos t);

// Empty when `played` (everything the output received from PELLAR's installation on) is the
// song as the emulator plays it in intelligent mode; else what differs first. Each event must
// come within one MPU clock of its place, all sharing one offset, whether the player takes
// interrupts or polls; later only while the device was still taking the messages before it
// (`byteTime` per byte, 0 for one that takes them at once). From its first event to its last
// the song must last as long as its tempo map says, within 0.1 % (and the clock each of the
// two may be off).
std::string compareIntelligentMode(const pc::StandardMidiFile& song, const std::vector<PlayedMessage>& played,
                                   const TickAt& tickAt, pc::Nanos byteTime = 0);

// The same for UART mode, where the player did the timing; `byteTime` is the time the device
// takes per byte (0 for one with a FIFO): each event must go out within one of the song's
// ticks of its time, or of the moment the device has taken its bytes after the event before.
// With `fromEventToEvent` the times are reckoned from the event before instead of the start:
// the player's timer loses interrupts while a trapped write waits for a slow device
// (interrupts are off there), so its clock falls behind the file by a little at every burst.
std::string compareUartMode(const pc::StandardMidiFile& song, const std::vector<PlayedMessage>& played,
                            pc::Nanos byteTime, bool fromEventToEvent = false);

}  // namespace songs
