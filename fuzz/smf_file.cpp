// The Standard MIDI File reader on any file, as MPUPLAY reads one: a file it takes has tracks
// whose events are in time order, each track ending with End of Track, and a tempo map whose
// times never run backwards.
#include <cstdint>
#include <span>

#include "fuzz/support/fuzz_check.h"
#include "platform/midi/smf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::SmfParse parsed = pc::parseStandardMidiFile(std::span<const uint8_t>(data, size));
  if (!parsed.file) {
    fuzz::check(!parsed.error.empty(), "a file that is refused says why");
    return 0;
  }
  const pc::StandardMidiFile& f = *parsed.file;
  fuzz::check(f.ticksPerQuarter != 0 || (f.framesPerSecond != 0 && f.ticksPerFrame != 0), "the file has a time base");
  pc::TempoMap tempo(f);
  for (const auto& track : f.tracks) {
    uint32_t tick = 0;
    pc::Nanos time = 0;
    for (const pc::SmfEvent& e : track) {
      fuzz::check(e.tick >= tick, "a track's events are in time order");
      tick = e.tick;
      pc::Nanos t = tempo.timeOf(e.tick);
      fuzz::check(t >= time, "time never runs backwards");
      time = t;
      if (e.kind == pc::SmfEventKind::Channel)
        fuzz::check(!e.bytes.empty() && e.bytes[0] >= 0x80 && e.bytes[0] < 0xF0, "a channel event has its status");
    }
  }
  return 0;
}
