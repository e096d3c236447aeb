/*
 * Gives the English names of MIDI controllers and General MIDI programs from constant tables. A
 * number is looked up by its position: controllers are split over three tables, for 0 to 31, 32 to
 * 63 and 64 to 127, while programs have a single table. An empty name stands both for a number
 * without a name and for one out of range, so callers can test for it in one way. The names
 * returned are views of string literals, which stay valid for the whole run and need no freeing.
 */
#include "platform/midi/midi_names.h"

#include <array>

namespace pc {

namespace {

// Controllers 0 to 31; 32 to 63 are their least significant bytes.
constexpr std::array<std::string_view, 32> kCoarse = {
    "Bank Select",
    "Modulation Wheel",
    "Breath Controller",
    "",
    "Foot Controller",
    "Portamento Time",
    "Data Entry",
    "Channel Volume",
    "Balance",
    "",
    "Pan",
    "Expression",
    "Effect Control 1",
    "Effect Control 2",
    "",
    "",
    "General Purpose Controller 1",
    "General Purpose Controller 2",
    "General Purpose Controller 3",
    "General Purpose Controller 4",
};

// Runs parallel to the table above: controller 39 is entry 39 - 32 = 7, "Channel Volume LSB",
// beside entry 7, "Channel Volume". The empty strings hold the places of unnamed controllers, and
// removing one would shift every name after it. Only the first 20 entries are written out; the
// rest are empty by initialization, so 52 to 63 have no name, just as 20 to 31 have none.
constexpr std::array<std::string_view, 32> kCoarseLsb = {
    "Bank Select LSB",
    "Modulation Wheel LSB",
    "Breath Controller LSB",
    "",
    "Foot Controller LSB",
    "Portamento Time LSB",
    "Data Entry LSB",
    "Channel Volume LSB",
    "Balance LSB",
    "",
    "Pan LSB",
    "Expression LSB",
    "Effect Control 1 LSB",
    "Effect Control 2 LSB",
    "",
    "",
    "General Purpose Controller 1 LSB",
    "General Purpose Controller 2 LSB",
    "General Purpose Controller 3 LSB",
    "General Purpose Controller 4 LSB",
};

// Controllers 64 to 127.
constexpr std::array<std::string_view, 64> kUpper = {
    "Damper Pedal (Sustain)",
    "Portamento On/Off",
    "Sostenuto",
    "Soft Pedal",
    "Legato Footswitch",
    "Hold 2",
    "Sound Variation",
    "Timbre/Harmonic Intensity",
    "Release Time",
    "Attack Time",
    "Brightness",
    "Decay Time",
    "Vibrato Rate",
    "Vibrato Depth",
    "Vibrato Delay",
    "Sound Controller 10",
    "General Purpose Controller 5",
    "General Purpose Controller 6",
    "General Purpose Controller 7",
    "General Purpose Controller 8",
    "Portamento Control",
    "",
    "",
    "",
    "High Resolution Velocity Prefix",
    "",
    "",
    "Reverb Send Level",
    "Effects 2 Depth",
    "Chorus Send Level",
    "Effects 4 Depth",
    "Effects 5 Depth",
    "Data Increment",
    "Data Decrement",
    "Non-Registered Parameter Number LSB",
    "Non-Registered Parameter Number MSB",
    "Registered Parameter Number LSB",
    "Registered Parameter Number MSB",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "All Sound Off",
    "Reset All Controllers",
    "Local Control",
    "All Notes Off",
    "Omni Mode Off",
    "Omni Mode On",
    "Mono Mode On",
    "Poly Mode On",
};

// Indexed by the program byte as sent, which counts from 0, in 16 groups of 8. C0 13 carries 19,
// the fourth entry of the third group, "Church Organ", which the log shows as program 20. The
// order is the meaning here. A name too many would not compile, but a missing one would go
// unnoticed, shifting those after it and leaving the last entry empty.
constexpr std::array<std::string_view, 128> kPrograms = {
    // Piano
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano", "Electric Piano 1",
    "Electric Piano 2", "Harpsichord", "Clavi",
    // Chromatic Percussion
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    // Organ
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica",
    "Tango Accordion",
    // Guitar
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics",
    // Bass
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass", "Slap Bass 1", "Slap Bass 2",
    "Synth Bass 1", "Synth Bass 2",
    // Strings
    "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    // Ensemble
    "String Ensemble 1", "String Ensemble 2", "SynthStrings 1", "SynthStrings 2", "Choir Aahs", "Voice Oohs",
    "Synth Voice", "Orchestra Hit",
    // Brass
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section", "SynthBrass 1", "SynthBrass 2",
    // Reed
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet",
    // Pipe
    "Piccolo", "Flute", "Recorder", "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    // Synth Lead
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)", "Lead 5 (charang)", "Lead 6 (voice)",
    "Lead 7 (fifths)", "Lead 8 (bass + lead)",
    // Synth Pad
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)", "Pad 5 (bowed)", "Pad 6 (metallic)",
    "Pad 7 (halo)", "Pad 8 (sweep)",
    // Synth Effects
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)", "FX 5 (brightness)", "FX 6 (goblins)",
    "FX 7 (echoes)", "FX 8 (sci-fi)",
    // Ethnic
    "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bag pipe", "Fiddle", "Shanai",
    // Percussive
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    // Sound Effects
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause",
    "Gunshot"};

}  // namespace

std::string_view controllerName(int controller) {
  // Tested while the number is still signed: a negative one converted to size_t would become a
  // huge index.
  if (controller < 0 || controller > 127) return "";
  if (controller < 32) return kCoarse[size_t(controller)];
  if (controller < 64) return kCoarseLsb[size_t(controller - 32)];
  // Controller 64 is entry 0, "Damper Pedal (Sustain)", and 123 is entry 59, "All Notes Off". The
  // last eight entries, for 120 to 127, are the channel-mode messages.
  return kUpper[size_t(controller - 64)];
}

// Takes the number from 0, not the one shown to the user, which is one higher: 0 gives "Acoustic
// Grand Piano" and 127 "Gunshot". It knows nothing of channels, so a caller must treat the
// percussion channel separately, where a program is not one of these instruments.
std::string_view generalMidiProgramName(int program) {
  return program < 0 || program > 127 ? std::string_view() : kPrograms[size_t(program)];
}

}  // namespace pc
