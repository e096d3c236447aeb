/*
 * Writes text through DOS one character at a time, unless `reallyQuiet` is set.
 */
#include "cdimage/trovelle_state.h"

namespace trovelle {

void print(Trovelle& t, std::string_view text) {
  if (t.reallyQuiet) return;
  for (char c : text) {
    pc::Regs r;
    r.ah = 0x02;
    r.dl = uint8_t(c);
    pc::dosCall(t.m, r);
  }
}

}  // namespace trovelle
