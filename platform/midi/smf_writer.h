// The Standard MIDI File of what a run played (the host's --midi-out): format 0, one track,
// delta times from virtual time. Time starts at the first message; one tick is kTickTime
// (division kDivision at the tempo of kTempo microseconds per quarter note, which the track
// states at its start). Channel messages are written with their status byte, System
// Exclusive messages as F0h events (an unterminated one gets its F7h), and the messages a
// file has no event for (system common and real-time bytes) as F7h escapes, so the file
// holds everything that was sent. The track ends with End of Track at the last message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/midi/midi_recording.h"

namespace pc {

inline constexpr uint16_t kSmfDivision = 5000;
inline constexpr uint32_t kSmfTempo = 500000;
inline constexpr Nanos kSmfTickTime = Nanos(kSmfTempo) * kMicrosecond / kSmfDivision;  // 100 us

std::vector<uint8_t> standardMidiFile(const MidiRecording& recording);
// A number as the file stores delta times and lengths: seven bits a byte, most significant
// first, bit 7 set on all bytes but the last.
void appendVariableLength(std::vector<uint8_t>& out, uint32_t value);
// False (with `error`) when the file cannot be written.
bool writeStandardMidiFile(const std::string& path, const MidiRecording& recording, std::string& error);

}  // namespace pc
