/*
 * Blocks until an event arrives, idling once before every poll, the first included.
 */
#include "editor/ui/wait_event.h"

#include "editor/kavelo.h"
#include "editor/toolkit/events.h"

namespace kavelo {

void WaitForEvent(Kavelo& k, InputEvent& E) {
  ClearEvent(E);
  while (E.Kind == EvNothing) {
    k.m.idle();
    GetEvent(k.tk, E);
  }
}

}  // namespace kavelo
