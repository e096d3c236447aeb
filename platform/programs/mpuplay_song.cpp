/*
 * Converts a parsed Standard MIDI File into the two forms the player takes. uartTimeline()
 * flattens the tracks into one list sorted by time. mpuSong() picks the MPU timebase first,
 * because the clocks of events, track ends and tempo changes are computed from it, then spreads
 * the file's tracks over the MPU's and gathers the tempo changes into a list of their own.
 */
#include "platform/programs/mpuplay_song.h"

#include <algorithm>
#include <cstdlib>

namespace pc::mpuplay {

namespace {

constexpr uint8_t kSmpteBpm = 100;
constexpr uint16_t kSmpteTimebase = 120;

bool playable(const SmfEvent& e) { return e.kind == SmfEventKind::Channel || e.kind == SmfEventKind::SysEx; }

}  // namespace

uint8_t beatsPerMinute(uint32_t tempo) {
  if (tempo == 0) return 250;
  // Half the divisor is added to round: a tempo of 700000 gives 86. The clamp comes before the
  // cast, so the value fits a byte.
  uint64_t bpm = (60000000ull + tempo / 2) / tempo;
  return uint8_t(std::clamp<uint64_t>(bpm, 8, 250));
}

std::vector<TimedBytes> uartTimeline(const StandardMidiFile& file) {
  TempoMap tempo(file);
  struct Entry {
    uint32_t tick;
    size_t track, index;
  };
  std::vector<Entry> order;
  for (size_t t = 0; t < file.tracks.size(); ++t)
    for (size_t i = 0; i < file.tracks[t].size(); ++i)
      if (file.tracks[t][i].kind != SmfEventKind::Meta) order.push_back({file.tracks[t][i].tick, t, i});
  // The sort must be stable: entries were added track by track, and that order decides between
  // events of one tick.
  std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) { return a.tick < b.tick; });
  std::vector<TimedBytes> out;
  out.reserve(order.size());
  for (const Entry& e : order) out.push_back({tempo.timeOf(e.tick), file.tracks[e.track][e.index].bytes});
  return out;
}

MpuSong mpuSong(const StandardMidiFile& file) {
  MpuSong song;
  TempoMap tempo(file);
  bool smpte = file.ticksPerQuarter == 0;
  if (smpte) {
    song.timebase = kSmpteTimebase;
    song.bpm = kSmpteBpm;
  } else {
    // On a tie the first, smaller timebase wins: a division of 84 gives 72, while 480 gives 192.
    const uint16_t* best = std::min_element(std::begin(kTimebases), std::end(kTimebases), [&](uint16_t a, uint16_t b) {
      return std::abs(int(a) - int(file.ticksPerQuarter)) < std::abs(int(b) - int(file.ticksPerQuarter));
    });
    song.timebase = *best;
    song.bpm = beatsPerMinute(tempo.tempoAt(0));
  }
  song.timebaseCommand = uint8_t(0xC2 + (song.timebase - 48) / 24);
  Nanos smpteClock = Nanos(60) * kSecond / (Nanos(kSmpteBpm) * kSmpteTimebase);
  auto clockOf = [&](uint32_t tick) {
    if (smpte) return uint32_t((tempo.timeOf(tick) + smpteClock / 2) / smpteClock);
    // Rounded to the nearest clock, with a 64-bit product against overflow: at division 480 and
    // timebase 192, tick 102 gives 41.
    return uint32_t((uint64_t(tick) * song.timebase + file.ticksPerQuarter / 2) / file.ticksPerQuarter);
  };

  size_t next = 0;
  for (const auto& track : file.tracks) {
    // A track without playable events takes up no MPU track; its tempo changes are still read
    // below.
    if (std::none_of(track.begin(), track.end(), playable)) continue;
    size_t n = next++ % kMpuTracks;
    if (n == song.tracks.size()) {
      song.tracks.emplace_back();
      song.trackEnds.push_back(0);
    }
    auto& events = song.tracks[n];
    // Events before this index come from earlier file tracks. Both parts are in time order, as the
    // merge needs.
    size_t merged = events.size();
    for (const SmfEvent& e : track) {
      if (playable(e)) events.push_back({clockOf(e.tick), e.kind == SmfEventKind::SysEx, e.bytes});
      if (e.kind == SmfEventKind::Meta && e.metaType == kMetaEndOfTrack)
        song.trackEnds[n] = std::max(song.trackEnds[n], clockOf(e.tick));
    }
    std::inplace_merge(events.begin(), events.begin() + std::ptrdiff_t(merged), events.end(),
                       [](const MpuEvent& a, const MpuEvent& b) { return a.clock < b.clock; });
  }
  if (!smpte) {
    // Only changes after clock 0 are listed, since the starting tempo is already in song.bpm.
    for (const auto& track : file.tracks)
      for (const SmfEvent& e : track)
        if (e.kind == SmfEventKind::Meta && e.metaType == kMetaTempo && e.bytes.size() == 3 && clockOf(e.tick) > 0)
          song.tempoChanges.push_back(
              {clockOf(e.tick), beatsPerMinute(uint32_t(e.bytes[0] << 16 | e.bytes[1] << 8 | e.bytes[2]))});
    std::stable_sort(song.tempoChanges.begin(), song.tempoChanges.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.clock < b.clock; });
  }
  return song;
}

}  // namespace pc::mpuplay
