/*
 * Turns a file's bytes into tracks of events on two levels: parseStandardMidiFile() checks the
 * header and walks the chunks, and readTrack() decodes one track within that chunk's bounds. Both
 * read through a Reader, whose failed flag stays set once a read runs out, so several reads can
 * share one check. TempoMap then takes the parsed file and works out the time of its tempo changes
 * in advance, so a lookup needs only one search.
 */
#include "platform/midi/smf_reader.h"

#include <algorithm>

namespace pc {

namespace {

constexpr uint32_t kDefaultTempo = 500000;

struct Reader {
  std::span<const uint8_t> data;
  size_t pos = 0;
  bool failed = false;

  bool atEnd() const { return pos >= data.size(); }
  uint8_t byte() {
    if (pos >= data.size()) {
      failed = true;
      return 0;
    }
    return data[pos++];
  }
  uint32_t number(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | byte();
    return v;
  }
  // A variable-length number: at most four bytes of seven bits.
  uint32_t varLen() {
    // Each byte adds seven bits, and a clear bit 7 ends the number: 81h 48h gives 1 << 7 | 48h =
    // 200. Bit 7 still set on the fourth byte is a failure.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b = byte();
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    failed = true;
    return 0;
  }
  std::span<const uint8_t> take(uint32_t n) {
    // Compares n with what is left instead of adding it to pos, so a huge length cannot wrap. On
    // failure the position moves to the end, which also stops loops on atEnd().
    if (n > data.size() - std::min(pos, data.size())) {
      failed = true;
      pos = data.size();
      return {};
    }
    auto s = data.subspan(pos, n);
    pos += n;
    return s;
  }
};

int channelDataBytes(uint8_t status) { return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2; }

// One track chunk's events; an error text when it is damaged.
std::string readTrack(std::span<const uint8_t> chunk, std::vector<SmfEvent>& events) {
  Reader r{chunk};
  uint32_t tick = 0;
  uint8_t running = 0;
  while (!r.atEnd()) {
    uint32_t delta = r.varLen();
    if (r.failed) return "a delta time runs past the end of its track";
    tick += delta;
    SmfEvent e;
    e.tick = tick;
    uint8_t b = r.byte();
    if (b == 0xFF) {
      e.kind = SmfEventKind::Meta;
      e.metaType = r.byte();
      uint32_t n = r.varLen();
      auto d = r.take(n);
      if (r.failed) return "a meta event runs past the end of its track";
      e.bytes.assign(d.begin(), d.end());
      // Meta and System Exclusive events cancel running status, so the next channel message must
      // bring its own status byte.
      running = 0;
      events.push_back(std::move(e));
      // Anything after End of Track in the chunk is ignored.
      if (events.back().metaType == kMetaEndOfTrack) return "";
      continue;
    }
    if (b == 0xF0 || b == 0xF7) {
      e.kind = b == 0xF0 ? SmfEventKind::SysEx : SmfEventKind::Escape;
      uint32_t n = r.varLen();
      auto d = r.take(n);
      if (r.failed) return "a System Exclusive event runs past the end of its track";
      // The fill value supplies the F0h that the file's length does not count. An escape has no
      // such byte, so its data starts at 0.
      size_t head = b == 0xF0 ? 1 : 0;
      e.bytes.resize(head + d.size(), 0xF0);
      std::copy(d.begin(), d.end(), e.bytes.begin() + std::ptrdiff_t(head));
      running = 0;
      events.push_back(std::move(e));
      continue;
    }
    if (b >= 0xF1) return "a system message stands where a track event must";
    if (b & 0x80) {
      running = b;
      e.bytes.push_back(b);
    } else {
      if (!running) return "a data byte has no running status to belong to";
      // b is already the first data byte here: after a status of 90h, the bytes 3Ch 40h become 90h
      // 3Ch 40h.
      e.bytes.push_back(running);
      e.bytes.push_back(b);
    }
    while (int(e.bytes.size()) < 1 + channelDataBytes(running)) {
      uint8_t d = r.byte();
      if (r.failed) return "a channel message runs past the end of its track";
      if (d & 0x80) return "a channel message is cut short by a status byte";
      e.bytes.push_back(d);
    }
    events.push_back(std::move(e));
  }
  // No End of Track: the chunk's end stands for it.
  SmfEvent end;
  end.tick = tick;
  end.kind = SmfEventKind::Meta;
  end.metaType = kMetaEndOfTrack;
  events.push_back(std::move(end));
  return "";
}

}  // namespace

SmfParse parseStandardMidiFile(std::span<const uint8_t> data) {
  SmfParse out;
  Reader r{data};
  auto id = r.take(4);
  if (r.failed || !std::equal(id.begin(), id.end(), "MThd")) return {std::nullopt, "it has no MThd header"};
  uint32_t headerLength = r.number(4);
  if (r.failed || headerLength < 6) return {std::nullopt, "its header is too short"};
  StandardMidiFile f;
  f.format = uint16_t(r.number(2));
  uint32_t declared = r.number(2);
  uint16_t division = uint16_t(r.number(2));
  r.take(headerLength - 6);
  if (r.failed) return {std::nullopt, "its header is too short"};
  if (f.format > 1) return {std::nullopt, "format " + std::to_string(f.format) + " files are not played"};
  if (division & 0x8000) {
    // The high byte is the negated frame rate: E7h is -25, so a division of E728h means 25 frames
    // a second of 40 ticks each.
    int fps = -int8_t(division >> 8);
    f.framesPerSecond = uint8_t(fps);
    f.ticksPerFrame = uint8_t(division);
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || f.ticksPerFrame == 0)
      return {std::nullopt, "its SMPTE timing is not valid"};
  } else {
    f.ticksPerQuarter = division;
    if (division == 0) return {std::nullopt, "its division is 0"};
  }
  // Only MTrk chunks count towards the declared number, and a file with fewer is accepted as long
  // as it has one.
  while (!r.atEnd() && f.tracks.size() < declared) {
    auto chunkId = r.take(4);
    uint32_t length = r.number(4);
    if (r.failed) break;  // trailing bytes too short for a chunk header
    auto chunk = r.take(length);
    if (r.failed) return {std::nullopt, "a chunk runs past the end of the file"};
    if (!std::equal(chunkId.begin(), chunkId.end(), "MTrk")) continue;  // chunks of other kinds are skipped
    f.tracks.emplace_back();
    std::string error = readTrack(chunk, f.tracks.back());
    if (!error.empty()) return {std::nullopt, "track " + std::to_string(f.tracks.size()) + ": " + error};
  }
  if (f.tracks.empty()) return {std::nullopt, "it has no track"};
  if (f.format == 0 && f.tracks.size() > 1) f.tracks.resize(1);
  out.file = std::move(f);
  return out;
}

TempoMap::TempoMap(const StandardMidiFile& file) : ticksPerQuarter_(file.ticksPerQuarter) {
  if (!ticksPerQuarter_) {
    // 29 stands for 29.97 frames a second (30000/1001).
    Nanos frame = file.framesPerSecond == 29 ? Nanos(1001) * kSecond / 30000 : kSecond / file.framesPerSecond;
    // 25 frames of 40 ticks give 1 ms a tick. changes_ stays empty with this timing, so both
    // lookups must return before they search it.
    smpteTick_ = std::max<Nanos>(frame / file.ticksPerFrame, 1);
    return;
  }
  std::vector<std::pair<uint32_t, uint32_t>> tempos;  // tick, tempo
  for (const auto& track : file.tracks)
    for (const SmfEvent& e : track)
      if (e.kind == SmfEventKind::Meta && e.metaType == kMetaTempo && e.bytes.size() == 3)
        tempos.push_back({e.tick, uint32_t(e.bytes[0] << 16 | e.bytes[1] << 8 | e.bytes[2])});
  // The tempos were gathered track by track and need merging by tick. The stable sort keeps track
  // order among equal ticks, and the last of them wins below.
  std::stable_sort(tempos.begin(), tempos.end(), [](auto& a, auto& b) { return a.first < b.first; });
  changes_.push_back({0, 0, kDefaultTempo});
  for (auto [tick, tempo] : tempos) {
    if (tempo == 0) continue;
    // timeOf() works on the list built so far, so the changes must come in tick order, with the
    // default at tick 0 already in place.
    Nanos time = timeOf(tick);
    if (changes_.back().tick == tick)
      changes_.back().tempo = tempo;
    else
      changes_.push_back({tick, time, tempo});
  }
}

Nanos TempoMap::timeOf(uint32_t tick) const {
  if (!ticksPerQuarter_) return Nanos(tick) * smpteTick_;
  auto it =
      std::upper_bound(changes_.begin(), changes_.end(), tick, [](uint32_t t, const Change& c) { return t < c.tick; });
  // The change at tick 0 makes it - 1 valid for any tick. With 480 ticks per quarter, 500000 us at
  // first and 250000 us from tick 480, tick 960 is at 0.5 s + 480 * 250000 / 480 us = 0.75 s.
  const Change& c = *(it - 1);
  // In 128 bits: a hostile file may give ticks and tempos whose product overflows 64.
  __int128 since = static_cast<__int128>(tick - c.tick) * c.tempo * kMicrosecond / ticksPerQuarter_;
  return Nanos(std::min<__int128>(c.time + since, kNever / 2));
}

uint32_t TempoMap::tempoAt(uint32_t tick) const {
  if (!ticksPerQuarter_) return kDefaultTempo;
  auto it =
      std::upper_bound(changes_.begin(), changes_.end(), tick, [](uint32_t t, const Change& c) { return t < c.tick; });
  return (it - 1)->tempo;
}

}  // namespace pc
