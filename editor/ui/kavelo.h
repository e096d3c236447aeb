// All of KAVELO's program-wide state, one object per program run, so that tests make fresh
// instances. The subsystems' routines take it (or, for the toolkit and the services, their own
// part of it) as their first argument.
#pragma once

#include "editor/catalogue/catalogue.h"
#include "editor/services/services.h"
#include "editor/toolkit/toolkit.h"
#include "editor/ui/options.h"
#include "editor/ui/pager.h"
#include "editor/ui/standby.h"
#include "editor/ui/theme.h"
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
  Services svc;          // heap, DosError, run vectors (subsystem 4)
  Toolkit tk;            // screen, keyboard, text device, line editor (subsystem 3)
  EditorOptions opt;     // command line and run mode
  Theme theme;
  Standby standby;
  Pager pager;
  Catalogue cat;         // subsystem 1
};

inline void AttachProgramMemory(Kavelo& k, uint16_t psp) {
  AttachServices(k.svc, psp, pc::FarPtr(uint16_t(psp + kTransferParagraphs), 0));
}

}  // namespace kavelo
