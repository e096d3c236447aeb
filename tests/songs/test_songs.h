// Standard MIDI Files made for the tests, so that none has to be downloaded: small songs with
// several tracks, tempo changes, System Exclusive messages, controllers, program changes,
// pitch bends and running status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace songs {

// Collects the events of one track in any order and writes them in time order (events at
// the same tick in the order given), with running status where the status repeats.
class TrackWriter {
 public:
  void channel(uint32_t tick, std::initializer_list<uint8_t> message);
  void sysex(uint32_t tick, std::initializer_list<uint8_t> bytesAfterF0);  // ends in F7h
  void tempo(uint32_t tick, uint32_t microsPerQuarter);
  void meta(uint32_t tick, uint8_t type, const std::string& data);
  std::vector<uint8_t> finish(uint32_t endTick);  // End of Track, then the chunk

 private:
  struct Event {
    uint32_t tick;
    std::vector<uint8_t> bytes;  // as in the file after the delta; channel messages whole
  };
  std::vector<Event> events_;
};

std::vector<uint8_t> standardMidiFile(uint16_t format, uint16_t division,
                                      const std::vector<std::vector<uint8_t>>& tracks);

// Format 1, 192 ticks per quarter note, four tracks (tempo map, piano, bass, drums), eight
// bars of about sixteen seconds: two tempo changes, a GM reset and a Roland reverb SysEx in the piano track,
// controllers, a program change per track, a pitch bend, Note Off written as Note On with
// velocity 0 under running status. With more rounds the eight bars (with their tempo changes
// and the reverb SysEx) come again that many times.
std::vector<uint8_t> bandSong(int rounds = 1);
// Format 1, 192 ticks per quarter note at 240 bpm, eight seconds: chords in three tracks that
// fall together on every beat (five drums, three piano notes, a bass note), so that a player
// answers many requests of one clock one after the other.
std::vector<uint8_t> chordSong();
// Format 0, 96 ticks per quarter note, about four seconds: three channels in one track, a
// tempo change, a SysEx in the middle, running status.
std::vector<uint8_t> singleTrackSong();

}  // namespace songs
