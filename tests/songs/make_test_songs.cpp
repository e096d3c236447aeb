// Writes the test songs into a directory: SONG.MID (the band song, format 1) and SONG0.MID
// (the single-track song, format 0), for trying MPUPLAY and PELLAR by hand; and the band song
// as the real-code players' files, SONG.MTL (MPUUART.COM's timeline) and SONG.MPT
// (MPUINTEL.EXE's tracks).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/songs/player_files.h"
#include "tests/songs/test_songs.h"

int main(int argc, char** argv) {
  std::filesystem::path dir = argc > 1 ? argv[1] : ".";
  const pc::SmfParse band = pc::parseStandardMidiFile(songs::bandSong());
  for (auto [name, bytes] : {std::pair{"SONG.MID", songs::bandSong()}, std::pair{"SONG0.MID", songs::singleTrackSong()},
                             std::pair{"SONG.MTL", songs::uartTimelineFile(*band.file)},
                             std::pair{"SONG.MPT", songs::mpuTracksFile(*band.file)}}) {
    std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f.flush()) {
      std::fprintf(stderr, "make_test_songs: cannot write %s\n", (dir / name).c_str());
      return 1;
    }
  }
  return 0;
}
