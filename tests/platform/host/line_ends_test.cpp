// CR LF made LF for standard output that is no terminal, across the pieces the console writes.
#include "platform/host/line_ends.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

TEST(LfLineEnds, CrLfBecomesLfWhereverThePiecesSplitIt) {
  const struct Case {
    std::vector<const char*> pieces;
    const char* out;
  } cases[] = {
      {{"a\r\nb\r\n"}, "a\nb\n"}, {{"a\r", "\nb"}, "a\nb"},
      {{"a\r", "", "\n"}, "a\n"}, {{"50%\r60%\r", "done\r\n"}, "50%\r60%\rdone\n"},  // a lone CR stays
      {{"\r\r\n\n"}, "\r\n\n"},   {{"end\r"}, "end\r"},                              // held back, then flushed
  };
  for (const Case& c : cases) {
    LfLineEnds ends;
    std::string out;
    for (const char* p : c.pieces) out += ends.take(p);
    out += ends.flush();
    EXPECT_EQ(out, c.out) << testing::PrintToString(c.pieces);
  }
}

}  // namespace
}  // namespace pc
