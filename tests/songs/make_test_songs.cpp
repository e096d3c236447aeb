// Writes the test songs into a directory, made when missing: SONG.MID (the band song, format 1)
// and SONG0.MID (the single-track song, format 0), for trying MPUPLAY and PELLAR by hand.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "tests/songs/test_songs.h"

namespace {
constexpr const char* kUsage =
    "Usage: make_test_songs [DIR]\n"
    "Writes the test songs SONG.MID (format 1, four tracks) and SONG0.MID (format 0) into DIR\n"
    "(default: the current directory), which is made when it does not exist.\n";
}

int main(int argc, char** argv) {
  // A single argument that starts with a dash is taken as an option, not as a directory, so a
  // mistyped option makes no directory of that name.
  if (argc > 2 || (argc == 2 && std::string_view(argv[1]).starts_with("-"))) {
    // Asked-for help goes to stdout with exit status 0; a wrong call prints the same text to
    // stderr with status 2.
    bool help = argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h");
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  std::filesystem::path dir = argc > 1 ? argv[1] : ".";
  std::error_code ec;
  // This overload reports a failure in ec instead of throwing, and a directory that is already
  // there is no error.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "make_test_songs: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  for (auto [name, bytes] :
       {std::pair{"SONG.MID", songs::bandSong()}, std::pair{"SONG0.MID", songs::singleTrackSong()}}) {
    std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Flushing before the test brings out errors that buffered writes would otherwise show only at
    // the close.
    if (!f.flush()) {
      std::fprintf(stderr, "make_test_songs: cannot write %s: %s\n", (dir / name).c_str(), std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
