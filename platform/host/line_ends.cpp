/*
 * Holds back each CR until the next character, perhaps in a later piece, shows whether it belongs
 * to a CR LF.
 */
#include "platform/host/line_ends.h"

namespace pc {

std::string LfLineEnds::take(std::string_view piece) {
  std::string out;
  out.reserve(piece.size() + 1);
  for (char c : piece) {
    // For CR CR LF the first CR is written here and only the second is dropped.
    if (heldCr_ && c != '\n') out.push_back('\r');
    heldCr_ = c == '\r';
    if (!heldCr_) out.push_back(c);
  }
  return out;
}

std::string LfLineEnds::flush() {
  if (!heldCr_) return {};
  heldCr_ = false;
  return "\r";
}

}  // namespace pc
