/*
 * Reduces the song and the played file to the same form, channel and SysEx events with times
 * counted from the first one, and walks the two lists in step. Track layout and meta events
 * therefore matter only through order and tempo.
 */
#include "tests/songs/song_compare.h"

#include <algorithm>
#include <cstdlib>

namespace songs {

std::vector<PlayedEvent> inPlayingOrder(const pc::StandardMidiFile& f) {
  using namespace pc;
  TempoMap tempo(f);
  struct Item {
    uint32_t tick;
    const SmfEvent* e;
  };
  std::vector<Item> items;
  for (const auto& track : f.tracks)
    for (const SmfEvent& e : track)
      if (e.kind == SmfEventKind::Channel || e.kind == SmfEventKind::SysEx) items.push_back({e.tick, &e});
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.tick < b.tick; });
  std::vector<PlayedEvent> out;
  for (const Item& i : items) {
    // Without ticks per quarter there is nothing to divide by, so the time of tick 1 serves as the
    // tick length.
    Nanos tick = f.ticksPerQuarter ? Nanos(tempo.tempoAt(i.tick)) * kMicrosecond / f.ticksPerQuarter : tempo.timeOf(1);
    out.push_back({tempo.timeOf(i.tick) - tempo.timeOf(items.front().tick), i.e->bytes, tick});
  }
  return out;
}

std::string compareEventByEvent(const pc::StandardMidiFile& song, const pc::StandardMidiFile& played) {
  std::vector<PlayedEvent> want = inPlayingOrder(song), got = inPlayingOrder(played);
  // The part both lists share is checked first, so a wrong event is reported before a differing
  // count.
  for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
    if (got[i].bytes != want[i].bytes) return "event " + std::to_string(i) + " differs";
    if (std::llabs(got[i].time - want[i].time) > want[i].tick)
      return "event " + std::to_string(i) + " is " + std::to_string((got[i].time - want[i].time) / 1000) + " us off";
  }
  if (want.size() != got.size())
    return std::to_string(got.size()) + " events played, " + std::to_string(want.size()) + " in the song";
  return "";
}

}  // namespace songs
