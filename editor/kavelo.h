// All of KAVELO's program-wide state, one object per program run, so that tests make fresh
// instances. The catalogue's and the editor's routines take it as their first argument; the
// toolkit's and the services' routines take their own part of it. It holds the editor's records
// but needs nothing of the editor's code, so the catalogue can take it too.
#pragma once

#include "editor/catalogue/catalogue.h"
#include "editor/editor_state.h"
#include "editor/services/services.h"
#include "editor/toolkit/toolkit.h"
#include "platform/dos/program.h"

namespace kavelo {

// KAVELO's DOS memory block, in paragraphs from its PSP (the entry DS).
inline constexpr uint16_t kCodeParagraphs = 0x10;      // entry stubs of the interrupt handlers, 8 bytes each
inline constexpr uint16_t kTransferParagraphs = 0x20;  // the services' DOS transfer area (kTransferBytes)
inline constexpr uint16_t kAfterTransferParagraphs = kTransferParagraphs + kTransferBytes / 16;

// Points the services at the program's memory block (the toolkit takes its place separately).
inline void AttachProgramMemory(Kavelo& k, uint16_t psp);

struct Kavelo {
  Kavelo(pc::Machine& machine, pc::Program& self, uint32_t heapBudget = Heap::kDefaultBudget)
      : m(machine), program(self), svc(machine, heapBudget), tk(machine) {}

  pc::Machine& m;
  pc::Program& program;  // the running program: its exit chain
  Services svc;          // heap, DosError, run vectors
  Toolkit tk;            // screen, keyboard, text device, line editor
  EditorOptions opt;     // command line and run mode
  Theme theme;
  Standby standby;
  Pager pager;
  MainView view;  // focus and view cursors of the main window
  Catalogue cat;  // groups, packages, description lines, reference list
};

inline void AttachProgramMemory(Kavelo& k, uint16_t psp) {
  AttachServices(k.svc, psp, pc::FarPtr(uint16_t(psp + kTransferParagraphs), 0));
}

// One step of the standby indicator, for the catalogue's long loops.
inline void StepStandby(Kavelo& k) {
  if (k.standby.Step) k.standby.Step(k);
}

}  // namespace kavelo
