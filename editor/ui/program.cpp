/*
 * Sets up the editor's state inside the program's memory block, starts the DOS services and then
 * the toolkit, runs EditorMain and halts with its exit code.
 */
#include "editor/ui/program.h"

#include <algorithm>

#include "editor/kavelo.h"
#include "editor/runtime.h"
#include "editor/services/dos_services.h"
#include "editor/toolkit/startup.h"
#include "editor/ui/editor_main.h"

namespace kavelo {

static_assert(kAfterTransferParagraphs <= kToolkitDataParagraphs, "the toolkit's data follow the transfer area");
static_assert(kHandlerStubBytes <= kCodeParagraphs * 16 && kStreamAreaBytes <= 0x10 * 16);

int KaveloProgram::main(pc::Machine& m, pc::Regs& entry) {
  uint16_t psp = entry.ds;
  Kavelo k(m, *this, heapBytes_);
  AttachProgramMemory(k, psp);
  // Both addresses are paragraphs counted from the PSP: with the PSP at 1000h, the second is
  // 1120h:0.
  AttachToolkit(k.tk, {this, psp, pc::FarPtr(uint16_t(psp + kCodeParagraphs), 0),
                       pc::FarPtr(uint16_t(psp + kToolkitDataParagraphs), 0)});
  StartDosServices(k.svc);
  InitToolkit(k.tk);
  const uint8_t exitCode = EditorMain(k);
  // Ends here, with the state still alive, so that the exit chain finds it.
  Halt(m, exitCode);
}

pc::ProgramInfo programInfo(uint32_t heapBytes) {
  uint32_t heap = std::clamp(heapBytes, Heap::kMinBudget, Heap::kMaxBudget);
  pc::ProgramInfo info;
  info.fileName = "KAVELO.EXE";
  // The heap is rounded up to whole paragraphs, so 17 bytes would take 2; the clamped size also
  // goes to the program object, keeping block and heap in step.
  info.paragraphs = uint16_t(kFixedParagraphs + (heap + 15) / 16);
  info.create = [heap] { return std::make_unique<KaveloProgram>(heap); };
  return info;
}

}  // namespace kavelo
