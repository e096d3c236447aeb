// The DOS and string services' program-wide state: the heap, DosError, the recorded run
// vectors, and where the program's memory block and its DOS transfer area are.
#pragma once

#include <array>
#include <cstdint>

#include "editor/object_store.h"
#include "editor/services/heap.h"
#include "platform/machine/machine.h"

namespace kavelo {

struct StrBlock;

// The transfer area (4 KiB in the program's memory block) and its parts.
inline constexpr uint16_t kTransferBytes = 0x1000;
inline constexpr uint16_t kXferDta = 0x000;     // the FindRec as DOS fills it (43 bytes)
inline constexpr uint16_t kXferPath = 0x080;    // a zero-terminated path name (256 bytes)
inline constexpr uint16_t kXferDir = 0x180;     // the result of AH=47h (64 bytes + drive)
inline constexpr uint16_t kXferTail = 0x200;    // the command tail of RunProgram (258 bytes)
inline constexpr uint16_t kXferParams = 0x310;  // the parameter block of RunProgram (14 bytes)
inline constexpr uint16_t kXferBuffer = 0x400;  // read and write buffer
inline constexpr uint16_t kXferBufferBytes = kTransferBytes - kXferBuffer;

struct Services {
  explicit Services(pc::Machine& machine, uint32_t heapBudget = Heap::kDefaultBudget);
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  pc::Machine& m;
  uint16_t Psp = 0;     // the program's PSP segment (the entry DS)
  pc::FarPtr Transfer;  // the transfer area: kTransferBytes in the program's memory block
  Heap heap;
  uint16_t DosError = 0;
  // The transfer-area offset of the DTA this program last gave DOS, while nothing else can
  // have moved it (a child program can); kNoDta when not known.
  static constexpr uint16_t kNoDta = 0xFFFF;
  uint16_t DtaOffset = kNoDta;
  std::array<pc::FarPtr, 20> RunVectorTable{};  // recorded values of RunVectors, same order
  ObjectStore<StrBlock> strings;                // owns the host copy of every StrRef not yet freed
};

// Tells the services where the program's memory block is: its PSP and the transfer area.
void AttachServices(Services& svc, uint16_t psp, pc::FarPtr transfer);

}  // namespace kavelo
