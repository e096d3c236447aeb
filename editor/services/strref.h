// StrRef: a reference to a heap copy of a text, sized to its exact length (length + 1 bytes in
// the heap budget). Null stands for the empty text. The record that holds one owns it and frees
// it with FreeStrRef; copying the handle copies the reference, as a pointer would.
#pragma once

#include <cstdint>

#include "editor/shortstr.h"

namespace kavelo {

struct Services;
struct StrBlock;  // the host copy: its heap address, its place in the live list, the characters

struct StrRef {
  StrBlock* block = nullptr;
  bool null() const { return block == nullptr; }
  explicit operator bool() const { return block != nullptr; }
  friend bool operator==(const StrRef&, const StrRef&) = default;
};

// A copy of S on the heap. Ends the program with exit code 8 when the largest free block is
// smaller than length(S) + 1 bytes.
StrRef NewStrRef(Services& svc, const ShortStr& S);
// The text held by P; "" for null.
ShortStr StrRefText(const StrRef& P);
// The same text without a copy, valid while P holds it (for searches over many references).
std::string_view StrRefView(const StrRef& P);
// FreeStrRef for a P that is not null.
void ReleaseStrBlock(Services& svc, StrRef& P);
// Releases P's block when P is not null; P is null afterwards.
inline void FreeStrRef(Services& svc, StrRef& P) {
  if (P.block) ReleaseStrBlock(svc, P);
}

}  // namespace kavelo
