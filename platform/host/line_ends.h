// DOS ends console lines with CR LF; a pipe or a file on the host wants LF, or `grep -x` and
// `wc -L` see a CR at the end of every line. Turns each CR LF into LF across the pieces the
// console writes (a CR at the end of one piece may be followed by the LF of the next) and keeps
// a lone CR.
#pragma once

#include <string>
#include <string_view>

namespace pc {

class LfLineEnds {
 public:
  // The text of the piece to write now.
  std::string take(std::string_view piece);
  // A CR held back at the end of the last piece: to write before anything else is written.
  std::string flush();

 private:
  bool heldCr_ = false;
};

}  // namespace pc
