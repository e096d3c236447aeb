// The names MIDI gives its controllers and General MIDI its instruments, for readable
// accounts of a MIDI stream.
#pragma once

#include <string_view>

namespace pc {

// The controller's name from the MIDI 1.0 table ("Channel Volume", "Bank Select LSB"); ""
// for an undefined one. Controllers 120 to 127, the channel-mode messages, have their names
// too ("All Notes Off").
std::string_view controllerName(int controller);

// The General MIDI instrument of program number `program` (0 to 127, which General MIDI
// numbers 1 to 128): "Acoustic Grand Piano".
std::string_view generalMidiProgramName(int program);

// General MIDI's percussion channel (channel 10, 9 counted from 0).
inline constexpr int kPercussionChannel = 9;

}  // namespace pc
