/*
 * Turns MIDI messages into readable text and writes them to a file, one line each. The log feeds
 * every byte to its parser, which calls back with a whole message, and the time printed is that of
 * the byte that caused the call. The description is chosen first by the kind of message, then by
 * its status byte, and for Control Change by the controller number as well. Names of controllers
 * and programs come from the lookup tables of midi_names.
 */
#include "platform/midi/midi_log.h"

#include <algorithm>
#include <cinttypes>

#include "platform/midi/midi_names.h"

namespace pc {

namespace {

std::string hex(std::span<const uint8_t> bytes) {
  std::string s;
  // Room for a blank, two digits and the terminating zero.
  char b[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", bytes[i]);
    s += b;
  }
  return s;
}

// F0 41 dev 16 12 20 00 00 text... checksum F7
bool isMt32Display(std::span<const uint8_t> m) {
  // Ten bytes are the least: eight of header, the checksum and F7, with no text between. The
  // device number m[2] may be anything, and m[0] goes unchecked because the caller passes only
  // System Exclusive messages.
  return m.size() >= 10 && m[1] == 0x41 && m[3] == 0x16 && m[4] == 0x12 && m[5] == 0x20 && m[6] == 0x00 &&
         m[7] == 0x00 && m.back() == 0xF7;
}

// Controllers 120 to 127: messages of their own, named as such.
std::string channelModeText(int ch, int controller, int value) {
  std::string name(controllerName(controller));
  char t[64];
  if (controller == 122) {
    std::snprintf(t, sizeof t, "Local Control %s, channel %d", value ? "On" : "Off", ch);
    // Only 0 and 127 are the regular values. With 64 the text becomes "Local Control On, channel
    // 1, value 64".
    return value == 0 || value == 127 ? t : std::string(t) + ", value " + std::to_string(value);
  }
  if (controller == 126) {
    // The value of Mono Mode On is a number of channels, where 0 has a meaning of its own.
    if (value == 0)
      std::snprintf(t, sizeof t, "Mono Mode On, channel %d, as many channels as voices", ch);
    else
      std::snprintf(t, sizeof t, "Mono Mode On, channel %d, %d channel%s", ch, value, value == 1 ? "" : "s");
    return t;
  }
  std::snprintf(t, sizeof t, "%s, channel %d", name.c_str(), ch);
  // These messages normally carry 0, so another value is worth showing.
  return value == 0 ? t : std::string(t) + ", value " + std::to_string(value);
}

std::string controlChangeText(int ch, int controller, int value) {
  if (controller >= 120) return channelModeText(ch, controller, value);
  // A string_view need not end in a zero, hence the length passed with %.*s below.
  std::string_view name = controllerName(controller);
  char t[128];
  if (name.empty())
    std::snprintf(t, sizeof t, "Control Change, channel %d, controller %d (undefined), value %d", ch, controller,
                  value);
  else
    std::snprintf(t, sizeof t, "Control Change, channel %d, %.*s (%d), value %d", ch, int(name.size()), name.data(),
                  controller, value);
  return t;
}

// General MIDI numbers programs from 1; on its percussion channel a program picks a drum kit.
std::string programChangeText(int ch, int program) {
  char t[128];
  // ch counts from 1 for display, the constant from 0.
  if (ch - 1 == kPercussionChannel) {
    std::snprintf(t, sizeof t, "Program Change, channel %d, program %d (a drum kit)", ch, program + 1);
  } else {
    std::string_view name = generalMidiProgramName(program);
    std::snprintf(t, sizeof t, "Program Change, channel %d, program %d (%.*s)", ch, program + 1, int(name.size()),
                  name.data());
  }
  return t;
}

std::string channelText(std::span<const uint8_t> m) {
  int ch = (m[0] & 0x0F) + 1;
  // Data bytes a message does not have read as 0, so short messages are never read past their end.
  int d1 = m.size() > 1 ? m[1] : 0, d2 = m.size() > 2 ? m[2] : 0;
  char t[96];
  switch (m[0] & 0xF0) {
    case 0x80: std::snprintf(t, sizeof t, "Note Off, channel %d, note %d, velocity %d", ch, d1, d2); break;
    case 0x90: std::snprintf(t, sizeof t, "Note On, channel %d, note %d, velocity %d", ch, d1, d2); break;
    case 0xA0: std::snprintf(t, sizeof t, "Key Pressure, channel %d, note %d, pressure %d", ch, d1, d2); break;
    case 0xB0: return controlChangeText(ch, d1, d2);
    case 0xC0: return programChangeText(ch, d1);
    case 0xD0: std::snprintf(t, sizeof t, "Channel Pressure, channel %d, pressure %d", ch, d1); break;
    // Two 7-bit halves, the low one first: E0 00 40 gives 0 | (64 << 7) = 8192, the centre
    // position.
    default: std::snprintf(t, sizeof t, "Pitch Bend, channel %d, value %d", ch, d1 | (d2 << 7)); break;
  }
  return t;
}

std::string systemText(std::span<const uint8_t> m) {
  int d1 = m.size() > 1 ? m[1] : 0, d2 = m.size() > 2 ? m[2] : 0;
  char t[64];
  switch (m[0]) {
    case 0xF1: std::snprintf(t, sizeof t, "Time Code Quarter Frame %d", d1); return t;
    // Put together like Pitch Bend: F2 10 01 gives 16 + 128 = 144.
    case 0xF2: std::snprintf(t, sizeof t, "Song Position %d", d1 | (d2 << 7)); return t;
    case 0xF3: std::snprintf(t, sizeof t, "Song Select %d", d1); return t;
    case 0xF6: return "Tune Request";
    case 0xF7: return "End of Exclusive without a start";
    case 0xF8: return "Timing Clock";
    case 0xFA: return "Start";
    case 0xFB: return "Continue";
    case 0xFC: return "Stop";
    case 0xFE: return "Active Sensing";
    case 0xFF: return "System Reset";
    default: return "undefined status";
  }
}

}  // namespace

std::string describeMidiMessage(MidiKind kind, std::span<const uint8_t> bytes) {
  switch (kind) {
    case MidiKind::SysEx:
      if (isMt32Display(bytes)) {
        std::string text;
        // The text starts after the eight header bytes and stops before the checksum and F7: a
        // message of 30 bytes shows bytes 8 to 27, 20 characters.
        for (size_t i = 8; i + 2 < bytes.size(); ++i)
          text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? char(bytes[i]) : '.';
        return "MT-32 display \"" + text + "\"";
      }
      return "SysEx " + hex(bytes);
    case MidiKind::UnterminatedSysEx: return "SysEx (unterminated) " + hex(bytes);
    case MidiKind::Stray: {
      std::string h = hex(bytes);
      // "3C" gets 6 blanks to fill 8 columns, then the two that separate the columns.
      return h + std::string(h.size() < 8 ? 8 - h.size() : 0, ' ') + "  stray data byte";
    }
    default: {
      std::string h = hex(bytes);
      // The max keeps resize() from cutting off hexadecimal text longer than 8 characters.
      h.resize(std::max<size_t>(h.size(), 8), ' ');
      return h + "  " + (kind == MidiKind::Channel ? channelText(bytes) : systemText(bytes));
    }
  }
}

void MidiLog::midiByte(Nanos time, uint8_t byte) {
  parser_.feed(byte, [&](MidiKind kind, std::span<const uint8_t> bytes) {
    std::string text = describeMidiMessage(kind, bytes);
    // Whole seconds and the remainder in microseconds are printed as integers, so no rounding
    // occurs: 961000 ns shows as 0.000961, and digits below a microsecond are cut off.
    std::fprintf(out_, "%5" PRId64 ".%06" PRId64 "  %s\n", time / kSecond, time % kSecond / kMicrosecond, text.c_str());
  });
}

}  // namespace pc
