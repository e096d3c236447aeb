#include "tests/songs/emulated_play.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

namespace songs {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kTimebases[] = {48, 72, 96, 120, 144, 168, 192};

struct SongEvent {
  uint32_t tick;
  uint32_t clock;
  Bytes bytes;
  pc::Nanos time;  // from the first event
  pc::Nanos tickLength;
};

// Only a strictly smaller distance replaces the choice, so a tie keeps the lower timebase: 84 lies
// 12 from both 72 and 96 and gives 72. A division of 480 gives 192.
uint16_t nearestTimebase(uint16_t division) {
  uint16_t best = kTimebases[0];
  for (uint16_t t : kTimebases)
    if (std::abs(int(t) - int(division)) < std::abs(int(best) - int(division))) best = t;
  return best;
}

// Rounds to the nearest whole number: 666667 gives 60333333 / 666667, so 90. The clamp keeps the
// result within a byte.
uint8_t bpmOf(uint32_t tempo) {
  uint64_t bpm = (60000000ull + tempo / 2) / tempo;
  return uint8_t(std::clamp<uint64_t>(bpm, 8, 250));
}

// The channel and SysEx events in playing order: by tick, then track order.
std::vector<SongEvent> songEvents(const pc::StandardMidiFile& f, uint16_t timebase) {
  pc::TempoMap tempo(f);
  std::vector<SongEvent> out;
  // The clock is the tick scaled to the timebase, rounded to the nearest and multiplied in 64
  // bits: tick 102 at 480 per quarter and timebase 192 gives (19584 + 240) / 480, clock 41.
  for (const auto& track : f.tracks)
    for (const pc::SmfEvent& e : track)
      if (e.kind == pc::SmfEventKind::Channel || e.kind == pc::SmfEventKind::SysEx)
        out.push_back({e.tick, uint32_t((uint64_t(e.tick) * timebase + f.ticksPerQuarter / 2) / f.ticksPerQuarter),
                       e.bytes, tempo.timeOf(e.tick),
                       pc::Nanos(tempo.tempoAt(e.tick)) * pc::kMicrosecond / f.ticksPerQuarter});
  std::stable_sort(out.begin(), out.end(), [](const SongEvent& a, const SongEvent& b) { return a.tick < b.tick; });
  for (SongEvent& e : out) e.time -= out.front().time;
  return out;
}

// Ticks per MPU clock at each clock, the emulator's way.
class EmulatedClock {
 public:
  EmulatedClock(const pc::StandardMidiFile& f, uint16_t timebase) : timebase_(timebase) {
    for (const auto& track : f.tracks)
      for (const pc::SmfEvent& e : track)
        if (e.kind == pc::SmfEventKind::Meta && e.metaType == pc::kMetaTempo && e.bytes.size() == 3) {
          uint32_t us = uint32_t(e.bytes[0]) << 16 | e.bytes[1] << 8 | e.bytes[2];
          uint32_t clock = uint32_t((uint64_t(e.tick) * timebase + f.ticksPerQuarter / 2) / f.ticksPerQuarter);
          changes_[clock] = bpmOf(us);
        }
    if (!changes_.count(0)) changes_[0] = 120;
  }
  // The exact length of the clock after clock `clock`, in ticks: 4096 x 60 / (timebase x tempo).
  double exactPeriod(uint32_t clock) const {
    // A change at clock c applies from the clock after it.
    auto it = changes_.upper_bound(clock == 0 ? 0 : clock - 1);
    uint8_t bpm = std::prev(it)->second;
    return 4096.0 * 60 / (double(timebase_) * bpm);
  }
  // The same in whole ticks, rounded up.
  int64_t period(uint32_t clock) const { return int64_t(std::ceil(exactPeriod(clock))); }
  // Ticks from clock 0 to clock c: the whole ticks of the exact time.
  int64_t ticksTo(uint32_t c) {
    while (times_.size() <= c) times_.push_back(times_.back() + exactPeriod(uint32_t(times_.size() - 1)));
    return int64_t(std::floor(times_[c] + 1e-6));
  }

 private:
  uint16_t timebase_;
  std::map<uint32_t, uint8_t> changes_;
  std::vector<double> times_{0};
};

std::string hex(const Bytes& b) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < b.size() && i < 12; ++i) {
    if (i) s += ' ';
    s += digits[b[i] >> 4];
    s += digits[b[i] & 15];
  }
  return s + (b.size() > 12 ? " ..." : "");
}

// The emulator's messages are known by their bytes alone, so a song must hold no such message of
// its own, or the count of 32 fails.
bool allNotesOff(const Bytes& b) { return b.size() == 3 && (b[0] & 0xF0) == 0xB0 && b[1] == 0x7B && b[2] == 0; }

// Streams 0 to 15 are the channels, 16 takes everything from F0h up. The message must not be
// empty.
int stream(const Bytes& b) { return b[0] >= 0xF0 ? 16 : b[0] & 15; }

}  // namespace

std::vector<PlayedMessage> playedMessages(const pc::MidiRecording& recording) {
  std::vector<PlayedMessage> out;
  for (const pc::RecordedMessage& m : recording.messages()) {
    auto b = recording.bytes(m);
    out.push_back({m.time, Bytes(b.begin(), b.end())});
  }
  return out;
}

// Tracks are read one after the other without merging, so a recording in a single track keeps its
// order.
std::vector<PlayedMessage> playedMessages(const pc::StandardMidiFile& recorded) {
  pc::TempoMap tempo(recorded);
  std::vector<PlayedMessage> out;
  for (const auto& track : recorded.tracks)
    for (const pc::SmfEvent& e : track)
      if (e.kind != pc::SmfEventKind::Meta) out.push_back({tempo.timeOf(e.tick), e.bytes});
  return out;
}

// The division drops the fraction: 1 ms is tick 4, half a second tick 2048.
int64_t idealTick(pc::Nanos t) { return t * 4096 / pc::kSecond; }

std::string compareIntelligentMode(const pc::StandardMidiFile& song, const std::vector<PlayedMessage>& played,
                                   const TickAt& tickAt, pc::Nanos byteTime) {
  const uint16_t timebase = nearestTimebase(song.ticksPerQuarter);
  const std::vector<SongEvent> want = songEvents(song, timebase);

  // What the emulator adds: the display message first, All Notes Off twice, MIDI stop.
  if (played.empty() || played.front().bytes.size() != 30 || played.front().bytes[3] != 0x16)
    return "the display message does not come first";
  std::vector<const PlayedMessage*> music;
  int notesOff = 0, stops = 0;
  for (size_t i = 1; i < played.size(); ++i) {
    const Bytes& b = played[i].bytes;
    if (allNotesOff(b)) {
      if ((b[0] & 15) != notesOff % 16) return "All Notes Off out of channel order";
      ++notesOff;
    } else if (b == Bytes{0xFC}) {
      ++stops;
    } else {
      music.push_back(&played[i]);
    }
  }
  if (notesOff != 32) return std::to_string(notesOff) + " All Notes Off messages, not 2 x 16";
  int tracks = 0;
  for (const auto& t : song.tracks)
    tracks += std::any_of(t.begin(), t.end(), [](const pc::SmfEvent& e) {
      return e.kind == pc::SmfEventKind::Channel || e.kind == pc::SmfEventKind::SysEx;
    });
  if (stops != tracks) return std::to_string(stops) + " MIDI stops, one per track expected";

  // The tick by which the device had taken each message's bytes after the one before it.
  std::map<const PlayedMessage*, int64_t> deviceReady;
  for (size_t i = 0; i < music.size(); ++i)
    deviceReady[music[i]] =
        i == 0 ? INT64_MIN : tickAt(music[i - 1]->time + pc::Nanos(music[i]->bytes.size()) * byteTime);

  std::array<std::vector<const SongEvent*>, 17> wantBy;
  std::array<std::vector<const PlayedMessage*>, 17> gotBy;
  for (const SongEvent& e : want) wantBy[size_t(stream(e.bytes))].push_back(&e);
  for (const PlayedMessage* p : music) gotBy[size_t(stream(p->bytes))].push_back(p);
  EmulatedClock clock(song, timebase);
  struct Timed {
    int64_t offset;  // the tick it came at, less the ticks to its MPU clock
    const SongEvent* e;
    const PlayedMessage* p;
  };
  std::vector<Timed> timed;
  for (size_t s = 0; s < wantBy.size(); ++s) {
    const std::string where = s == 16 ? "SysEx" : "channel " + std::to_string(s + 1);
    if (wantBy[s].size() != gotBy[s].size())
      return where + ": " + std::to_string(gotBy[s].size()) + " events played, " + std::to_string(wantBy[s].size()) +
             " in the song";
    for (size_t i = 0; i < wantBy[s].size(); ++i) {
      if (wantBy[s][i]->bytes != gotBy[s][i]->bytes)
        return where + ", event " + std::to_string(i) + ": " + hex(gotBy[s][i]->bytes) + " played, " +
               hex(wantBy[s][i]->bytes) + " in the song";
      timed.push_back({tickAt(gotBy[s][i]->time) - clock.ticksTo(wantBy[s][i]->clock), wantBy[s][i], gotBy[s][i]});
    }
  }
  if (timed.empty()) return "";
  // The offset each event is measured from: the one most events share that did not wait for
  // the device.
  std::vector<int64_t> offsets, free;
  for (const Timed& t : timed) {
    offsets.push_back(t.offset);
    if (tickAt(t.p->time) > deviceReady[t.p] + clock.period(t.e->clock)) free.push_back(t.offset);
  }
  if (!free.empty()) offsets = free;
  std::nth_element(offsets.begin(), offsets.begin() + long(offsets.size() / 2), offsets.end());
  const int64_t common = offsets[offsets.size() / 2];
  for (const Timed& t : timed) {
    const int64_t period = clock.period(t.e->clock);
    const int64_t off = t.offset - common;
    // Later only while the device was taking what went before.
    const bool heldByTheDevice = off > 0 && tickAt(t.p->time) <= deviceReady[t.p] + period;
    if (off < -period || (off > period && !heldByTheDevice))
      return hex(t.e->bytes) + " at MPU clock " + std::to_string(t.e->clock) + " came " + std::to_string(off) +
             " ticks off (one clock is " + std::to_string(period) + ")";
  }
  // The length of the song, from its first event to its last, against its tempo map: within
  // 0.1 %, beyond the clock that each of the two may be off.
  const auto [first, last] = std::minmax_element(timed.begin(), timed.end(),
                                                 [](const Timed& a, const Timed& b) { return a.e->time < b.e->time; });
  const double mapped = double(last->e->time - first->e->time) * 4096 / pc::kSecond;
  const double playedTicks = double(tickAt(last->p->time) - tickAt(first->p->time));
  const double clocks = double(clock.period(first->e->clock) + clock.period(last->e->clock));
  if (std::abs(playedTicks - mapped) > mapped * 0.001 + clocks)
    return "the song lasted " + std::to_string(int64_t(playedTicks)) + " ticks, its tempo map " +
           std::to_string(int64_t(mapped)) + " ticks";
  return "";
}

std::string compareUartMode(const pc::StandardMidiFile& song, const std::vector<PlayedMessage>& played,
                            pc::Nanos byteTime, bool fromEventToEvent) {
  const std::vector<SongEvent> want = songEvents(song, nearestTimebase(song.ticksPerQuarter));
  if (played.empty() || played.front().bytes.size() != 30 || played.front().bytes[3] != 0x16)
    return "the display message does not come first";
  const size_t n = played.size() - 1;
  if (n != want.size()) return std::to_string(n) + " events played, " + std::to_string(want.size()) + " in the song";
  const pc::Nanos start = played[1].time;
  pc::Nanos done = start;  // when the event before went out
  pc::Nanos drift = 0;     // how far the player's clock has fallen behind
  for (size_t i = 0; i < n; ++i) {
    const PlayedMessage& p = played[i + 1];
    if (p.bytes != want[i].bytes)
      return "event " + std::to_string(i) + ": " + hex(p.bytes) + " played, " + hex(want[i].bytes) + " in the song";
    // Due at its time, or as soon as the device has taken its bytes after the event before.
    const pc::Nanos cable = pc::Nanos(p.bytes.size()) * byteTime;
    // A message cannot be complete before its bytes have gone out: at 320 us a byte, three bytes
    // after a message done at 10000 us are expected at 10960 us, even if due at 10500.
    const pc::Nanos expected = i == 0 ? start : std::max(start + want[i].time + drift, done + cable);
    const pc::Nanos off = p.time - expected;
    if (std::llabs(off) > want[i].tickLength + byteTime)
      return "event " + std::to_string(i) + " (" + hex(p.bytes) + ") is " + std::to_string(off / 1000) + " us off";
    // Only the error against the expected moment is carried on, early or late; waiting for the
    // cable is already part of that moment.
    if (fromEventToEvent) drift += off;
    done = p.time;
  }
  return "";
}

}  // namespace songs
