/*
 * Turns nested INT 21h calls into indented text lines for a sink. Entering a call formats its
 * arguments at once and pushes them on a stack; leaving pops the call and prints it with its
 * result. A call that contains another is split over two lines, because its text has to appear
 * before the inner call's. Enter and leave must pair up, last in, first out, as the stack gives
 * both the matching and the indentation.
 */
#include "platform/dos/call_trace.h"

#include <cstdio>
#include <string_view>

namespace pc {

namespace {
// What a function takes, beside AX.
enum : uint16_t {
  kBx = 1,
  kCx = 2,
  kDx = 4,
  kEs = 8,
  kBuffer = 16,   // DS:DX, an address
  kPathDx = 32,   // DS:DX, a path
  kPathSi = 64,   // DS:SI, a path
  kPathDi = 128,  // ES:DI, a second path
};

// The functions that take something else than BX, CX and DX, by what they take.
struct Takes {
  uint16_t args;
  std::string_view functions;  // AH values
};
// Rows are searched in order and the first match wins. AH=00h can't be listed, since a zero byte
// would end the literal; it falls to the BX, CX, DX default.
constexpr Takes kTakes[] = {
    {0, "\x01\x07\x08\x0B\x19\x2F\x30\x35\x4C\x4D\x4F\x51\x52\x62"},
    {kDx, "\x02\x06\x0E\x36\x47"},
    {kBx, "\x3E\x45\x48\x68"},
    {kEs, "\x49"},
    {kBx | kEs, "\x4A"},
    {kBuffer, "\x09\x1A\x25"},
    {kBx | kCx | kBuffer, "\x3F\x40"},
    {kPathDx, "\x39\x3A\x3B\x3D\x41\x4B"},
    {kCx | kPathDx, "\x3C\x43\x4E\x5A\x5B"},
    {kPathDx | kPathDi, "\x56"},
    {kPathSi, "\x60"},
    {kBx | kCx | kDx | kPathSi, "\x6C"},
};

uint16_t argumentsOf(uint8_t ah) {
  for (const Takes& t : kTakes)
    if (t.functions.find(char(ah)) != std::string_view::npos) return t.args;
  return kBx | kCx | kDx;
}

std::string hex4(uint16_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", unsigned(v));
  return b;
}

// An ASCIIZ string of memory, quoted, bytes outside printable ASCII as \xNN.
std::string quoted(const Memory& mem, FarPtr p) {
  std::string out = "\"";
  // The limit of 128 bytes bounds a string with no terminator. A quote mark becomes \x22, while a
  // backslash stays as it is, so paths remain readable.
  for (uint16_t i = 0; i < 128; ++i) {
    uint8_t c = mem.rb(p + i);
    if (c == 0) break;
    if (c < 0x20 || c >= 0x7F || c == '"') {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", unsigned(c));
      out += b;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}
}  // namespace

void CallTrace::emit(size_t depth, const std::string& line) { sink_(std::string(2 * depth, ' ') + line + "\n"); }

void CallTrace::enter(const Regs& r, const Memory& mem) {
  // Only the innermost open call can still be unprinted: those outside it were printed when it was
  // entered.
  if (!open_.empty() && !open_.back().shown) {
    emit(open_.size() - 1, open_.back().text + " ...");
    open_.back().shown = true;
  }
  uint16_t args = argumentsOf(r.ah);
  std::string t = "21h AX=" + hex4(r.ax);
  if (args & kBx) t += " BX=" + hex4(r.bx);
  if (args & kCx) t += " CX=" + hex4(r.cx);
  if (args & kDx) t += " DX=" + hex4(r.dx);
  if (args & kEs) t += " ES=" + hex4(r.es);
  if (args & kBuffer) t += " DS:DX=" + hex4(r.ds) + ":" + hex4(r.dx);
  if (args & kPathDx) t += " DS:DX=" + quoted(mem, FarPtr(r.ds, r.dx));
  if (args & kPathSi) t += " DS:SI=" + quoted(mem, FarPtr(r.ds, r.si));
  if (args & kPathDi) t += " ES:DI=" + quoted(mem, FarPtr(r.es, r.di));
  open_.push_back({r.ax, std::move(t)});
}

void CallTrace::leave(const Regs& r, const Memory& mem, FarPtr dta, bool ended) {
  if (open_.empty()) return;
  Open call = std::move(open_.back());
  open_.pop_back();
  // Taken from AX at entry, as r.ax now holds the result.
  uint8_t function = uint8_t(call.ax >> 8);
  std::string result;
  if (ended) {
    result = "ends the program";
  } else {
    result = std::string("CF=") + (r.cf() ? "1" : "0") + " AX=" + hex4(r.ax);
    if (!r.cf()) {
      if (function == 0x42) result += " DX=" + hex4(r.dx);
      if (function == 0x4E || function == 0x4F) result += " found " + quoted(mem, dta + 0x1E);
      if (function == 0x47) result += " " + quoted(mem, FarPtr(r.ds, r.si));
      if (function == 0x60) result += " " + quoted(mem, FarPtr(r.es, r.di));
    } else if (function == 0x48) {
      result += " BX=" + hex4(r.bx);
    }
  }
  // After the pop the stack size is this call's own depth, so its result lines up with its first
  // line.
  if (call.shown)
    emit(open_.size(), "21h AX=" + hex4(call.ax) + " -> " + result);
  else
    emit(open_.size(), call.text + " -> " + result);
}

}  // namespace pc
