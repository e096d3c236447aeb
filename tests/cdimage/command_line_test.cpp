// TROVELLE's switch scan and /F: names.
#include <gtest/gtest.h>

#include "cdimage/command_line.h"

namespace trovelle::test {
namespace {

TEST(FindSwitch, Results) {
  struct Case {
    const char* tail;
    char letter;
    SwitchScan result;
    size_t letterAt;
  } cases[] = {
      {"", 'Q', SwitchScan::NoSwitches, 0},
      {"IMAGE.ISO", '?', SwitchScan::NoSwitches, 0},
      {" /q", 'Q', SwitchScan::Found, 2},
      {"-V", 'V', SwitchScan::Found, 1},
      {"/F:A.ISO /U", 'U', SwitchScan::Found, 10},
      {"/F:A.ISO", 'U', SwitchScan::NotFound, 0},
      {"/", 'Q', SwitchScan::NotFound, 0},               // a switch character, though the last one
      {"/F:CD-UNIT.ISO", 'U', SwitchScan::NotFound, 0},  // "-U" inside a name is no switch
      {"/F:?-Q.ISO /V", 'Q', SwitchScan::NotFound, 0},
      {"/F:X-Q.ISO/Q", 'Q', SwitchScan::Found, 11},  // "/" ends a name
      {"/FQ", 'Q', SwitchScan::NotFound, 0},         // only the letter right after "/" counts
      {"/F-Q", 'Q', SwitchScan::Found, 3},           // /F without ":" is no image option
      {"/?", '?', SwitchScan::Found, 1},
  };
  for (const auto& c : cases) {
    SwitchHit hit = findSwitch(c.tail, c.letter);
    EXPECT_EQ(hit.result, c.result) << "'" << c.tail << "' " << c.letter;
    if (c.result == SwitchScan::Found) {
      EXPECT_EQ(hit.letter, c.letterAt) << c.tail;
    }
  }
}

TEST(ImageOptions, NamesInOrder) {
  std::string tail = "/F:A.ISO -f:?C:\\B.ISO /F D.ISO /V /F:E/Q /F:";
  size_t pos = 0;
  std::vector<std::pair<std::string, bool>> got;
  while (auto o = nextImageOption(tail, pos)) got.emplace_back(o->name, o->ignoreInvalid);
  std::vector<std::pair<std::string, bool>> want = {{"A.ISO", false}, {"C:\\B.ISO", true}, {"E", false}, {"", false}};
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace trovelle::test
