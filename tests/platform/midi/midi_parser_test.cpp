/*
 * Checks how a MidiParser splits a byte stream by feeding hex text to a new parser for each case
 * and comparing the labelled messages it reports with a table.
 */
#include "platform/midi/midi_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

// Takes two digits and skips one separator at each step of 3, so "90 3C" is read at 0 and 3 and
// gives 90h, 3Ch; empty text gives no bytes.
std::vector<uint8_t> bytes(const std::string& hex) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i + 1 < hex.size() + 1; i += 3) v.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return v;
}

std::string parsed(const std::string& hex) {
  MidiParser p;
  std::string out;
  for (uint8_t b : bytes(hex))
    p.feed(b, [&](MidiKind kind, std::span<const uint8_t> m) {
      // Indexed by the value of MidiKind, so the order must follow that enum.
      static const char* const kNames[] = {"chan", "common", "rt", "sysex", "cut", "stray"};
      out += std::string(out.empty() ? "" : " | ") + kNames[int(kind)];
      char h[4];
      for (uint8_t x : m) {
        std::snprintf(h, sizeof h, " %02X", x);
        out += h;
      }
    });
  return out;
}

TEST(MidiParser, SplitsTheStreamIntoMessages) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A message still unfinished at the end produces no text, like the last 90 3C of the stray case.
  const Case cases[] = {
      {"90 3C 64 3E 64", "chan 90 3C 64 | chan 90 3E 64"},
      {"C0 05 06", "chan C0 05 | chan C0 06"},
      {"90 3C F8 64", "rt F8 | chan 90 3C 64"},
      {"F0 41 10 F7", "sysex F0 41 10 F7"},
      {"F0 41 FE 10 F7", "rt FE | sysex F0 41 10 F7"},
      {"F0 41 90 3C 64", "cut F0 41 | chan 90 3C 64"},
      {"3C 90 3C", "stray 3C"},
      {"F7", "common F7"},
      {"F6 F2 10 20 30", "common F6 | common F2 10 20 | stray 30"},
      {"B0 7B 00 F0 7E 7F F7 7B", "chan B0 7B 00 | sysex F0 7E 7F F7 | stray 7B"},
      {"E0 00 40 F1 12 00", "chan E0 00 40 | common F1 12 | stray 00"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace pc
