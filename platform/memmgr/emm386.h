// An EMM386 model: its device and its I/O trapping call, with the ring-0 context in which it
// runs trap handlers.
//
// Finding it: open EMMXXXX0 (EMMQXXX0 when started with NOEMS) with DOS 3D00h, put 02h in the
// first byte of a buffer and read 2 bytes with IOCTL input (DOS 4402h): the major and the minor
// version as binary numbers (4 and 49 for 4.49). Any other first byte fails the read.
//
// Registering trap handlers: INT 2Fh with AX = 4A15h, BX = 0000h and
//   CX  = the number of table entries (1 to 16)
//   DS:SI = the dispatch table, CX entries of 4 bytes: the port (word), then the offset of its
//         handler in segment DS (word)
//   EDX = the lowest port of the table in the low word, the highest in the high word
//   DI  = the length in bytes of the area from DS:0000 that the handler's selectors cover
//         (its code and the data it reads through DS; 0 means 64 KiB)
// Carry comes back clear when the ports are trapped, set when the call is refused: a count of
// 0 or above 16, a port outside EDX's range, a port trapped already, or no free descriptors
// left. Other values of BX fail the same way. Other INT 2Fh calls go to the previous handler.
//
// A trapped access, by any program, runs its handler in ring-0 protected mode
// (Machine::ProtectedMode): interrupts disabled, and
//   CS:IP = the handler: a code selector for DS:0000 (from the registration) with the limit
//           DI - 1, and the offset from the table
//   DS = ES = a data selector over the same area
//   SS:ESP = EMM386's ring-0 stack (selector 18h)
//   DX = the port, CL = 00h for a read or 04h for a write, AL = the byte written (FFh for a
//   read), the other registers 0.
// Its own port accesses are not trapped. It returns with a far return: carry clear, and for a
// read AL is the byte the program gets; carry set passes the access to the hardware (for a
// read, the hardware's byte is what the program gets).
//
// The descriptor table lives in simulated memory at kTableBase, kTableSize bytes (limit FFh),
// 32 real 8-byte descriptors:
//   00h  null
//   08h  the table's own data alias (base kTableBase, limit FFh, access 92h)
//   10h  EMM386's code, 18h its data and stack (flat: base 0, 4 GiB limit)
//   20h up: two per registration, the handler's code selector (9Ah) then its data selector
//        (92h), taken from the lowest free slots
//   the rest are free: all zero, present bit clear. A handler may claim one by filling it in
//   through selector 08h (a scan from the top down is the usual way); EMM386 does not take a
//   descriptor whose present bit is set.
// Memory reached through a selector in the ring-0 context goes through that descriptor's base
// and limit; see Machine::readByte and the others.
#pragma once

#include <array>
#include <cstdint>

#include "platform/memmgr/manager_device.h"
#include "platform/memmgr/memory_manager.h"
#include "platform/memmgr/port_traps.h"

namespace pc {

class Emm386 : public MemoryManager, private PortTraps::Handler {
 public:
  static constexpr uint32_t kTableBase = (uint32_t(kManagerSeg) << 4) + 0x0100;
  static constexpr uint16_t kTableSize = 0x100;
  static constexpr uint16_t kTableAlias = 0x08, kCodeSelector = 0x10, kDataSelector = 0x18;
  static constexpr int kMaxEntries = 16;
  static constexpr int kMaxTraps = 32;

  // `nulDevice`: the NUL header of DOS's device chain.
  Emm386(Machine& m, FarPtr nulDevice, uint8_t major, uint8_t minor, bool noEms);
  ~Emm386() override;

  static DescriptorTableRegister descriptorTable() { return {kTableBase, uint16_t(kTableSize - 1)}; }
  bool trapped(uint16_t port) const { return traps_.trapped(port); }

 private:
  struct Trap {
    uint16_t port = 0;
    uint16_t codeSelector = 0, dataSelector = 0;
    uint16_t offset = 0;
  };
  void int2f(Regs& r);
  bool registerHandlers(const Regs& r);
  int freeDescriptor(int after) const;
  const Trap* find(uint16_t port) const;
  Regs callHandler(const Trap& t, bool write, uint8_t value);
  uint8_t trappedIn(uint16_t port) override;
  void trappedOut(uint16_t port, uint8_t value) override;

  Machine& m_;
  uint8_t major_, minor_;
  PortTraps traps_;
  std::array<Trap, kMaxTraps> handlers_{};
  int handlerCount_ = 0;
  FarPtr int2fEntry_, previousInt2f_;
  ManagerDevice device_;
};

}  // namespace pc
