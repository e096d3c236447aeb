// The register file that interrupt and far-call entries take and return.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr uint16_t kFlagCF = 0x0001;
inline constexpr uint16_t kFlagZF = 0x0040;
inline constexpr uint16_t kFlagIF = 0x0200;
inline constexpr uint16_t kFlagDF = 0x0400;

// The views share their bytes, which relies on a little-endian host: with eax = 0x12345678, ax is
// 0x5678, ah 0x56 and al 0x78. Writing ax leaves the upper half of eax as it was.
#define PC_GENERAL_REG(R) \
  union {                 \
    uint32_t e##R##x;     \
    uint16_t R##x;        \
    struct {              \
      uint8_t R##l, R##h; \
    };                    \
  }
#define PC_INDEX_REG(r) \
  union {               \
    uint32_t e##r;      \
    uint16_t r;         \
  }

struct Regs {
  PC_GENERAL_REG(a);
  PC_GENERAL_REG(b);
  PC_GENERAL_REG(c);
  PC_GENERAL_REG(d);
  PC_INDEX_REG(si);
  PC_INDEX_REG(di);
  PC_INDEX_REG(bp);
  PC_INDEX_REG(sp);
  uint16_t cs = 0, ds = 0, es = 0, ss = 0, fs = 0, gs = 0;
  uint16_t ip = 0;
  // A new register set has interrupts enabled, so code that enters a handler with them disabled
  // must clear this.
  uint16_t flags = kFlagIF;

  // Clearing the 32-bit member of a union clears its narrower views too.
  Regs() : eax(0), ebx(0), ecx(0), edx(0), esi(0), edi(0), ebp(0), esp(0) {}

  bool cf() const { return flags & kFlagCF; }
  bool zf() const { return flags & kFlagZF; }
  bool ifl() const { return flags & kFlagIF; }
  bool df() const { return flags & kFlagDF; }
  // Clears the bits of f before setting them again, so the other flags survive.
  void setFlag(uint16_t f, bool on) { flags = uint16_t((flags & ~f) | (on ? f : 0)); }
  void setCf(bool on) { setFlag(kFlagCF, on); }
  void setZf(bool on) { setFlag(kFlagZF, on); }
};

#undef PC_GENERAL_REG
#undef PC_INDEX_REG

}  // namespace pc
