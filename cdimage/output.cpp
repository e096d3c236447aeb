#include "cdimage/trovelle_state.h"

namespace trovelle {

pc::Regs callDos(pc::Machine& m, pc::Regs r) {
  m.intr(0x21, r);
  return r;
}

void print(Trovelle& t, std::string_view text) {
  if (t.reallyQuiet) return;
  for (char c : text) {
    pc::Regs r;
    r.ah = 0x02;
    r.dl = uint8_t(c);
    t.m.intr(0x21, r);
  }
}

}  // namespace trovelle
