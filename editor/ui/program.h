// KAVELO as a DOS program: the entry that builds the program-wide state and runs the start-up.
#pragma once

#include <cstdint>

#include "editor/services/heap.h"
#include "platform/dos/program.h"

namespace kavelo {

// KAVELO's memory block beyond the code and the services' transfer area, in paragraphs from
// the PSP: the toolkit's text-file buffers, then the stack and the heap.
inline constexpr uint16_t kToolkitDataParagraphs = 0x120;
inline constexpr uint16_t kStackParagraphs = (50000 + 15) / 16;
inline constexpr uint16_t kFixedParagraphs = kToolkitDataParagraphs + 0x10 + kStackParagraphs;

class KaveloProgram : public pc::Program {
 public:
  explicit KaveloProgram(uint32_t heapBytes = Heap::kDefaultBudget) : heapBytes_(heapBytes) {}
  int main(pc::Machine& m, pc::Regs& entry) override;

 private:
  uint32_t heapBytes_;
};

// The registry entry: "KAVELO.EXE" with a memory block for the PSP, code, data, stack and a
// heap of heapBytes (kept within the heap's limits); the rest of memory stays free.
pc::ProgramInfo programInfo(uint32_t heapBytes = Heap::kDefaultBudget);

}  // namespace kavelo
