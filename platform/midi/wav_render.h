// Renders what a run played to audio (the host's --midi-wav), after the run from the recorded
// messages, so rendering never slows the machine: FluidSynth with a General MIDI sound font,
// 44100 Hz 16-bit stereo PCM in a WAV file. Time starts at the first message, as in the
// Standard MIDI File, and kTail of sound follows the last one, for the notes to die away.
#pragma once

#include <string>

#include "platform/midi/midi_recording.h"

namespace pc {

inline constexpr int kWavSampleRate = 44100;
inline constexpr Nanos kWavTail = 2 * kSecond;
// FluidSynth's master gain for every rendering, to a file or live: the test songs peak near
// -1 dBFS with Debian's General MIDI font (FluidSynth's own 0.2 leaves them near -20 dBFS).
inline constexpr double kFluidSynthGain = 0.9;

// The General MIDI sound font from Debian's timgm6mb-soundfont package, or another GM font
// Debian installs there; the first that exists, else the first name.
std::string defaultSoundFont();

// False (with `error`) when the sound font cannot be loaded or the file cannot be written.
bool renderWav(const MidiRecording& recording, const std::string& soundFont, const std::string& path,
               std::string& error);

}  // namespace pc
