/*
 * Pairs a host copy of a text with a reservation in the heap budget: NewStrRef makes both and
 * ReleaseStrBlock gives both back.
 */
#include "editor/services/strref.h"

#include "editor/runtime.h"
#include "editor/services/services.h"
#include "editor/services/str_block.h"

namespace kavelo {

StrRef NewStrRef(Services& svc, const ShortStr& S) {
  uint32_t bytes = uint32_t(S.length()) + 1;
  if (svc.heap.MaxAvail() < bytes) Halt(svc.m, 8);
  auto address = svc.heap.Reserve(bytes);
  if (!address) Halt(svc.m, 8);
  StrBlock* b = svc.strings.Make();
  b->address = *address;
  b->text = S;
  return StrRef{b};
}

std::string_view StrRefView(const StrRef& P) { return P.block ? P.block->text.view() : std::string_view(); }

ShortStr StrRefText(const StrRef& P) { return P.block ? P.block->text : ShortStr(); }

void ReleaseStrBlock(Services& svc, StrRef& P) {
  StrBlock* b = P.block;
  P.block = nullptr;
  // The size is worked out again from the text, so its length must not change while the block is
  // held. Free comes last because b is read here.
  svc.heap.Release(b->address, uint32_t(b->text.length()) + 1);
  svc.strings.Free(b);
}

}  // namespace kavelo
